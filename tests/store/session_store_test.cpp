// The session store over a real database file.
#include "store/session_store.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

#include "common/device.h"
#include "tests/store/store_fixtures.h"
#include "tests/support/temp_dir.h"

namespace quenbal::store {
namespace {

using test::Column;
using test::FakeFirebase;
using test::RunSql;

// Builds a version-300 session database at database/database.s3db under the program directory. It
// holds two users, two companies, three user-company links, three permissions, one account and one
// push registration. The store gets the FakeFirebase and the same version, so the versions match.
class SessionStoreTest : public ::testing::Test {
  protected:
    SessionStoreTest() : env("QUENBAL_PROGRAM_DIR", dir.path().string()) {}

    void SetUp() override {
        // The database directory is made before the file is written into it.
        std::filesystem::create_directories(file().parent_path());
        test::MakeSessionDatabase(file(), kVersion);
        RunSql(file(),
               {"insert into usuario values (1, '', 'Ana', 'ana@example.com', 'x', 'N', '')",
                "insert into usuario values (2, '', 'Bruno', 'bruno@example.com', 'y', 'S', '')",
                "insert into empresa values (7, 1, 'Padaria Sete Ltda', 'Padaria', '11222333000144', '')",
                "insert into empresa values (8, 1, 'Oito SA', 'Oito', '99888777000166', '')",
                "insert into usuario_empresa values (70, 1, 7, null, 'A', 1, 3, 'S')",
                "insert into usuario_empresa values (80, 1, 8, null, 'A', 1, 4, 'N')",
                "insert into usuario_empresa values (90, 2, 8, null, 'A', 1, 4, 'S')",
                "insert into usuario_tipo_permissao values (1, 'FINTECH_ADMINISTRATIVO', 3, 7, null, 1, 'G', "
                "'Adm')",
                "insert into usuario_tipo_permissao values (2, 'FINTECH_EXTRATO', 3, 7, null, 0, 'G', "
                "'Extrato')",
                "insert into usuario_tipo_permissao values (3, 'FINTECH_ADMINISTRATIVO', 4, 8, null, 0, 'G', "
                "'Adm')",
                "insert into financeiro_conta values (5, 7, null, 'C', 'Conta Caixa', 'S')",
                "insert into usuario_empresa_push_notification values (1, 7, 70, 3, 'token')"});
        // The store's connection is pointed at the file only after the rows are in.
        store.conexao.SetDatabase(file());
    }

    std::filesystem::path file() const { return dir / "database" / "database.s3db"; }

