/*
 * Builds the data module, TDm, from a Configuration.json written into a temporary program folder,
 * and checks which environment, printer, brand and addresses it picks up. It also checks what TDm
 * writes on first start and how it treats an unreadable file. The fixture points
 * QUENBAL_PROGRAM_DIR and XDG_DATA_HOME at that folder for each test. TearDown restores the
 * default endpoints, because building TDm replaces the process-wide ones, as the check on
 * CurrentEndpoints shows. The last test drives the shell through the global Dm: brand colours are
 * offered while it is set and are gone once it is deleted.
 */
#include "app/data_module.h"

#include <gtest/gtest.h>

#include "app/startup.h"
#include "common/endpoints.h"
#include "common/json_helpers.h"
#include "sandbox/sandbox_server.h"
#include "shell/elements.h"
#include "shell/form_principal.h"
#include "shell/services.h"
#include "tests/support/qt_app.h"
#include "tests/support/temp_dir.h"

namespace quenbal {
namespace {

class DataModule : public ::testing::Test {
  protected:
    void SetUp() override { test::EnsureApplication(); }
    void TearDown() override { SetCurrentEndpoints(DefaultEndpoints()); }

    // The default, "Térmica", is listed first; a configured name that matches no printer leaves it
    // active.
    static std::unique_ptr<IPrinterService> Printers() {
        return std::make_unique<RecordingPrinterService>(
            QList<PrinterInfo>{{"Térmica", "termica", "escpos", "usb"}, {"Laser", "laser", "pcl", "net"}});
    }
    // All three endpoint members get the same address, so the API, the sandbox API and the
    // configuration database all go to one server. The environment letter is written as given, and
    // the tests use both "s" and "S" for the sandbox.
    void WriteConfiguration(const std::string& ambiente, const std::string& impressora,
                            const std::string& api) {
        json::Value endpoints = json::Value::Object();
        endpoints.add("api_producao", api).add("api_sandbox", api).add("config_db", api);
        json::Value config = json::Value::Object();
        config.add("ambiente", ambiente).add("impressora", impressora).add("endpoints", endpoints);
        WriteTextFile(dir_ / "Configuration.json", json::WriteCompact(config));
    }

    test::TempDir dir_;
    // dir_ is declared first, so its path exists here; members are destroyed in reverse order, so
    // both variables are restored before the folder goes.
    test::ScopedEnv program_{"QUENBAL_PROGRAM_DIR", dir_.path().string()};
    test::ScopedEnv data_{"XDG_DATA_HOME", (dir_ / "data").string()};
};

// Every address derives from server.baseUrl(): the base address gets /app and the Firebase address
// gets /Aplicativo/QUENBAL. The record's colour "#FED700" comes back as "$FFFED700".
TEST_F(DataModule, SandboxConfigurationBringsTheBrandPrinterAndEnvironment) {
    sandbox::SandboxServer server;
    server.start();
    WriteConfiguration("s", "Laser", server.baseUrl());
    TDm dm(Printers());
    EXPECT_TRUE(dm.IsSandbox());
    EXPECT_EQ(dm.api->Ambiente(), talvenor::api::TTalvenorAmbiente::amSandbox);
    EXPECT_EQ(dm.printer->activePrinter().title, "Laser");
    ASSERT_TRUE(dm.sistema);
    EXPECT_EQ(dm.SistemaNome(), "Quenbal");
    EXPECT_EQ(dm.CorPrimaria(), "$FFFED700");
    EXPECT_EQ(dm.GetBaseUrl(), server.baseUrl() + "/app");
    EXPECT_EQ(CurrentEndpoints().configDb, server.baseUrl());
    EXPECT_EQ(dm.firebase->BaseUrl(), server.baseUrl() + "/Aplicativo/QUENBAL");
    EXPECT_TRUE(dm.wait);
    EXPECT_TRUE(dm.pushNotificationToken.empty());
    // The fetched layout record is cached beside the configuration under the sandbox file name.
    EXPECT_TRUE(std::filesystem::exists(dir_ / "ApplicationLayoutSandbox.json"));
}

TEST_F(DataModule, WithoutSettingsTheProductDefaultsShow) {
    // Nothing is expected to answer at port 1, so no layout record is loaded, yet the name and the
    // original colour still show the product's values.
    WriteConfiguration("P", "Nenhuma", "http://127.0.0.1:1");
    TDm dm(Printers());
    EXPECT_FALSE(dm.IsSandbox());
    EXPECT_FALSE(dm.sistema);
    EXPECT_EQ(dm.SistemaNome(), "Quenbal");
    EXPECT_EQ(dm.CorPrimariaOriginal(), "#FED700");
    EXPECT_EQ(dm.printer->activePrinter().title, "Térmica");  // no match: the default stays
    // Without a record, the base address is the built-in site endpoint, normalised like a record's
    // base_url.
    EXPECT_EQ(dm.GetBaseUrl(), NormalizeBaseUrl(DefaultEndpoints().site));
    EXPECT_TRUE(dm.ConfigurationProblem().empty());
}

TEST_F(DataModule, FirstStartWritesTheConfigurationWithTheDefaultPrinter) {
    // No Configuration.json: production at the built-in addresses, which do not answer here.
    TDm dm(Printers());
    // The file is written compactly, with non-ASCII characters escaped in upper-case hex. It
    // carries the accepted environment letters and no endpoints member.
    EXPECT_EQ(
        ReadBinaryFile(dir_ / "Configuration.json"),
        R"({"ambiente":"P","ambiente_tipos":"[\"S = Sandbox\" ou \"P = Producao\"]","impressora":"T\u00E9rmica"})");
    EXPECT_FALSE(dm.IsSandbox());
}

// The unparsable file is kept byte for byte rather than replaced, the problem is reported, and
// production is assumed.
TEST_F(DataModule, UnreadableConfigurationIsKeptAndReported) {
    WriteTextFile(dir_ / "Configuration.json", "{ not json");
    TDm dm(Printers());
    EXPECT_FALSE(dm.ConfigurationProblem().empty());
    EXPECT_EQ(ReadTextFile(dir_ / "Configuration.json"), "{ not json");
    EXPECT_FALSE(dm.IsSandbox());
}

TEST_F(DataModule, MainWindowCarriesTheBrandOfTheLayoutRecord) {
    WriteConfiguration("S", "", "http://127.0.0.1:1");
    WriteTextFile(
        dir_ / "ApplicationLayoutSandbox.json",
        R"({"aplicativo_idpk":1,"sistema_idpk":2,"cor_primaria":"#1A2B3C","sistema_nome":"Loja Azul"})");
    // The global Dm is set before the shell services are installed, and the window's block ends
    // before Dm is deleted and reset.
    Dm = new TDm(Printers());
    InstallShellServices(false);
    {
        shell::TFormPrincipal window;
        ApplyBrand(window);
        EXPECT_EQ(window.windowTitle(), "Loja Azul");
        const auto* marca = window.findChild<shell::TText*>("txMarca");
        ASSERT_NE(marca, nullptr);
        // The record's #RRGGBB colour reaches the label with the same components; the services
        // give it both in the $FF form and as written.
        EXPECT_EQ(marca->FontColor(), QColor(0x1A, 0x2B, 0x3C));
        const auto brand = shell::Services().brandColors();
        ASSERT_TRUE(brand);
        EXPECT_EQ(brand->corPrimaria, "$FF1A2B3C");
        EXPECT_EQ(brand->corPrimariaOriginal, "#1A2B3C");
    }
    delete Dm;
    Dm = nullptr;
    EXPECT_FALSE(shell::Services().brandColors());
}

}  // namespace
}  // namespace quenbal
