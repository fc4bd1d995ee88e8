// This device's push registrations against the sandbox platform in-process, over loopback HTTP, with
// a real data module and its local database file.
#include "push/push_notification.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/data_module.h"
#include "common/endpoints.h"
#include "common/json.h"
#include "common/json_helpers.h"
#include "common/log.h"
#include "common/text.h"
#include "sandbox/sandbox_server.h"
#include "shell/printer_service.h"
#include "store/query.h"
#include "tests/support/qt_app.h"
#include "tests/support/sandbox_configuration.h"
#include "tests/support/temp_dir.h"

namespace quenbal::push {
namespace {

using sandbox::RecordedRequest;
using Rows = std::vector<std::string>;

// Credentials of the account the sandbox platform accepts; SignIn sends them and requires the
// answer's status to be "sucesso".
constexpr const char* kCarlos = "carlos@mercadomendes.com.br";
constexpr const char* kSenha = "Quenbal@123";
// Each POST /Adicionar body must carry this value as aplicativo_package; RegistrationOfEveryLink
// checks it on every call.
constexpr const char* kPackage = "br.com.quenbal.app";
// The trailing slash matters twice: PushCalls keeps only requests whose path starts with this
// prefix, and Describe strips all of it but that last slash, so
// ".../PushNotificationToken/Adicionar" reads as "/Adicionar".
constexpr const char* kPushPath = "/api/v1/PushNotificationToken/";

// Query text as the platform reads it: "%XX" is a byte and "+" a space.
std::string DecodeQueryText(std::string_view text) {
    // Decodes the way a query is read on the receiving side, so "a%2Bb+c" gives "a+b c"; a '+' the
    // client sent unescaped therefore comes back as a space, and the token comparisons catch it.
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            out += ' ';
        } else if (text[i] == '%' && i + 2 < text.size()) {
            out += static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
            // Skips the two hex digits just consumed; the loop's own ++i then moves past the
            // escape.
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// A parameter of a request's query, decoded; nothing when the request does not send it.
std::optional<std::string> QueryParam(const RecordedRequest& request, std::string_view name) {
    // Walks the query pair by pair and decodes each name before comparing it, so an escaped name
    // still matches; the first match wins. For "token=a%26b&empresa_idpk=2", asking for "token"
    // gives "a&b".
    std::string_view rest = request.query;
    while (!rest.empty()) {
        const auto amp = rest.find('&');
        const std::string_view pair = rest.substr(0, amp);
        // When no '&' is left, the substr above already took the whole remainder, and rest is
        // emptied to end the loop.
        rest = amp == std::string_view::npos ? std::string_view() : rest.substr(amp + 1);
        const auto equals = pair.find('=');
        if (DecodeQueryText(pair.substr(0, equals)) == name) {
            // A name sent without '=' yields an empty string, which is kept apart from
            // std::nullopt (a parameter not sent at all).
            return equals == std::string_view::npos ? std::string()
                                                    : DecodeQueryText(pair.substr(equals + 1));
        }
    }
    return std::nullopt;
}

// One request of the push service, reduced to what the platform acts on.
struct PushCall {
    // Method plus the path after the push prefix, built by Describe.
    std::string verb;     // "POST /Adicionar", "DELETE /Remover", ...
    std::string empresa;  // empresa_idpk
    // Left empty when filial_idpk is absent, so the tests can tell "not sent" (printed as "-")
    // from an explicit "0".
    std::optional<std::string> filial;
    std::string token;  // the body's uep_token (POST) or the query's token (DELETE)
    std::string link;   // the body's uep_usuario_empresa_idpk
    std::string package;
};

// Reduces a recorded request to the fields the assertions compare: company and branch always come
// from the query, the token from the JSON body for POST or from the query otherwise.
PushCall Describe(const RecordedRequest& request) {
    PushCall call;
    call.verb = request.method + " " + request.path.substr(std::string_view(kPushPath).size() - 1);
    call.empresa = QueryParam(request, "empresa_idpk").value_or("");
    call.filial = QueryParam(request, "filial_idpk");
    if (request.method == "POST") {
        // A body that does not parse becomes a default json::Value rather than failing here, so
        // the mismatch surfaces in the field comparisons.
        const auto body = json::Parse(request.body).value_or(json::Value());
        call.token = JsonGetString(&body, "registros[0].uep_token");
        call.link = JsonGetString(&body, "registros[0].uep_usuario_empresa_idpk");
        call.package = JsonGetString(&body, "registros[0].aplicativo_package");
    } else {
        call.token = QueryParam(request, "token").value_or("");
    }
    return call;
}

// Each test gets a fresh temporary directory, a sandbox server on loopback, a data module wired to
// it, and a log sink that keeps every line written.
class PushNotificationTest : public ::testing::Test {
  protected:
    // The configuration is written once the server has its base URL and before the data module is
    // built; the database is connected last.
    void SetUp() override {
        quenbal::test::EnsureApplication();
        // Every line goes into log_, which PushWarnings filters and TearDown scans for tokens.
        log::SetSinkForTesting([this](log::Level, const std::string& line) { log_.push_back(line); });
        server_.start();
        quenbal::test::WriteSandboxConfiguration(dir_.path(), server_.baseUrl(), "Térmica");
        dm_ = std::make_unique<TDm>(std::make_unique<RecordingPrinterService>(
            QList<PrinterInfo>{{"Térmica", "termica", "escpos", "usb"}}));
        // The local database as the program builds it from the configuration database.
        dm_->session->dbStructure.Connect();
    }

    // Scans every captured line against every non-blank token the test set, whichever assertion
    // failed before.
    void TearDown() override {
        // Whatever went wrong, no token ever reaches the output.
        for (const auto& line : log_) {
            for (const auto& token : tokens_) {
                EXPECT_EQ(line.find(token), std::string::npos) << line;
            }
        }
        // The sink is detached before the data module is destroyed, so nothing written during
        // shutdown is captured or checked.
        log::SetSinkForTesting(nullptr);
        dm_.reset();
        // Endpoints are process-wide state; they go back to the defaults before the server they
        // may point at stops.
        SetCurrentEndpoints(DefaultEndpoints());
        server_.stop();
    }

    // Runs SQL with named parameters on the data module's own connection, to seed or alter rows
    // behind the code under test.
    void Execute(const std::string& sql,
                 const std::vector<std::pair<std::string, store::TValue>>& params = {}) {
        store::ExecuteStatement(dm_->conexao(), sql, params);
    }

    // Logs Carlos in on the platform and writes his session as the login does: the user and his
    // links from the platform's answer, `padrao` marking each link in the answer's order.
    void SignIn(const std::vector<std::string>& padrao = {"S", "N", "N"}) {
        // A fatal ASSERT here leaves only this helper, so every caller wraps SignIn in
        // ASSERT_NO_FATAL_FAILURE.
        const auto answer =
            dm_->api->Login().Logar(talvenor::api::TLogarParams::New()->setEmail(kCarlos)->setSenha(kSenha));
        ASSERT_TRUE(answer);
        ASSERT_EQ(answer->Obj().Status, "sucesso");
        const auto body = json::Parse(answer->GetResponseData()).value_or(json::Value());
        const std::int64_t usuario = JsonGetInteger(&body, "usu_idpk");
        Execute(
            "insert into usuario (usu_idpk, usu_nome, usu_email, login_automatico) "
            "values (:usu_idpk, :nome, :email, 'N')",
            {{"usu_idpk", usuario},
             {"nome", JsonGetString(&body, "usu_nome")},
             {"email", JsonGetString(&body, "usu_email")}});
        // The answer must list exactly as many links as `padrao` has entries; the default of three
        // matches the account's links to companies 2, 3 and 4.
        const json::Value* links = body.find("usuario_empresa");
        ASSERT_TRUE(links && links->items().size() == padrao.size());
        // Link i of the answer gets padrao[i], so {"N","S","N"} marks only the second link as the
        // default.
        for (std::size_t i = 0; i < padrao.size(); ++i) {
            const json::Value& link = links->items()[i];
            Execute(
                "insert into usuario_empresa (use_idpk, use_usuario_idpk, use_empresa_idpk, use_status, "
                "use_acessocompleto, use_usuario_tipo_idpk, padrao) "
                "values (:use_idpk, :usu_idpk, :empresa, :status, :completo, :tipo, :padrao)",
                {{"use_idpk", std::int64_t{JsonGetInteger(&link, "use_idpk")}},
                 {"usu_idpk", usuario},
                 {"empresa", std::int64_t{JsonGetInteger(&link, "use_empresa_idpk")}},
                 {"status", JsonGetString(&link, "use_status")},
                 {"completo", std::int64_t{JsonGetInteger(&link, "use_acessocompleto")}},
                 {"tipo", std::int64_t{JsonGetInteger(&link, "use_usuario_tipo_idpk")}},
                 {"padrao", padrao[i]}});
        }
        // Selecting the user must open the user's links query; the registration reads the
        // session's links from it.
        dm_->SetUsuario(std::to_string(usuario));
        ASSERT_TRUE(dm_->qrUsuarioEmpresa().active());
    }

    // Blank tokens are not recorded: TearDown would otherwise search each line for "" or spaces,
    // and find("") matches every line at position 0.
    void SetToken(const std::string& token) {
        dm_->pushNotificationToken = token;
        if (!IsBlank(token)) {
            tokens_.insert(token);
        }
    }

    void Register() {
        // Clearing first makes PushCalls and requests() show only what this one call sent.
        server_.clearRequests();
        PushNotificationRegistrarServidor(*dm_);
    }
    // Same reset of recorded requests as Register, before the removal runs.
    void Remove() {
        server_.clearRequests();
        PushNotificationRemoverServidor(*dm_);
    }

    // The lines written about push registrations.
    Rows PushWarnings() const {
        Rows lines;
        for (const auto& line : log_) {
            if (line.find("push") != std::string::npos) {
                lines.push_back(line);
            }
        }
        return lines;
    }

    // The push service's requests since the last Register or Remove, in order.
    std::vector<PushCall> PushCalls() const {
        std::vector<PushCall> calls;
        for (const auto& request : server_.requests()) {
            // rfind with position 0 is a starts-with test; the login and the platform reads are
            // left out.
            if (request.path.rfind(kPushPath, 0) == 0) {
                calls.push_back(Describe(request));
            }
        }
        return calls;
    }

    // The local registrations as "company|link|application|token", read from the file through a
    // connection of its own.
    Rows LocalRows() const {
        SQLite::Database db(store::TDatabaseStructure::DatabasePath(), SQLite::OPEN_READONLY);
        SQLite::Statement statement(db,
                                    "select uep_empresa_idpk, uep_usuario_empresa_idpk, uep_aplicativo_idpk, "
                                    "uep_token from usuario_empresa_push_notification");
        Rows rows;
        while (statement.executeStep()) {
            rows.push_back(statement.getColumn(0).getString() + "|" + statement.getColumn(1).getString() +
                           "|" + statement.getColumn(2).getString() + "|" +
                           statement.getColumn(3).getString());
        }
        std::sort(rows.begin(), rows.end());
        return rows;
    }
    // Primary keys of the local rows; they are compared with the platform's identifiers to show
    // the local rows keep the ids the platform assigned.
    std::set<std::string> LocalIdpks() const {
        SQLite::Database db(store::TDatabaseStructure::DatabasePath(), SQLite::OPEN_READONLY);
        SQLite::Statement statement(db, "select uep_idpk from usuario_empresa_push_notification");
        std::set<std::string> ids;
        while (statement.executeStep()) {
            ids.insert(statement.getColumn(0).getString());
        }
        return ids;
    }

    // The registrations the platform holds for the signed-in user, in the same shape; `ids` gets
    // their identifiers.
    Rows PlatformRows(std::set<std::string>* ids = nullptr) {
        const auto answer =
            dm_->api->PushNotificationToken().Get(talvenor::api::TPushNotificationTokenGet::New());
        EXPECT_TRUE(answer && answer->Obj().Status == "sucesso");
        Rows rows;
        if (!answer) {
            return rows;
        }
        for (const auto& r : answer->Obj().Registros) {
            rows.push_back(std::to_string(r.Uep_empresa_idpk) + "|" +
                           std::to_string(r.Uep_usuario_empresa_idpk) + "|" +
                           std::to_string(r.Uep_aplicativo_idpk) + "|" + r.Uep_token);
            if (ids) {
                ids->insert(std::to_string(r.Uep_idpk));
            }
        }
        std::sort(rows.begin(), rows.end());
        return rows;
    }

    // Carlos's three links registered under `token`, as LocalRows and PlatformRows show them.
    static Rows Registered(const std::string& token) {
        return {"2|21|1|" + token, "3|22|1|" + token, "4|23|1|" + token};
    }
    // The "|" after the company keeps company "2" from also matching rows of a company such as
    // "20".
    static Rows OfCompany(Rows rows, const std::string& empresa) {
        std::erase_if(rows, [&](const std::string& row) { return !row.starts_with(empresa + "|"); });
        return rows;
    }

    // Runs a registration of `token` for Carlos's three links and checks that all three went through.
    void RegisterAll(const std::string& token) {
        SetToken(token);
        Register();
        ASSERT_EQ(LocalRows(), Registered(token));
    }

    // Declared first because members initialize in declaration order: the two environment
    // overrides below take their paths from it, and it is destroyed last.
    quenbal::test::TempDir dir_;
    // Both overrides point into the temporary directory: QUENBAL_PROGRAM_DIR at the directory
    // itself and XDG_DATA_HOME at "data" inside it.
    quenbal::test::ScopedEnv program_{"QUENBAL_PROGRAM_DIR", dir_.path().string()};
    quenbal::test::ScopedEnv data_{"XDG_DATA_HOME", (dir_ / "data").string()};
    sandbox::SandboxServer server_;
    std::unique_ptr<TDm> dm_;
    // Every line logged during the test, in order.
    std::vector<std::string> log_;
    // Each non-blank token set through SetToken; TearDown requires that none of them appears in
    // any log line.
    std::set<std::string> tokens_;
};

// ---- Registration ----

// Every link of the user is registered, whichever of them the session selected, and the selected
// link stays the session's current row.
class RegistrationOfEveryLink : public PushNotificationTest,
                                public ::testing::WithParamInterface<std::vector<std::string>> {};

// Registration must send one POST per link, whichever link the session selected, and must leave
// the session's cursor where it was.
TEST_P(RegistrationOfEveryLink, PostsOnceForEachLinkAndRecordsWhatThePlatformAccepted) {
    ASSERT_NO_FATAL_FAILURE(SignIn(GetParam()));
    // With more than one link the cursor moves off the first row, so leaving the cursor where it
    // was is not trivially met.
    if (dm_->qrUsuarioEmpresa().recordCount() > 1) {
        dm_->qrUsuarioEmpresa().next();  // the operator chose the second selected company
    }
    const std::string selected = dm_->qrUsuarioEmpresa().field("use_idpk").asString();
    // The branch of a link goes with its company when the link knows it.
    Execute("update usuario_empresa set use_filial_idpk = 0 where use_idpk = 22");
    SetToken("tok-1");

    Register();

    const auto calls = PushCalls();
    ASSERT_EQ(calls.size(), 3u);
    Rows sent;
    for (const auto& call : calls) {
        EXPECT_EQ(call.verb, "POST /Adicionar");
        EXPECT_EQ(call.package, kPackage);
        sent.push_back(call.empresa + "|" + call.link + "|" + call.filial.value_or("-") + "|" + call.token);
    }
    std::sort(sent.begin(), sent.end());
    EXPECT_EQ(sent, (Rows{"2|21|-|tok-1", "3|22|0|tok-1", "4|23|-|tok-1"}));

    EXPECT_EQ(LocalRows(), Registered("tok-1"));
    std::set<std::string> platformIds;
    EXPECT_EQ(PlatformRows(&platformIds), Registered("tok-1"));
    // The local rows must carry the identifiers the platform assigned, not ones made up locally.
    EXPECT_EQ(LocalIdpks(), platformIds);
    EXPECT_EQ(dm_->qrUsuarioEmpresa().field("use_idpk").asString(), selected);
    EXPECT_FALSE(dm_->qrUsuarioEmpresa().eof());

    // Registered already: nothing more to tell the platform.
    Register();
    EXPECT_TRUE(PushCalls().empty());
    EXPECT_EQ(LocalRows(), Registered("tok-1"));
}

// Two selections: every link marked as default, and only the middle one.
INSTANTIATE_TEST_SUITE_P(Padrao, RegistrationOfEveryLink,
                         ::testing::Values(std::vector<std::string>{"S", "S", "S"},
                                           std::vector<std::string>{"N", "S", "N"}));

// Rotating the token must remove each old registration before adding the new one for the same
// company.
TEST_F(PushNotificationTest, ARotatedTokenReplacesTheOldRegistrations) {
    ASSERT_NO_FATAL_FAILURE(SignIn());
    ASSERT_NO_FATAL_FAILURE(RegisterAll("tok-1"));
    const auto oldIds = LocalIdpks();

    SetToken("tok-2");
    Register();

    const auto calls = PushCalls();
    // Six calls: for each of companies 2, 3 and 4, one DELETE of tok-1 and one POST of tok-2.
    ASSERT_EQ(calls.size(), 6u);
    for (const std::string empresa : {"2", "3", "4"}) {
        SCOPED_TRACE("company " + empresa);
        const auto removal = std::find_if(calls.begin(), calls.end(), [&](const PushCall& c) {
            return c.verb == "DELETE /Remover" && c.empresa == empresa;
        });
        const auto addition = std::find_if(calls.begin(), calls.end(), [&](const PushCall& c) {
            return c.verb == "POST /Adicionar" && c.empresa == empresa;
        });
        ASSERT_NE(removal, calls.end());
        ASSERT_NE(addition, calls.end());
        // Iterators into the same vector compare by position, so this checks send order within the
        // company.
        EXPECT_LT(removal, addition) << "the old registration goes first";
        EXPECT_EQ(removal->token, "tok-1");
        EXPECT_EQ(addition->token, "tok-2");
    }
    EXPECT_EQ(LocalRows(), Registered("tok-2"));
    EXPECT_EQ(PlatformRows(), Registered("tok-2"));
    // The rows for the new token get fresh identifiers; none of the old ones may survive.
    for (const auto& id : LocalIdpks()) {
        EXPECT_EQ(oldIds.count(id), 0u) << "old row " << id << " kept";
    }
}

TEST_F(PushNotificationTest, ARefusedRegistrationIsLeftForTheNextOneAndReported) {
    ASSERT_NO_FATAL_FAILURE(SignIn());
    // One server error on POST /Adicionar; the test treats the first POST sent as the refused one.
    server_.addFault({"/api/v1/PushNotificationToken/Adicionar", "POST", 1, sandbox::FaultKind::ServerError});
    SetToken("tok-1");

    Register();

    const auto calls = PushCalls();
    ASSERT_EQ(calls.size(), 3u);
    const std::string refused = calls.front().empresa;
    Rows expected = Registered("tok-1");
    std::erase_if(expected, [&](const std::string& row) { return row.starts_with(refused + "|"); });
    // Two of the three companies are left, so exactly one registration was refused.
    ASSERT_EQ(expected.size(), 2u);
    EXPECT_EQ(LocalRows(), expected);
    EXPECT_EQ(PlatformRows(), expected);
    const Rows warnings = PushWarnings();
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings.front().find("company " + refused), std::string::npos) << warnings.front();
    EXPECT_NE(warnings.front().find("500"), std::string::npos) << warnings.front();

    // The retry sends only the refused company; the two registered ones are skipped.
    Register();
    ASSERT_EQ(PushCalls().size(), 1u);
    EXPECT_EQ(PushCalls().front().empresa, refused);
    EXPECT_EQ(LocalRows(), Registered("tok-1"));
}

TEST_F(PushNotificationTest, WithoutATokenNothingIsRegistered) {
    ASSERT_NO_FATAL_FAILURE(SignIn());
    for (const std::string blank : {"", "  "}) {
        SCOPED_TRACE("token '" + blank + "'");
        SetToken(blank);
        Register();
        // Checks every request, not only push ones: with a blank token nothing at all reaches the
        // server.
        EXPECT_TRUE(server_.requests().empty());
        EXPECT_TRUE(LocalRows().empty());

        // Nothing recorded: the logout has nothing to undo on the platform.
        Remove();
        EXPECT_TRUE(server_.requests().empty());
        EXPECT_TRUE(LocalRows().empty());
    }
}

// With no SignIn there is no user or link, so even a real token sends nothing.
TEST_F(PushNotificationTest, WithoutASessionNothingIsRegistered) {
    SetToken("tok-1");
    Register();
    EXPECT_TRUE(server_.requests().empty());
    EXPECT_TRUE(LocalRows().empty());
}

// ---- Removal ----

TEST_F(PushNotificationTest, RemovalSendsEveryRowWithItsOwnTokenAndBranch) {
    ASSERT_NO_FATAL_FAILURE(SignIn());
    ASSERT_NO_FATAL_FAILURE(RegisterAll("tok-1"));
    Execute("update usuario_empresa set use_filial_idpk = 0 where use_idpk = 22");
    // A registration of a newer token, and one whose link this session no longer has.
    Execute("insert into usuario_empresa_push_notification values (900, 2, 21, 1, 'tok-2')");
    Execute("insert into usuario_empresa_push_notification values (901, 3, 99, 1, 'tok-2')");
    SetToken("tok-2");

    // Every row goes, each with its own token; only link 22 knows a branch, so "3|0|tok-1" carries
    // 0 while link 99's "3|-|tok-2" and the rest carry none.
    Remove();

    Rows sent;
    for (const auto& call : PushCalls()) {
        EXPECT_EQ(call.verb, "DELETE /Remover");
        sent.push_back(call.empresa + "|" + call.filial.value_or("-") + "|" + call.token);
    }
    std::sort(sent.begin(), sent.end());
    EXPECT_EQ(sent, (Rows{"2|-|tok-1", "2|-|tok-2", "3|-|tok-2", "3|0|tok-1", "4|-|tok-1"}));
    EXPECT_TRUE(LocalRows().empty());
    EXPECT_TRUE(PlatformRows().empty());
}

// After a restart the push service has not reported the token again: the logout still removes
// every registration of the table from the platform, each with the token stored in its row.
TEST_F(PushNotificationTest, RemovalWithoutATokenInMemoryUsesTheStoredTokens) {
    ASSERT_NO_FATAL_FAILURE(SignIn());
    ASSERT_NO_FATAL_FAILURE(RegisterAll("tok-1"));
    // A row under an older token for link 21; it must be removed with "tok-0", not with the token
    // in memory.
    Execute("insert into usuario_empresa_push_notification values (900, 2, 21, 1, 'tok-0')");
    // A row without a token names nothing the platform could find: it only goes.
    Execute("insert into usuario_empresa_push_notification values (901, 3, 22, 1, '')");
    for (const std::string blank : {"", "  "}) {
        SCOPED_TRACE("token in memory '" + blank + "'");
        SetToken(blank);

        Remove();

        Rows sent;
        for (const auto& call : PushCalls()) {
            EXPECT_EQ(call.verb, "DELETE /Remover");
            sent.push_back(call.empresa + "|" + call.token);
        }
        std::sort(sent.begin(), sent.end());
        // The first pass sends four DELETEs (three tok-1 rows plus tok-0) and removes the
        // token-less row locally without a request; the second pass finds the table empty.
        if (blank.empty()) {
            EXPECT_EQ(sent, (Rows{"2|tok-0", "2|tok-1", "3|tok-1", "4|tok-1"}));
        } else {
            EXPECT_TRUE(sent.empty()) << "everything went at the first logout";
        }
        EXPECT_TRUE(LocalRows().empty());
        EXPECT_TRUE(PlatformRows().empty());
    }
}

TEST_F(PushNotificationTest, ARefusedRemovalKeepsItsRowForTheNextLogout) {
    ASSERT_NO_FATAL_FAILURE(SignIn());
    ASSERT_NO_FATAL_FAILURE(RegisterAll("tok-1"));
    // One server error on DELETE /Remover; the first removal sent is taken as the refused one.
    server_.addFault({"/api/v1/PushNotificationToken/Remover", "DELETE", 1, sandbox::FaultKind::ServerError});

    Remove();

    auto calls = PushCalls();
    ASSERT_EQ(calls.size(), 3u);
    const std::string refused = calls.front().empresa;
    // Only the refused company's tok-1 row must remain, both locally and on the platform.
    const Rows kept = OfCompany(Registered("tok-1"), refused);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(LocalRows(), kept);
    EXPECT_EQ(PlatformRows(), kept);
    const Rows warnings = PushWarnings();
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings.front().find("company " + refused), std::string::npos) << warnings.front();

