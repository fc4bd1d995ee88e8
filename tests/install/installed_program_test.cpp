// The installed program end to end: this build installed with `cmake --install` into a temporary
// prefix, and the installed `quenbal` started by the till simulator against the sandbox platform,
// for a user whose home folder is new. The installed program writes nothing beside its executable:
// its configuration comes from the user's configuration folder and its data goes to the user's
// data folder, created owner-only.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "common/json.h"
#include "common/json_helpers.h"
#include "sandbox/sandbox_server.h"
#include "tests/support/process.h"
#include "tests/support/sandbox_configuration.h"
#include "tests/support/temp_dir.h"

namespace quenbal::e2e {
namespace {

namespace fs = std::filesystem;

std::set<std::string> FilesUnder(const fs::path& root) {
    std::set<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        files.insert(fs::relative(entry.path(), root).string());
    }
    return files;
}

class InstalledProgram : public ::testing::Test {
  protected:
    void SetUp() override {
        const auto install = test::RunProcess(
            {CMAKE_COMMAND_EXE, "--install", QUENBAL_BINARY_DIR, "--prefix", prefix().string()},
            {{"DESTDIR", ""}});
        ASSERT_EQ(install.exitCode, 0) << install.out << install.err;
        sandbox::Options options;
        options.autopaySeconds = 0;
        server_ = std::make_unique<sandbox::SandboxServer>(options);
        server_->start();
    }
    void TearDown() override {
        if (server_) {
            server_->stop();
        }
    }

    fs::path prefix() const { return dir_ / "usr"; }
    fs::path home() const { return dir_ / "home"; }
    fs::path configuration() const { return home() / ".config/quenbal"; }
    fs::path data() const { return home() / ".local/share/quenbal"; }

    // A fresh user: only HOME is set, so the XDG defaults apply; no program folder override.
    std::vector<std::pair<std::string, std::string>> User() const {
        return {{"HOME", home().string()},
                {"XDG_CONFIG_HOME", ""},
                {"XDG_DATA_HOME", ""},
                {"XDG_CACHE_HOME", ""},
                {"QUENBAL_PROGRAM_DIR", ""},
                {"QT_QPA_PLATFORM", "offscreen"},
                {"QUENBAL_TEST_PRINTER_DIR", (dir_ / "impressora").string()}};
    }

    test::TempDir dir_;
    std::unique_ptr<sandbox::SandboxServer> server_;
};

TEST_F(InstalledProgram, KeepsConfigurationAndDataInTheUsersFolders) {
    fs::create_directories(home());
    test::WriteSandboxConfiguration(configuration(), server_->baseUrl(), "Quenbal Test Printer");
    const std::set<std::string> installed = FilesUnder(prefix());
    const fs::path work = dir_ / "trabalho";
    fs::create_directories(work);

    // A till with no exchange folder: the answer goes to the program's data folder.
    const auto run = test::RunProcess(
        {QUENBAL_TILL_EXE, "--quenbal", (prefix() / "bin/quenbal").string(), "--email",
         "ana@padariaboavista.com.br", "--password", "Quenbal@123", "--company", "1", "--account", "101",
         "--amount", "7.5", "--callback-path", "retorno.json", "--workdir", work.string(), "--timeout", "45"},
        User(), 90);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const json::Value outcome = json::Parse(run.out).value_or(json::Value());
    EXPECT_EQ(JsonGetString(&outcome, "status"), "sucesso") << run.out;

    // Paid: the sandbox configuration in the user's configuration folder was the one used.
    EXPECT_EQ(ReadBinaryFile(data() / "QuenbalReturn.json"), run.out);
    EXPECT_TRUE(fs::exists(data() / "database/database.s3db"));
    EXPECT_TRUE(fs::exists(data() / "images/SVG/ico-money-black.svg"));  // the StartUp copy
    EXPECT_EQ(fs::status(data()).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_FALSE(fs::exists(configuration() / "database"));
    EXPECT_EQ(FilesUnder(prefix()), installed);  // nothing written into the installation
}

TEST_F(InstalledProgram, BothProgramsAnswerTheirVersion) {
    for (const char* program : {"quenbal", "talvenor"}) {
        const auto run = test::RunProcess({(prefix() / "bin" / program).string(), "--version"}, User());
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.out, std::string(program) + " " + PROJECT_VERSION_TEXT + "\n");
    }
}

// What a package holds: the two programs, the desktop files and the start-up pictures, and none of
// the development tools.
TEST_F(InstalledProgram, InstallsTheProgramsAndTheirDesktopFilesOnly) {
    const std::set<std::string> files = FilesUnder(prefix());
    for (const char* expected :
         {"bin/quenbal", "bin/talvenor", "share/applications/br.com.quenbal.app.desktop",
          "share/metainfo/br.com.quenbal.app.metainfo.xml", "share/icons/hicolor/scalable/apps/quenbal.svg",
          "share/icons/hicolor/48x48/apps/quenbal.png",
          "share/quenbal/StartUp/quenbal/images/SVG/quenbal-logo.svg"}) {
        EXPECT_TRUE(files.contains(expected)) << expected;
    }
    for (const std::string& file : files) {
        EXPECT_EQ(file.find("sandbox"), std::string::npos) << file;
        EXPECT_EQ(file.find("till"), std::string::npos) << file;
        EXPECT_EQ(file.find("test"), std::string::npos) << file;
    }
}

}  // namespace
}  // namespace quenbal::e2e