    static constexpr std::int32_t kVersion = 300;
    quenbal::test::TempDir dir;
    quenbal::test::ScopedEnv env;
    FakeFirebase firebase;
    // store is declared after firebase, so it is built after it and destroyed before it, which
    // matters since it is given firebase's address.
    TSessionStore store{&firebase, kVersion};
};

// SetUsuario("1") opens user 1 and the link marked 'S', which is link 70 to company 7, together
// with the company's names. It also opens the two permissions of that link's role and the
// company's selected account.
TEST_F(SessionStoreTest, LoadsTheWholeSession) {
    store.SetUsuario("1");
    ASSERT_TRUE(store.qrUsuario.active());
    EXPECT_EQ(store.qrUsuario.field("usu_nome").asString(), "Ana");
    ASSERT_TRUE(store.qrUsuarioEmpresa.active());
    EXPECT_EQ(store.qrUsuarioEmpresa.field("use_idpk").asInteger(), 70);
    EXPECT_EQ(store.qrUsuarioEmpresa.field("emp_nome_razaosocial").asString(), "Padaria Sete Ltda");
    // The null filial reads as "".
    EXPECT_EQ(store.qrUsuarioEmpresa.field("use_filial_idpk").asString(), "");
    EXPECT_EQ(store.qrUsuarioTipoPermissao.recordCount(), 2);
    EXPECT_EQ(store.qrFinanceiroConta.field("fco_descricao").asString(), "Conta Caixa");

    // The profile panel's check on the permission query.
    store.qrUsuarioTipoPermissao.setFilter("upp_funcionalidade_chave", "FINTECH_ADMINISTRATIVO");
    EXPECT_EQ(store.qrUsuarioTipoPermissao.field("upp_permissao").asInteger(), 1);
    store.qrUsuarioTipoPermissao.clearFilter();
    EXPECT_EQ(store.qrUsuarioTipoPermissao.recordCount(), 2);

    // An empty identifier loads the user marked for automatic login.
    store.SetUsuario("");
    // User 2 is marked for automatic login, and its 'S' link 90 points at company 8.
    EXPECT_EQ(store.qrUsuario.field("usu_idpk").asInteger(), 2);
    EXPECT_EQ(store.qrUsuarioEmpresa.field("use_empresa_idpk").asInteger(), 8);
}

// Each of these ids, including the ones written as SQL, leaves the user, link and permission
// queries closed. No user row is deleted.
TEST_F(SessionStoreTest, UnknownOrHostileIdentifierLoadsNothing) {
    for (const std::string id : {"999", "1) or (1=1", "1 or 1=1", "1'); delete from usuario; --", "abc"}) {
        SCOPED_TRACE(id);
        // Loading user 1 at the start of each round reopens the account query, so each round tests
        // one id on its own.
        store.SetUsuario("1");
        ASSERT_TRUE(store.qrFinanceiroConta.active());

        store.SetUsuario(id);
        EXPECT_FALSE(store.qrUsuario.active());
        EXPECT_FALSE(store.qrUsuarioEmpresa.active());
        EXPECT_FALSE(store.qrUsuarioTipoPermissao.active());
        // The account query keeps what it held.
        EXPECT_TRUE(store.qrFinanceiroConta.active());
        EXPECT_EQ(store.qrFinanceiroConta.field("fco_idpk").asInteger(), 5);
    }
    // Still 2 users, so none of the id texts ran as SQL.
    EXPECT_EQ(Column(file(), "select count(*) from usuario"), std::vector<std::string>{"2"});
}

// With no link marked 'S', the user query opens but the link query does not.
TEST_F(SessionStoreTest, UserWithoutSelectedLinkHasNoCompany) {
    RunSql(file(), {"update usuario_empresa set padrao = 'N' where use_usuario_idpk = 1"});
    store.SetUsuario("1");
    EXPECT_TRUE(store.qrUsuario.active());
    EXPECT_FALSE(store.qrUsuarioEmpresa.active());
}

// Both of user 1's links are marked 'S'. The link query holds both, the first one (70) is used,
// and the permissions follow its company, 7.
TEST_F(SessionStoreTest, FirstOfTwoSelectedLinksWins) {
    RunSql(file(), {"update usuario_empresa set padrao = 'S' where use_usuario_idpk = 1"});
    store.SetUsuario("1");
    EXPECT_EQ(store.qrUsuarioEmpresa.recordCount(), 2);
    EXPECT_EQ(store.qrUsuarioEmpresa.field("use_idpk").asInteger(), 70);
    EXPECT_EQ(store.qrUsuarioTipoPermissao.field("upp_empresa_idpk").asInteger(), 7);
}

// Company 8 has no account row, so the account query is open but empty. Only permission 3 belongs
// to company 8's role.
TEST_F(SessionStoreTest, CompanyWithoutSelectedAccountGivesAnOpenEmptyAccountQuery) {
    store.SetUsuario("2");
    EXPECT_TRUE(store.qrFinanceiroConta.active());
    EXPECT_TRUE(store.qrFinanceiroConta.eof());
    EXPECT_EQ(store.qrFinanceiroConta.field("fco_descricao").asString(), "");
    EXPECT_EQ(store.qrUsuarioTipoPermissao.recordCount(), 1);
}

// With no role on link 70, the permission query opens with no rows.
TEST_F(SessionStoreTest, LinkWithoutRoleGivesNoPermissions) {
    RunSql(file(), {"update usuario_empresa set use_usuario_tipo_idpk = null where use_idpk = 70"});
    store.SetUsuario("1");
    EXPECT_TRUE(store.qrUsuarioTipoPermissao.active());
    EXPECT_EQ(store.qrUsuarioTipoPermissao.recordCount(), 0);
}

// DatabaseClear empties the session tables but keeps push registrations and tbl_versao. It closes
// qrUsuario and leaves qrUsuarioEmpresa open.
TEST_F(SessionStoreTest, DatabaseClearKeepsPushRegistrationsAndVersion) {
    // A filial row is added so that emptying filial can be seen.
    RunSql(file(), {"insert into filial values (1)"});
    store.SetUsuario("1");
    store.DatabaseClear();
    EXPECT_FALSE(store.qrUsuario.active());
    EXPECT_TRUE(store.qrUsuarioEmpresa.active());  // until the next SetUsuario
    for (const char* table :
         {"financeiro_conta", "usuario_tipo_permissao", "usuario_empresa", "usuario", "empresa", "filial"}) {
        EXPECT_EQ(Column(file(), std::string("select count(*) from ") + table), std::vector<std::string>{"0"})
            << table;
    }
    EXPECT_EQ(Column(file(), "select uep_token from usuario_empresa_push_notification"),
              std::vector<std::string>{"token"});
    EXPECT_EQ(Column(file(), "select tve_database_version from tbl_versao"), std::vector<std::string>{"300"});
}

// nullptr uses the session connection. A connection that is passed in becomes the query's
// connection, as connection() shows.
TEST_F(SessionStoreTest, AbrirQueryOnTheSessionConnectionOrAnother) {
    auto query = store.AbrirQuery(nullptr, "select count(*) as n from usuario");
    EXPECT_EQ(query->field("n").asInteger(), 2);

    quenbal::test::TempDir other;
    RunSql(other / "other.s3db", {"create table t (a integer)", "insert into t values (41)"});
    TConnection connection(other / "other.s3db");
    query = store.AbrirQuery(&connection, "select a from t");
    EXPECT_EQ(&query->connection(), &connection);
    EXPECT_EQ(query->field("a").asInteger(), 41);
}

// The path of the update record for version n, which requests are matched against.
std::string UpdatePath(std::int64_t n) {
    return "/" + PlatformName() + "/" + std::to_string(n) + ".json";
}

// The walk starts at kVersion+1 and ends at the first missing version. With none published there
// is no answer. With n+1 and n+2 the answer is n+2. With only n+2 there is no answer, because n+1
// is missing. With n+1 and n+3 the answer is n+1, because the gap at n+2 ends the walk.
TEST_F(SessionStoreTest, TemAtualizacaoWalksUpWithoutGaps) {
    const std::int64_t n = kVersion;
    struct Case {
        const char* name;
        std::vector<std::int64_t> published;
        std::optional<std::int64_t> answer;
    };
    const std::vector<Case> cases = {
        {"none", {}, std::nullopt},
        {"next two", {n + 1, n + 2}, n + 2},
        {"gap first", {n + 2}, std::nullopt},
        {"gap later", {n + 1, n + 3}, n + 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeFirebase server;
        for (auto version : c.published) {
            server.publish(UpdatePath(version), R"({"versao": )" + std::to_string(version) + "}");
        }
        // Each case gets its own server and store, so no requests carry over.
        TSessionStore probe(&server, kVersion);
        const auto answer = probe.TemAtualizacao();
        ASSERT_EQ(answer.has_value(), c.answer.has_value());
        if (answer) {
            EXPECT_EQ(answer->find("versao")->text(), std::to_string(*c.answer));
        }
    }
}

TEST_F(SessionStoreTest, TemAtualizacaoFailures) {
    // Unreachable configuration database: Connect and the first probe fail quietly.
    {
        FakeFirebase server;
        // failAll makes every request fail, including the one Connect makes.
        server.failAll();
        TSessionStore probe(&server, kVersion);
        EXPECT_NO_THROW(EXPECT_FALSE(probe.TemAtualizacao().has_value()));
    }
    // A failure after the first record reaches the caller.
    {
        FakeFirebase server;
        server.publish(UpdatePath(kVersion + 1), "{}");
        // n+1 is found and then n+2 fails, and that transport error is thrown instead of being
        // swallowed.
        server.fail(UpdatePath(kVersion + 2));
        TSessionStore probe(&server, kVersion);
        EXPECT_THROW(probe.TemAtualizacao(), talvenor::api::TransportError);
    }
    // Error pages and pages that are not JSON end the walk instead of probing for ever.
    {
        FakeFirebase server;
        server.publish(UpdatePath(kVersion + 1), "{\"v\":1}");
        // The 404 at n+2 ends the walk, and the record at n+1 is returned.
        server.publish(UpdatePath(kVersion + 2), "Not Found", 404);
        TSessionStore probe(&server, kVersion);
        ASSERT_TRUE(probe.TemAtualizacao().has_value());
        EXPECT_EQ(server.requests().back(), UpdatePath(kVersion + 2));
    }
    // A portal page above a record does not hide the record below it, nor does a bare value.
    for (const char* page : {"<html>login</html>", "\"moved\"", "[1]"}) {
        SCOPED_TRACE(page);
        FakeFirebase server;
        server.publish(UpdatePath(kVersion + 1), R"({"url": "https://x/q", "versao": "9999"})");
        server.publish(UpdatePath(kVersion + 2), page);
        TSessionStore probe(&server, kVersion);
        const auto answer = probe.TemAtualizacao();
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(answer->find("url")->text(), "https://x/q");
        // The version promised is the record's place, whatever the record says.
        EXPECT_EQ(answer->find("versao")->text(), std::to_string(kVersion + 1));
        EXPECT_EQ(server.requests().back(), UpdatePath(kVersion + 2));
    }
    {
        // Non-JSON at n+1 means no update, and n+2 is never asked for even though it holds a
        // record.
        FakeFirebase server;
        server.publish(UpdatePath(kVersion + 1), "<html>login</html>");
        server.publish(UpdatePath(kVersion + 2), "{\"v\":2}");
        TSessionStore probe(&server, kVersion);
        EXPECT_FALSE(probe.TemAtualizacao().has_value());
        EXPECT_EQ(server.requests().back(), UpdatePath(kVersion + 1));
    }
}

// A server that answers every path with a record (a catch-all route, a misconfigured proxy) must not
// keep the probe walking for ever: it stops a fixed distance above the installed version.
TEST_F(SessionStoreTest, TemAtualizacaoStopsOnAServerThatAnswersEverything) {
    // An httplib server answers every GET with a JSON object holding the request path, and counts
    // the requests.
    httplib::Server server;
    std::atomic<int> probes{0};
    server.Get(".*", [&](const httplib::Request& request, httplib::Response& response) {
        ++probes;
        response.set_content(R"({"path": ")" + request.path + R"("})", "application/json");
    });
    // Bound to a free loopback port.
    const int port = server.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port, 0);
    std::thread serving([&] { server.listen_after_bind(); });
    // Waits until the server is listening, so the first probe does not meet a closed port.
    while (!server.is_running()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    talvenor::TFirebase firebase("http://127.0.0.1:" + std::to_string(port));
    TSessionStore probe(&firebase, kVersion);
    const auto answer = probe.TemAtualizacao();
    // Stopped and joined before any ASSERT can return early, since destroying a joinable
    // std::thread ends the program.
    server.stop();
    serving.join();

    ASSERT_TRUE(answer.has_value());
    const std::string last = answer->find("path")->text();
    // The walk's last record is kVersion+100, the cap.
    EXPECT_TRUE(last.ends_with(UpdatePath(kVersion + 100))) << last;
    // The database description, then versions kVersion + 1 to kVersion + 100.
    EXPECT_LE(probes.load(), 101 + 2);
}

// With the database directory removed, TemAtualizacao first asks for database_inicialize, which is
// answered with null. It then probes n+1 once and ends with the connection set to the expected
// file.
TEST_F(SessionStoreTest, TemAtualizacaoConnectsFirst) {
    std::filesystem::remove_all(dir / "database");
    firebase.publish("/database_inicialize/" + PlatformName() + ".json", "null");
    EXPECT_FALSE(store.TemAtualizacao().has_value());
    const auto requests = firebase.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0], "/database_inicialize/" + PlatformName() + ".json");
    EXPECT_EQ(requests[1], UpdatePath(kVersion + 1));
    EXPECT_EQ(store.conexao.Database(), file());
}

// The upgrade runs on one thread while the session is loaded on another: the session must see the
// upgraded tables, whichever thread gets there first.
TEST(SessionStoreThreads, SessionWaitsForTheUpgrade) {
    // In the announced order, the latch is armed before either thread starts, so the session waits
    // even before the upgrade has begun. In the begun order, the session starts only after the
    // upgrade's fetch is under way.
    for (const bool announced : {true, false}) {
        SCOPED_TRACE(announced ? "announced" : "begun");
        quenbal::test::TempDir dir;
        quenbal::test::ScopedEnv env("QUENBAL_PROGRAM_DIR", dir.path().string());
        std::filesystem::create_directories(dir / "database");
        // A version-0 file makes a store at version 1 go through the upgrade.
        test::MakeVersionDatabase(dir / "database" / "database.s3db", 0);

        FakeFirebase server;
        // The version-1 description creates the session tables and a user marked for automatic
        // login, which SetUsuario("") then loads.
        auto statements = test::CreateSessionTables();
        statements.push_back("insert into usuario values (1, '', 'Ana', 'a@b.c', 's', 'S', '')");
        server.publish("/database_version/" + PlatformName() + ".json",
                       test::Description({{"1", statements}}));
        std::promise<void> upgradeAsked;
        std::promise<void> releaseUpgrade;
        auto release = releaseUpgrade.get_future().share();
        // The hook signals that the upgrade fetch was asked for and then blocks it until the test
        // releases it.
        server.onGet([&](const std::string& endpoint) {
            if (endpoint.find("/database_version/") == 0) {
                upgradeAsked.set_value();
                release.wait();
            }
        });

        TSessionStore store(&server, 1);
        if (announced) {
            store.conexao.ArmUpgradeLatch();
        }
        // TemAtualizacao runs on its own thread and carries out the upgrade while the fetch is
        // held.
        std::thread updateCheck([&] { store.TemAtualizacao(); });
        // Exceptions become text, so get() never throws and a failure shows its message.
        const auto loadSession = [&]() -> std::string {
            try {
                store.SetUsuario("");
                return {};
            } catch (const std::exception& e) {
                return e.what();
            }
        };
        std::future<std::string> session;
        if (announced) {
            // Asked for before the upgrade even started.
            session = std::async(std::launch::async, loadSession);
            upgradeAsked.get_future().wait();
        } else {
            upgradeAsked.get_future().wait();
            session = std::async(std::launch::async, loadSession);
        }
        // Still running after 100 ms shows the session is waiting on the held upgrade.
        EXPECT_EQ(session.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
        releaseUpgrade.set_value();
        // After release, SetUsuario finishes without error and finds the upgraded table and its
        // row.
        EXPECT_EQ(session.get(), "");
        // Joined before store and server go out of scope.
        updateCheck.join();
        EXPECT_TRUE(store.qrUsuario.active());
        EXPECT_EQ(store.qrUsuario.field("usu_nome").asString(), "Ana");
    }
}

// The latch is armed but nothing ever runs an upgrade. With a 50 ms wait limit, SetUsuario returns
// instead of blocking, and the latch then reads as released.
TEST(SessionStoreThreads, AnnouncedUpgradeThatNeverComesDoesNotBlockForEver) {
    quenbal::test::TempDir dir;
    quenbal::test::ScopedEnv env("QUENBAL_PROGRAM_DIR", dir.path().string());
    const auto file = dir / "local.s3db";
    test::MakeSessionDatabase(file);
    // With no configuration client, the connection is pointed at the file directly.
    TSessionStore store(nullptr, 1);
    store.conexao.SetDatabase(file);
    store.conexao.SetUpgradeWaitLimit(std::chrono::milliseconds(50));
    store.conexao.ArmUpgradeLatch();
    store.SetUsuario("1");
    EXPECT_FALSE(store.qrUsuario.active());
    EXPECT_TRUE(store.conexao.UpgradeLatchReleased());
}

}  // namespace
}  // namespace quenbal::store