    // The next logout retries just that row, which empties both sides.
    Remove();
    calls = PushCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls.front().empresa, refused);
    EXPECT_TRUE(LocalRows().empty());
    EXPECT_TRUE(PlatformRows().empty());
}

// A rotation whose removal is refused still registers the new token; the old row stays for the
// logout to try again.
TEST_F(PushNotificationTest, ARotationWithARefusedRemovalKeepsTheOldRowForLater) {
    ASSERT_NO_FATAL_FAILURE(SignIn());
    ASSERT_NO_FATAL_FAILURE(RegisterAll("tok-1"));
    server_.addFault({"/api/v1/PushNotificationToken/Remover", "DELETE", 1, sandbox::FaultKind::ServerError});
    SetToken("tok-2");

    // The first call is the refused DELETE; the three POSTs of tok-2 still go through, six calls
    // in all.
    Register();

    const auto calls = PushCalls();
    ASSERT_EQ(calls.size(), 6u);
    ASSERT_EQ(calls.front().verb, "DELETE /Remover");
    const std::string refused = calls.front().empresa;
    // Expected: the three tok-2 rows plus the refused company's leftover tok-1 row.
    Rows expected = Registered("tok-2");
    for (const auto& row : OfCompany(Registered("tok-1"), refused)) {
        expected.push_back(row);
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(LocalRows(), expected);
    EXPECT_EQ(PlatformRows(), expected);

    Remove();
    // Four removals: the three tok-2 rows and the leftover tok-1 row.
    EXPECT_EQ(PushCalls().size(), 4u);
    EXPECT_TRUE(LocalRows().empty());
    EXPECT_TRUE(PlatformRows().empty());
}

// ---- Tokens of any shape ----

// Whatever the token holds, it is stored and sent as it is, and its removal finds it again.
TEST_F(PushNotificationTest, TokensTravelAndAreStoredAsTheyAre) {
    ASSERT_NO_FATAL_FAILURE(SignIn());
    for (const std::string token : {"tok'1\"); delete from usuario_empresa_push_notification; --",
                                    "x' or '1'='1", "a+b&c=d#e%20f ?g/h", "ção:APA91b-_~"}) {
        SCOPED_TRACE(token);
        SetToken(token);
        Register();
        const auto added = PushCalls();
        ASSERT_EQ(added.size(), 3u);
        for (const auto& call : added) {
            EXPECT_EQ(call.token, token);
        }
        EXPECT_EQ(LocalRows(), Registered(token));
        EXPECT_EQ(PlatformRows(), Registered(token));

        Remove();
        const auto removed = PushCalls();
        ASSERT_EQ(removed.size(), 3u);
        for (const auto& call : removed) {
            EXPECT_EQ(call.token, token);
        }
        EXPECT_TRUE(LocalRows().empty());
        // An empty platform shows the DELETE query encoded the token so that the platform matched
        // its stored copy.
        EXPECT_TRUE(PlatformRows().empty()) << "the platform did not find the token it was sent";
    }
}

}  // namespace
}  // namespace quenbal::push
