/*
 * Loads the layout record, TSistema, through LoadSistema against one sandbox server shared by the
 * whole suite. It checks the cache file the load writes, when the record is fetched again, how a
 * failure is logged, and how colours and base addresses are normalised. SetUp clears the server's
 * state and points the sandbox API endpoint at it; TearDown restores the defaults. LayoutRequests
 * counts only the two record calls, Aplicativo and Sistema, so a fetch shows as 2 and a cache hit
 * as 0.
 */
#include "app/sistema.h"

#include <gtest/gtest.h>

#include "client/api.h"
#include "common/endpoints.h"
#include "common/json_helpers.h"
#include "common/log.h"
#include "sandbox/sandbox_server.h"
#include "tests/support/temp_dir.h"

namespace quenbal {
namespace {

class Sistema : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        server_ = new sandbox::SandboxServer();
        server_->start();
    }
    static void TearDownTestSuite() { delete server_; }
    void SetUp() override {
        server_->reset();
        Endpoints endpoints = DefaultEndpoints();
        endpoints.apiSandbox = server_->baseUrl();
        SetCurrentEndpoints(endpoints);
    }
    void TearDown() override { SetCurrentEndpoints(DefaultEndpoints()); }

    // Reads or fetches into dir_ for the Sandbox environment. The default package is known to the
    // sandbox server; com.example.unknown is not.
    std::unique_ptr<TSistema> Load(const std::string& package = "br.com.quenbal.app") {
        return LoadSistema(api_, dir_.path(), "Sandbox", package);
    }
    std::size_t LayoutRequests() const {
        std::size_t count = 0;
        for (const auto& r : server_->requests()) {
            // Each true comparison adds 1 to the count.
            count += r.path == "/api/v1/Aplicativo/Aplicativo" || r.path == "/api/v1/Sistema/Sistema";
        }
        return count;
    }

    // An inline static member can be defined in the class. It is shared by every test and deleted
    // in TearDownTestSuite.
    static inline sandbox::SandboxServer* server_ = nullptr;
    talvenor::api::TTalvenorApi api_{talvenor::api::TTalvenorAmbiente::amSandbox};
    test::TempDir dir_;
};

// The cache is indented by four spaces, and its members follow a fixed order that is not
// alphabetical. The colour "#FED700" becomes "$FFFED700", with the # replaced by $FF.
TEST_F(Sistema, RecordIsFetchedOnceAndCachedPrettyInKeyOrder) {
    const auto first = Load();
    ASSERT_TRUE(first);
    EXPECT_EQ(LayoutRequests(), 2u);
    EXPECT_EQ(first->sistemaNome(), "Quenbal");
    EXPECT_EQ(first->corPrimariaOriginal(), "#FED700");
    EXPECT_EQ(first->corPrimaria(), "$FFFED700");
    EXPECT_EQ(first->logoSVG(), "quenbal-logo.svg");
    EXPECT_GT(first->aplicativoIdpk(), 0);

    const std::string text = ReadTextFile(dir_ / "ApplicationLayoutSandbox.json");
    EXPECT_TRUE(text.starts_with("{\n    \"aplicativo_idpk\": "));
    const auto cached = json::Parse(text);
    ASSERT_TRUE(cached);
    std::vector<std::string> keys;
    for (const auto& m : cached->members()) {
        keys.push_back(m.name);
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"aplicativo_idpk", "sistema_idpk", "app_url", "cor_primaria",
                                              "cor_texto_botao", "base_url", "sistema_nome", "conta_digital",
                                              "logotipo_svg"}));

    // With the log cleared, the second Load reads only the cache.
    server_->clearRequests();
    const auto second = Load();
    ASSERT_TRUE(second);
    EXPECT_EQ(LayoutRequests(), 0u);
    EXPECT_EQ(second->sistemaNome(), "Quenbal");
}

TEST_F(Sistema, ProductionAndSandboxUseTheirOwnFile) {
    // "S" and "sandbox" both give the sandbox file; "P" and the empty string give the production
    // file.
    EXPECT_EQ(LayoutFileName("S"), "ApplicationLayoutSandbox.json");
    EXPECT_EQ(LayoutFileName("sandbox"), "ApplicationLayoutSandbox.json");
    EXPECT_EQ(LayoutFileName("P"), "ApplicationLayout.json");
    EXPECT_EQ(LayoutFileName(""), "ApplicationLayout.json");
}

