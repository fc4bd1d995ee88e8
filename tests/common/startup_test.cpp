/*
 * Tests the start-up helpers: copying a StartUp folder into a data folder without overwriting,
 * loading or first writing Configuration.json, taking endpoint overrides, choosing the
 * environment, saving the printer choice and finding a printer by title. Each test that touches
 * files works inside its own test::TempDir. The configuration tests compare whole file contents,
 * so JSON escaping and member order are part of what they pin down.
 */
#include "common/startup.h"

#include <gtest/gtest.h>

#include "common/endpoints.h"
#include "common/json_helpers.h"
#include "tests/support/temp_dir.h"

namespace quenbal {
namespace {

namespace fs = std::filesystem;

TEST(StartUpFolder, CopiesNewFilesAndFoldersButNeverOverwrites) {
    test::TempDir dir;
    const auto source = dir / "StartUp";
    const auto target = dir / "appdata";
    WriteTextFile(source / "a.txt", "new a");
    WriteTextFile(source / "sub/deeper/b.txt", "new b");
    WriteTextFile(target / "a.txt", "user's a");
    fs::create_directories(source / "empty");

    // The count is files copied: a.txt already exists and is kept, b.txt is new, and the empty
    // folder is created without being counted, so 1.
    EXPECT_EQ(CopyStartUpFolder(source, target), 1);
    EXPECT_EQ(ReadTextFile(target / "a.txt"), "user's a");
    EXPECT_EQ(ReadTextFile(target / "sub/deeper/b.txt"), "new b");
    EXPECT_TRUE(fs::is_directory(target / "empty"));
    // A second run finds everything in place and copies nothing, and a missing source is no error
    // but simply 0.
    EXPECT_EQ(CopyStartUpFolder(source, target), 0);
    EXPECT_EQ(CopyStartUpFolder(dir / "missing", target), 0);
}

TEST(StartUpFolder, SkipsWhatCannotBeCopiedAndReportsIt) {
    test::TempDir dir;
    const auto source = dir / "StartUp";
    WriteTextFile(source / "ok.txt", "y");
    // A symlink to a file that does not exist cannot be copied; it is skipped and reported through
    // the callback, while ok.txt still goes across.
    fs::create_symlink(dir / "nowhere.txt", source / "dangling.txt");
    std::vector<std::string> problems;
    EXPECT_EQ(CopyStartUpFolder(source, dir / "t", [&](const std::string& p) { problems.push_back(p); }), 1);
    EXPECT_EQ(problems.size(), 1u);
    EXPECT_TRUE(fs::exists(dir / "t/ok.txt"));
}

TEST(LocalConfiguration, FirstStartWritesTheExactBytes) {
    test::TempDir dir;
    // With no file in the folder, the defaults are used and written: "P" as the environment and
    // the given printer name.
    const LocalConfiguration config = LoadLocalConfiguration(dir.path(), "Impressora Térmica");
    EXPECT_TRUE(config.created);
    EXPECT_EQ(config.ambiente, "P");
    EXPECT_EQ(config.impressora, "Impressora Térmica");
    EXPECT_EQ(ReadBinaryFile(dir / "Configuration.json"),
              R"({"ambiente":"P","ambiente_tipos":"[\"S = Sandbox\" ou \"P = Producao\"]",)"
              R"("impressora":"Impressora T\u00E9rmica"})");
}

TEST(LocalConfiguration, ExistingFileIsReadAndLeftUntouched) {
    test::TempDir dir;
    const std::string text =
        R"({"impressora":"HP","ambiente":"Sandbox","endpoints":{"api_sandbox":"http://127.0.0.1:1/"}})";
    WriteTextFile(dir / "Configuration.json", text);
    const LocalConfiguration config = LoadLocalConfiguration(dir.path(), "Default");
    EXPECT_FALSE(config.created);
    // An existing value such as "Sandbox" is returned as written, not normalised to "S".
    EXPECT_EQ(config.ambiente, "Sandbox");
    EXPECT_EQ(config.impressora, "HP");
    EXPECT_TRUE(config.problem.empty());
    EXPECT_FALSE(config.unreadable);
    EXPECT_EQ(ReadTextFile(dir / "Configuration.json"), text);
    const Endpoints endpoints =
        WithOverrides(DefaultEndpoints(), config.document ? &*config.document : nullptr);
    // The override's trailing slash is dropped, and endpoints the file does not name keep the
    // build's defaults.
    EXPECT_EQ(endpoints.apiSandbox, "http://127.0.0.1:1");
    EXPECT_EQ(endpoints.apiProducao, DefaultEndpoints().apiProducao);
}

// The addresses that carry the password, tokens and update records never go out in clear text,
// except to this machine; a refused address leaves the build's one in use and says why.
TEST(LocalConfiguration, ClearTextPlatformAddressesAreRefused) {
    struct Case {
        const char* key;
        const char* address;
        // Whether the address replaces the build's default; when false, the refusal text must name
        // it.
        bool taken;
    };
    const Case cases[] = {
        {"api_producao", "https://api.example.com", true},
        {"api_sandbox", "http://127.0.0.1:8080", true},
        {"config_db", "http://localhost:9", true},
        {"api_sandbox", "http://[::1]:9", true},
        {"api_producao", "http://api.example.com", false},
        {"api_sandbox", "http://10.0.0.5:8080", false},
        {"config_db", "http://config.example.com", false},
        {"config_db", "HTTP://127.0.0.1.example.com", false},
        {"api_sandbox", "http://127.0.0.1@example.com", false},
        {"config_db", "ftp://config.example.com", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + c.address);
        json::Value endpoints = json::Value::Object();
        endpoints.add(c.key, c.address);
        json::Value config = json::Value::Object();
        config.add("endpoints", endpoints);
        std::string refused;
        const Endpoints result = WithOverrides(DefaultEndpoints(), &config, &refused);
        const Endpoints defaults = DefaultEndpoints();
        // Picks the result member that the case's key overrides, so one loop covers all three
        // endpoints.
        const std::string& taken = std::string(c.key) == "api_producao"  ? result.apiProducao
                                   : std::string(c.key) == "api_sandbox" ? result.apiSandbox
                                                                         : result.configDb;
        const std::string& fallback = std::string(c.key) == "api_producao"  ? defaults.apiProducao
                                      : std::string(c.key) == "api_sandbox" ? defaults.apiSandbox
                                                                            : defaults.configDb;
        EXPECT_EQ(taken, c.taken ? std::string(c.address) : fallback);
        EXPECT_EQ(refused.empty(), c.taken) << refused;
        if (!c.taken) {
            EXPECT_NE(refused.find(c.address), std::string::npos) << refused;
        }
    }
}

TEST(LocalConfiguration, UnreadableFileIsNeverOverwritten) {
    test::TempDir dir;
    // Text that is not JSON, a JSON array instead of an object, and an empty file are each treated
    // as unreadable.
    for (const char* text : {"not json", "[1,2]", ""}) {
        WriteTextFile(dir / "Configuration.json", text);
        const LocalConfiguration config = LoadLocalConfiguration(dir.path(), "Default");
        EXPECT_FALSE(config.problem.empty()) << text;
        EXPECT_TRUE(config.unreadable) << text;
        EXPECT_NE(config.problem.find((dir / "Configuration.json").string()), std::string::npos)
            << "says which file";
        // Defaults still apply in memory, but the file keeps its bytes, since it is never
        // rewritten.
        EXPECT_EQ(config.ambiente, "P");
        EXPECT_EQ(config.impressora, "Default");
        EXPECT_EQ(ReadTextFile(dir / "Configuration.json"), text);
    }
}

TEST(LocalConfiguration, EnvironmentChoice) {
    const std::pair<const char*, bool> cases[] = {
        {"s", true}, {"S", true}, {"Sandbox", true}, {"P", false}, {"X", false}, {"", false}, {" S", false},
    };
    for (const auto& [text, sandbox] : cases) {
        EXPECT_EQ(IsSandboxEnvironment(text), sandbox) << text;
    }
    test::TempDir dir;
    WriteTextFile(dir / "Configuration.json", R"({"impressora":"x"})");
    // A file without "ambiente" falls back to a non-sandbox environment even though the file
    // exists.
    EXPECT_FALSE(IsSandboxEnvironment(LoadLocalConfiguration(dir.path(), "").ambiente));
}

TEST(LocalConfiguration, SavingThePrinterKeepsOtherMembers) {
    test::TempDir dir;
    // Saving needs an existing file: with none, it fails and creates nothing.
    EXPECT_FALSE(SavePrinterChoice(dir.path(), "X"));
    EXPECT_FALSE(fs::exists(dir / "Configuration.json"));
    WriteTextFile(dir / "Configuration.json",
                  R"({"ambiente":"S","impressora":"Old","endpoints":{"site":"x"}})");
    EXPECT_TRUE(SavePrinterChoice(dir.path(), "Épson"));
    // Only "impressora" changes; the other members, including unknown ones, stay in their order.
    EXPECT_EQ(ReadTextFile(dir / "Configuration.json"),
              R"({"ambiente":"S","impressora":"\u00C9pson","endpoints":{"site":"x"}})");
    WriteTextFile(dir / "Configuration.json", "broken");
    // A broken file is not replaced, so the save fails and the text remains "broken".
    EXPECT_FALSE(SavePrinterChoice(dir.path(), "X"));
    EXPECT_EQ(ReadTextFile(dir / "Configuration.json"), "broken");
}

TEST(Printers, FirstExactTitleWins) {
    const std::vector<std::string> titles{"HP", "Epson", "HP"};
    // The first exact, case-sensitive match wins, so the duplicate "HP" at index 2 is never
    // returned; no match gives -1.
    EXPECT_EQ(FindPrinterByTitle(titles, "HP"), 0);
    EXPECT_EQ(FindPrinterByTitle(titles, "Epson"), 1);
    EXPECT_EQ(FindPrinterByTitle(titles, "hp"), -1);
    EXPECT_EQ(FindPrinterByTitle({}, ""), -1);
}

}  // namespace
}  // namespace quenbal
