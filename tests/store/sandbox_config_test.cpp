// The store against the sandbox platform's configuration database, over loopback HTTP.
#include <gtest/gtest.h>

#include <algorithm>

#include "client/firebase.h"
#include "common/device.h"
#include "common/text.h"
#include "sandbox/sandbox_server.h"
#include "store/session_store.h"
#include "tests/store/store_fixtures.h"
#include "tests/support/temp_dir.h"

namespace quenbal::store {
namespace {

// Each test gets a loopback SandboxServer and a TFirebase client aimed at its base URL.
// QUENBAL_PROGRAM_DIR is set to the temp directory for the fixture's life.
class SandboxConfigTest : public ::testing::Test {
  protected:
    // Members are built in declaration order, so dir already exists when env reads its path here.
    SandboxConfigTest() : env("QUENBAL_PROGRAM_DIR", dir.path().string()) {}
    void SetUp() override {
        server.start();
        firebase = std::make_unique<talvenor::TFirebase>(server.baseUrl());
    }
    void TearDown() override {
        firebase.reset();  // closes its kept-alive connection first, so the server stops at once
        server.stop();
    }

    // Collects just the request paths the server received, in order.
    std::vector<std::string> configRequests() const {
        std::vector<std::string> paths;
        for (const auto& request : server.requests()) {
            paths.push_back(request.path);
        }
        return paths;
    }
    // The path prefix that every configuration request is expected to carry, built from the
    // product name in upper-case ASCII.
    std::string node() const { return "/Aplicativo/" + ToUpperAscii(GetProductName()); }

    quenbal::test::TempDir dir;
    quenbal::test::ScopedEnv env;
    sandbox::SandboxServer server;
    std::unique_ptr<talvenor::TFirebase> firebase;
};

// With no database file, Connect first asks for database_inicialize and then database_version. It
// builds every session table with its columns in order, puts the primary key on the first column
// of each table except tbl_versao, and stores AppVersionNumber in tbl_versao.
TEST_F(SandboxConfigTest, FirstConnectBuildsTheSessionTables) {
    TSessionStore store(firebase.get());
    store.dbStructure.Connect();

    const auto file = TDatabaseStructure::DatabasePath();
    std::vector<std::string> expectedTables;
    for (const auto& table : test::SessionTables()) {
        expectedTables.push_back(table.name);
    }
    std::sort(expectedTables.begin(), expectedTables.end());
    EXPECT_EQ(test::Column(file, "select name from sqlite_master where type = 'table' order by name"),
              expectedTables);
    for (const auto& table : test::SessionTables()) {
        SCOPED_TRACE(table.name);
        const auto columns =
            test::Column(file, "select name from pragma_table_info('" + table.name + "') order by cid");
        // Tables described without columns are only checked to exist.
        if (table.columns.empty()) {
            continue;  // the program only empties it
        }
        std::vector<std::string> expected;
        for (const auto& column : table.columns) {
            expected.push_back(column.name);
        }
        EXPECT_EQ(columns, expected);
        if (table.name != "tbl_versao") {
            EXPECT_EQ(
                test::Column(file, "select name from pragma_table_info('" + table.name + "') where pk = 1"),
                std::vector<std::string>{table.columns.front().name});
        }
    }
    EXPECT_EQ(test::Column(file, "select tve_database_version from tbl_versao"),
              std::vector<std::string>{std::to_string(AppVersionNumber())});
    EXPECT_EQ(configRequests(),
              (std::vector<std::string>{node() + "/database_inicialize/" + PlatformName() + ".json",
                                        node() + "/database_version/" + PlatformName() + ".json"}));

    // The next start: file present, versions equal, nothing asked for.
    server.clearRequests();
    // A second store over the same file finds the versions equal and sends no request.
    TSessionStore(firebase.get()).dbStructure.Connect();
    EXPECT_TRUE(configRequests().empty());

    // The session works on the tables the upgrade made.
    auto query = store.AbrirQuery(nullptr, "");
    query->setSql(
        "replace into usuario(usu_idpk, usu_imagem_perfil, usu_nome, usu_email, usu_senha, "
        "login_automatico, caminho_imagem_local)\n"
        "values (:usu_idpk, :usu_imagem_perfil, :usu_nome, :usu_email, :usu_senha, "
        ":login_automatico, :caminho_imagem_local)");
    for (const auto& [name, value] :
         std::vector<std::pair<std::string, std::string>>{{"usu_idpk", "12"},
                                                          {"usu_imagem_perfil", ""},
                                                          {"usu_nome", "Ana"},
                                                          {"usu_email", "ana@example.com"},
                                                          {"usu_senha", "x"},
                                                          {"login_automatico", "S"},
                                                          {"caminho_imagem_local", ""}}) {
        query->setParam(name, value);
    }
    query->execute();
    // Two executes of the same replace leave a single row, so SetUsuario("12") finds a recordCount
    // of 1.
    query->execute();  // replaced, not added
    store.SetUsuario("12");
    EXPECT_EQ(store.qrUsuario.recordCount(), 1);
    EXPECT_EQ(store.qrUsuario.field("usu_nome").asString(), "Ana");
}

// TemAtualizacao asks for n+1, n+2 and so on. It returns the last record found, with versao set to
// that record's version.
TEST_F(SandboxConfigTest, TemAtualizacaoFindsThePublishedRecords) {
    const int n = AppVersionNumber();
    server.publishUpdate(n + 1, *json::Parse(R"({"nota": "a"})"));
    server.publishUpdate(n + 2, *json::Parse(R"({"nota": "b"})"));
    TSessionStore store(firebase.get());
    auto answer = store.TemAtualizacao();
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->find("nota")->text(), "b");
    EXPECT_EQ(answer->find("versao")->text(), std::to_string(n + 2));
    // The walk ended on n+3, the first version with nothing published.
    EXPECT_EQ(configRequests().back(), node() + "/" + PlatformName() + "/" + std::to_string(n + 3) + ".json");

    // Once only n+2 is published, n+1 is missing, so the first probe ends the walk with no answer.
    server.reset();
    server.publishUpdate(n + 2, *json::Parse(R"({"nota": "b"})"));
    EXPECT_FALSE(store.TemAtualizacao().has_value());
}

// The server stops before the store is made. TemAtualizacao then reports no update without
// throwing, and leaves no database file behind.
TEST_F(SandboxConfigTest, UnreachableConfigurationDatabaseMeansNoUpdate) {
    server.stop();
    TSessionStore store(firebase.get());
    EXPECT_NO_THROW(EXPECT_FALSE(store.TemAtualizacao().has_value()));
    EXPECT_FALSE(std::filesystem::exists(TDatabaseStructure::DatabasePath()));
}

}  // namespace
}  // namespace quenbal::store
