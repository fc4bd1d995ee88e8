// Fault injection and the request record.
#include <gtest/gtest.h>

#include <chrono>

#include "common/json_helpers.h"
#include "tests/sandbox/sandbox_fixture.h"

namespace quenbal::test {
namespace {

using sandbox::Fault;
using sandbox::FaultKind;

constexpr const char* kAccounts = "/api/v1/FinanceiroConta/FinanceiroConta?empresa_idpk=2";

class FaultsTest : public SandboxTest {};

TEST_F(FaultsTest, EachKindBreaksTheNextMatchingRequestOnly) {
    const std::string token = login();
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
    Reply impatient = get(kAccounts, token, 300);
    EXPECT_FALSE(impatient.answered) << "the client gave up first";
    Reply patient = get(kAccounts, token, 5000);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1500));
    EXPECT_EQ(patient.status, 200);
    EXPECT_EQ(patient.text("status"), "sucesso");
}

TEST_F(FaultsTest, FaultsMatchPathPrefixAndMethod) {
    const std::string token = login();
    server_->addFault(Fault{"/api/v1/FinanceiroConta", "POST", -1, FaultKind::ServerError});
    EXPECT_EQ(get(kAccounts, token).status, 200) << "another method";
    server_->addFault(Fault{"/api/v1/Usuario", "", 1, FaultKind::ServerError});
    EXPECT_EQ(get(kAccounts, token).status, 200) << "another path";
    EXPECT_EQ(get("/api/v1/Usuario/Usuario?empresa_idpk=2", token).status, 500);
}

TEST_F(FaultsTest, ControlRoutesConfigureFaults) {
    const std::string token = login();
    Reply added =
        post("/sandbox/faults", R"({"match":"/api/v1/Login","method":"POST","count":1,"kind":"500"})");
    ASSERT_EQ(added.text("status"), "sucesso") << added.body;
    EXPECT_EQ(post("/api/v1/Login/Logar", R"({"email":"x","senha":"y"})").status, 500);
    EXPECT_EQ(post("/api/v1/Login/Logar", R"({"email":"x","senha":"y"})").status, 400);
    for (const char* bad : {R"({"match":"/api","kind":"explode"})", R"({"kind":"500"})", "nonsense"}) {
        EXPECT_EQ(post("/sandbox/faults", bad).status, 400) << bad;
    }
}

TEST_F(FaultsTest, RecordsEveryPlatformRequestInOrderButNoControlRoute) {
    const std::string token = login();
    server_->clearRequests();
    get("/api/v1/FinanceiroMovimento/PixInstantaneo?empresa_idpk=2&orderby=fmp_data%20desc", token);
    post("/api/v1/Login/Logar", R"({"email":"a@b.c","senha":"x"})");
    get("/sandbox/requests");
    get("/");
    post("/sandbox/pay/999999", "");
    get("/Aplicativo/QUENBAL/nada.json");

    auto recorded = server_->requests();
    ASSERT_EQ(recorded.size(), 3u);
    EXPECT_EQ(recorded[0].method, "GET");
    EXPECT_EQ(recorded[0].path, "/api/v1/FinanceiroMovimento/PixInstantaneo");
    EXPECT_EQ(recorded[0].query, "empresa_idpk=2&orderby=fmp_data%20desc");
    EXPECT_EQ(recorded[0].header("authorization"), "Bearer " + token);
    EXPECT_EQ(recorded[1].method, "POST");
    EXPECT_EQ(recorded[1].body, R"({"email":"a@b.c","senha":"x"})");
    EXPECT_EQ(recorded[1].header("Content-Type"), "application/json");
    EXPECT_EQ(recorded[2].path, "/Aplicativo/QUENBAL/nada.json");

    // The same record over HTTP.
    Reply listed = get("/sandbox/requests");
    ASSERT_TRUE(listed.json.isArray());
    ASSERT_EQ(listed.json.size(), 3u);
    EXPECT_EQ(listed.text("[0].query"), "empresa_idpk=2&orderby=fmp_data%20desc");
    EXPECT_EQ(listed.text("[1].body"), R"({"email":"a@b.c","senha":"x"})");
}

}  // namespace
}  // namespace quenbal::test