// An unknown package fails at the application lookup, and a server error fails at the system
// lookup. Each gives no TSistema, writes no file and logs one warning that names the failing
// stage. The third Load succeeds, so neither failure is remembered.
TEST_F(Sistema, FailedFetchWritesNothingGivesNoSettingsAndSaysWhy) {
    std::vector<std::string> warnings;
    // Warnings and above are collected. The sink is removed before the ASSERT, so a failing assert
    // cannot leave it installed.
    log::SetSinkForTesting([&](log::Level, const std::string& line) { warnings.push_back(line); },
                           log::Level::Warning);
    EXPECT_FALSE(Load("com.example.unknown"));
    EXPECT_FALSE(std::filesystem::exists(dir_ / "ApplicationLayoutSandbox.json"));
    server_->addFault({"/api/v1/Sistema/Sistema", "", 1, sandbox::FaultKind::ServerError});
    EXPECT_FALSE(Load());
    EXPECT_FALSE(std::filesystem::exists(dir_ / "ApplicationLayoutSandbox.json"));
    EXPECT_TRUE(Load());  // the next start tries again
    log::SetSinkForTesting(nullptr);
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_TRUE(
        warnings[0].starts_with("quenbal: warning: layout record not fetched (application "
                                "com.example.unknown): "))
        << warnings[0];
    EXPECT_TRUE(warnings[1].starts_with("quenbal: warning: layout record not fetched (system "))
        << warnings[1];
}

TEST_F(Sistema, UnreadableCacheIsFetchedAgain) {
    // A cache that is not JSON is treated as absent: both record requests are made, and the file
    // is replaced with JSON that parses.
    WriteTextFile(dir_ / "ApplicationLayoutSandbox.json", "<html>");
    const auto sistema = Load();
    ASSERT_TRUE(sistema);
    EXPECT_EQ(LayoutRequests(), 2u);
    EXPECT_TRUE(json::Parse(ReadTextFile(dir_ / "ApplicationLayoutSandbox.json")));
}

TEST_F(Sistema, ColoursBaseAddressAndLogoName) {
    TSistema sistema;
    // A #RRGGBB colour keeps its letter case and gets $FF in place of the #. A value without #
    // stays unchanged in both forms.
    sistema.setCorPrimaria("#fed700");
    EXPECT_EQ(sistema.corPrimaria(), "$FFfed700");
    EXPECT_EQ(sistema.corPrimariaOriginal(), "#fed700");
    sistema.setCorPrimaria("GOLD");
    EXPECT_EQ(sistema.corPrimaria(), "GOLD");
    EXPECT_EQ(sistema.corPrimariaOriginal(), "GOLD");
    sistema.setCorTextoBotao("#1A2B3C");
    EXPECT_EQ(sistema.corTextoBotao(), "$FF1A2B3C");

    // An upper-case bare host is lower-cased and given https. An HTTPS scheme is lower-cased along
    // with the host. An explicit http scheme is kept. A lower-case host containing "http" is
    // returned exactly as given.
    const std::pair<const char*, const char*> addresses[] = {
        {"APP.QUENBAL.EXAMPLE", "https://app.quenbal.example"},  // never plain http by our doing
        {"HTTPS://App.Quenbal.Example", "https://app.quenbal.example"},
        {"http://app.example", "http://app.example"},
        {"myhttpserver.example", "myhttpserver.example"},
    };
    for (const auto& [in, out] : addresses) {
        EXPECT_EQ(NormalizeBaseUrl(in), out) << in;
    }
}

TEST_F(Sistema, RecordReadingToleratesMissingKeys) {
    // Missing keys read as 0 or as empty, and an id given as the string "7" still reads as 7.
    const auto sistema =
        TSistema::FromRecord(*json::Parse(R"({"sistema_nome":"Loja","aplicativo_idpk":"7"})"));
    EXPECT_EQ(sistema->sistemaNome(), "Loja");
    EXPECT_EQ(sistema->aplicativoIdpk(), 7);
    EXPECT_EQ(sistema->sistemaIdpk(), 0);
    EXPECT_EQ(sistema->baseUrl(), "");
}

}  // namespace
}  // namespace quenbal
