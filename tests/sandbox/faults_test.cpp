// Fault injection and the request record.
#include <gtest/gtest.h>

#include <chrono>

#include "common/json_helpers.h"
#include "tests/sandbox/sandbox_fixture.h"

namespace quenbal::test {
namespace {

using sandbox::Fault;
using sandbox::FaultKind;

// Exercises the sandbox's fault injection and request log. A Fault names a path prefix, a method
// (empty matches any), a count of matching requests, a kind, and a delay given here only for
// Timeout. Faults are added directly with addFault or through POST /sandbox/faults. Other control
// routes set the next charge id, change a password and pay a charge. The log keeps platform
// requests in order but leaves out the /sandbox routes and the root path.
constexpr const char* kAccounts = "/api/v1/FinanceiroConta/FinanceiroConta?empresa_idpk=2";

class FaultsTest : public SandboxTest {};

TEST_F(FaultsTest, EachKindBreaksTheNextMatchingRequestOnly) {
    const std::string token = login();
    // answered is whether any HTTP reply came back, status is 0 when none did, and json is whether
    // the body parsed as JSON.
    struct Case {
        FaultKind kind;
        bool answered;
        int status;
        bool json;
    } cases[] = {
        {FaultKind::Close, false, 0, false},
        {FaultKind::ServerError, true, 500, true},
        {FaultKind::Malformed, true, 200, false},
        {FaultKind::Unauthorized, true, 401, true},
    };
    for (const Case& c : cases) {
        // Count 1 breaks exactly one request, so the fault is added again on each pass after the
        // previous one is used up.
        server_->addFault(Fault{"/api/v1/FinanceiroConta", "GET", 1, c.kind});
        Reply broken = get(kAccounts, token);
        EXPECT_EQ(broken.answered, c.answered) << static_cast<int>(c.kind);
        EXPECT_EQ(broken.status, c.status) << static_cast<int>(c.kind);
        EXPECT_EQ(!broken.json.isNull(), c.json) << broken.body;
        if (c.kind == FaultKind::Unauthorized) {
            EXPECT_EQ(broken.reason, "Unauthorized");
        }
        Reply next = get(kAccounts, token);
        EXPECT_EQ(next.status, 200) << "the fault was used up";
        EXPECT_EQ(next.text("status"), "sucesso");
    }
}

TEST_F(FaultsTest, TimeoutDelaysTheAnswer) {
    const std::string token = login();
    server_->addFault(Fault{"/api/v1/FinanceiroConta", "", 2, FaultKind::Timeout, 1500});
    const auto start = std::chrono::steady_clock::now();
    // Both requests match the fault, whose count is 2. The first gives up at 300 ms; the second
    // waits out the 1500 ms delay and then gets the normal answer.
    Reply impatient = get(kAccounts, token, 300);
    EXPECT_FALSE(impatient.answered) << "the client gave up first";
    Reply patient = get(kAccounts, token, 5000);
    // Measured from before the first request, but the second request alone takes at least 1500 ms,
    // so the bound holds.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1500));
    EXPECT_EQ(patient.status, 200);
    EXPECT_EQ(patient.text("status"), "sucesso");
}

TEST_F(FaultsTest, FaultsMatchPathPrefixAndMethod) {
    const std::string token = login();
    // This POST fault stays registered, yet a GET on the same path is untouched.
    server_->addFault(Fault{"/api/v1/FinanceiroConta", "POST", -1, FaultKind::ServerError});
    EXPECT_EQ(get(kAccounts, token).status, 200) << "another method";
    server_->addFault(Fault{"/api/v1/Usuario", "", 1, FaultKind::ServerError});
    EXPECT_EQ(get(kAccounts, token).status, 200) << "another path";
    // The prefix /api/v1/Usuario matches /api/v1/Usuario/Usuario, so this GET takes the 500.
    EXPECT_EQ(get("/api/v1/Usuario/Usuario?empresa_idpk=2", token).status, 500);
}

TEST_F(FaultsTest, ControlRoutesConfigureFaults) {
    const std::string token = login();
    Reply added =
        post("/sandbox/faults", R"({"match":"/api/v1/Login","method":"POST","count":1,"kind":"500"})");
    ASSERT_EQ(added.text("status"), "sucesso") << added.body;
    // The kind "500" maps to a server error. The next login attempt, with the fault spent, gets
    // the usual 400 for these credentials.
    EXPECT_EQ(post("/api/v1/Login/Logar", R"({"email":"x","senha":"y"})").status, 500);
    EXPECT_EQ(post("/api/v1/Login/Logar", R"({"email":"x","senha":"y"})").status, 400);
    // Rejected: an unknown kind, a fault with no match, and a body that is not JSON.
    for (const char* bad : {R"({"match":"/api","kind":"explode"})", R"({"kind":"500"})", "nonsense"}) {
        EXPECT_EQ(post("/sandbox/faults", bad).status, 400) << bad;
    }
}

// The charge faults the program's life-cycle tests need: each one leaves the platform's state as the
// case says, whatever the client was told.
TEST_F(FaultsTest, ChargeFaultsTellTheClientOneThingAndLeaveThePlatformAsItWas) {
    const std::string token = login();
    // Empty answers success with no records and keeps the charge. Refused answers 400 with the
    // fault's message and keeps it. Lost deletes the charge but sends no answer.
    struct Case {
        const char* method;
        const char* path;  // the charge's path for that method
        FaultKind kind;
        bool answered;
        int status;
        const char* statusText;  // the answer's "status"
        bool chargeStays;        // the charge the request named is still there afterwards
    } cases[] = {
        {"GET", "/api/v1/FinanceiroMovimento/PixInstantaneo/", FaultKind::Empty, true, 200, "sucesso", true},
        {"DELETE", "/api/v1/FinanceiroMovimento/Pix/", FaultKind::Refused, true, 400, "erro", true},
        {"DELETE", "/api/v1/FinanceiroMovimento/Pix/", FaultKind::Lost, false, 0, "", false},
    };
    for (const Case& c : cases) {
        const int id = createCharge(token);
        // The fault matches the path with its trailing slash, so it is a prefix of this request's
        // path with the id after it.
        const std::string one = c.path + std::to_string(id) + "?empresa_idpk=2&filial_idpk=0";
        Fault fault{c.path, c.method, 1, c.kind};
        fault.message = "Cobrança em processamento.";
        server_->addFault(fault);
        Reply broken = std::string(c.method) == "GET" ? get(one, token) : del(one, token);
        EXPECT_EQ(broken.answered, c.answered) << c.method;
        EXPECT_EQ(broken.status, c.status) << broken.body;
        EXPECT_EQ(broken.text("status"), c.statusText) << broken.body;
        if (c.kind == FaultKind::Empty) {
            EXPECT_TRUE(broken.json.find("registros")->items().empty()) << broken.body;
        }
        if (c.kind == FaultKind::Refused) {
            EXPECT_EQ(broken.text("mensagem"), "Cobrança em processamento.");
        }
        // server_->charge reads the sandbox's own state, whatever the client was told.
        EXPECT_EQ(server_->charge(id).has_value(), c.chargeStays) << c.method;
    }
    // A creation whose answer is lost was registered all the same: the next one gets the id after it.
    const int before = createCharge(token);
    server_->addFault(Fault{"/api/v1/FinanceiroMovimento/PixInstantaneo", "POST", 1, FaultKind::Lost});
    Reply lost =
        post("/api/v1/FinanceiroMovimento/PixInstantaneo?empresa_idpk=2&filial_idpk=0",
             R"({"registros":[{"fmp_financeiro_conta_idpk2":"202","fmp_valor":3.33,"fmp_descricao":"x"}]})",
             token);
    EXPECT_FALSE(lost.answered);
    // Looked up on the server directly, because the client never received the new id.
    const auto record = server_->charge(before + 1);
    ASSERT_TRUE(record) << lost.body;
    EXPECT_EQ(JsonGetString(&*record, "fmp_descricao"), "x");
}

TEST_F(FaultsTest, ControlRoutesStartIdsPastThirtyTwoBitsAndChangePasswords) {
    const std::string token = login();
    EXPECT_EQ(post("/sandbox/next-charge-id", R"({"fmp_idpk": 1})").status, 400) << "ids already in use";
    // 3000000001 is above 2147483647, the largest signed 32-bit value, and must come back
    // unchanged through create, read and pay.
    ASSERT_EQ(post("/sandbox/next-charge-id", R"({"fmp_idpk": 3000000001})").text("status"), "sucesso");
    Reply created = post("/api/v1/FinanceiroMovimento/PixInstantaneo?empresa_idpk=2&filial_idpk=0",
                         R"({"registros":[{"fmp_financeiro_conta_idpk2":"202","fmp_valor":1.5}]})", token);
    EXPECT_EQ(created.text("registros[0].fmp_idpk"), "3000000001") << created.body;
    Reply read = get("/api/v1/FinanceiroMovimento/PixInstantaneo/3000000001?empresa_idpk=2", token);
    EXPECT_EQ(read.text("registros[0].fmp_idpk"), "3000000001") << read.body;
    EXPECT_EQ(post("/sandbox/pay/3000000001", "").text("status"), "sucesso");

    ASSERT_EQ(
        post("/sandbox/set-password", std::string(R"({"email":")") + kCarlos + R"(","senha":"Nova@456"})")
            .text("status"),
        "sucesso");
    EXPECT_EQ(get(kAccounts, token).status, 401) << "a new password ends the user's sessions";
    EXPECT_EQ(post("/api/v1/Login/Logar",
                   std::string(R"({"email":")") + kCarlos + R"(","senha":")" + kSenha + R"("})")
                  .text("status"),
              "erro");
    // An email with no user is refused with 400.
    EXPECT_EQ(post("/sandbox/set-password", R"({"email":"ninguem@x.com","senha":"a"})").status, 400);
}

TEST_F(FaultsTest, RecordsEveryPlatformRequestInOrderButNoControlRoute) {
    const std::string token = login();
    // Clearing first keeps the login above out of the log.
    server_->clearRequests();
    get("/api/v1/FinanceiroMovimento/PixInstantaneo?empresa_idpk=2&orderby=fmp_data%20desc", token);
    post("/api/v1/Login/Logar", R"({"email":"a@b.c","senha":"x"})");
    get("/sandbox/requests");
    get("/");
    post("/sandbox/pay/999999", "");
    get("/Aplicativo/QUENBAL/nada.json");

    // Six requests were sent. The two /sandbox routes and the root path are left out, which leaves
    // three.
    auto recorded = server_->requests();
    ASSERT_EQ(recorded.size(), 3u);
    EXPECT_EQ(recorded[0].method, "GET");
    EXPECT_EQ(recorded[0].path, "/api/v1/FinanceiroMovimento/PixInstantaneo");
    // The query is kept as sent, with %20 still encoded.
    EXPECT_EQ(recorded[0].query, "empresa_idpk=2&orderby=fmp_data%20desc");
    EXPECT_EQ(recorded[0].header("authorization"), "Bearer " + token);
    EXPECT_EQ(recorded[1].method, "POST");
    EXPECT_EQ(recorded[1].body, R"({"email":"a@b.c","senha":"x"})");
    EXPECT_EQ(recorded[1].header("Content-Type"), "application/json");
    EXPECT_EQ(recorded[2].path, "/Aplicativo/QUENBAL/nada.json");

    // The same record over HTTP.
    Reply listed = get("/sandbox/requests");
    ASSERT_TRUE(listed.json.isArray());
    // Still 3: listing the log through /sandbox/requests does not add that request to it.
    ASSERT_EQ(listed.json.size(), 3u);
    EXPECT_EQ(listed.text("[0].query"), "empresa_idpk=2&orderby=fmp_data%20desc");
    EXPECT_EQ(listed.text("[1].body"), R"({"email":"a@b.c","senha":"x"})");
}

}  // namespace
}  // namespace quenbal::test
