#include "common/private_file.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <thread>

#include "common/folders.h"
#include "common/json.h"
#include "common/json_helpers.h"
#include "common/startup.h"
#include "tests/support/temp_dir.h"

namespace quenbal {
namespace {

namespace fs = std::filesystem;

fs::perms Mode(const fs::path& path) {
    return fs::symlink_status(path).permissions() & fs::perms::all;
}

std::vector<std::string> Names(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

TEST(PrivateFile, IsOwnerOnlyWholeAndNeverWrittenThroughALink) {
    test::TempDir dir;
    const fs::path file = dir / "nova" / "pasta" / "retorno.json";
    WritePrivateFile(file, "primeiro");
    EXPECT_EQ(ReadBinaryFile(file), "primeiro");
    EXPECT_EQ(Mode(file), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(Mode(dir / "nova"), fs::perms::owner_all);
    EXPECT_EQ(Mode(file.parent_path()), fs::perms::owner_all);

    // An older, wider file is replaced by an owner-only one.
    fs::permissions(file, static_cast<fs::perms>(0644));
    WritePrivateFile(file, "segundo");
    EXPECT_EQ(ReadBinaryFile(file), "segundo");
    EXPECT_EQ(Mode(file), fs::perms::owner_read | fs::perms::owner_write);

    // A link at the name is replaced, the file it pointed to is not touched.
    const fs::path victim = dir / "alheio";
    WriteBinaryFile(victim, "intocado");
    fs::remove(file);
    fs::create_symlink(victim, file);
    WritePrivateFile(file, "terceiro");
    EXPECT_FALSE(fs::is_symlink(file));
    EXPECT_EQ(ReadBinaryFile(victim), "intocado");
    EXPECT_EQ(Names(file.parent_path()), std::vector<std::string>{"retorno.json"}) << "no temporary left";

    // A folder that cannot be made is an error that names the file, not a crash.
    WriteBinaryFile(dir / "arquivo", "x");
    EXPECT_THROW(WritePrivateFile(dir / "arquivo" / "f", "x"), std::runtime_error);
}

TEST(PrivateFile, ADownloadTakesTheNameOnlyWhenGood) {
    test::TempDir dir;
    const fs::path file = dir / "comprovante.pdf";
    WriteBinaryFile(file, "antigo");
    const auto writer = [](const std::string& bytes, bool good) {
        return [bytes, good](const fs::path& partial) {
            // The writer creates its file by name, with the process's usual mode.
            WriteBinaryFile(partial, bytes);
            return good;
        };
    };
    EXPECT_FALSE(ReplacePrivateFile(file, writer("página de erro", false)));
    EXPECT_EQ(ReadBinaryFile(file), "antigo");
    EXPECT_TRUE(ReplacePrivateFile(file, writer("%PDF novo", true)));
    EXPECT_EQ(ReadBinaryFile(file), "%PDF novo");
    EXPECT_EQ(Mode(file), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"comprovante.pdf"});
}

TEST(PrivateFile, OwnedFoldersAreNarrowedOthersLeftAlone) {
    test::TempDir dir;
    test::ScopedEnv data("XDG_DATA_HOME", (dir / "dados").string());
    ProgramFolders folders;
    folders.installed = true;
    folders.configuration = dir / "config" / "quenbal";
    folders.data = dir / "dados" / "quenbal";
    for (const fs::path& folder : {folders.configuration, folders.data, SdkDataFolder(), dir / "outra"}) {
        fs::create_directories(folder);
        fs::permissions(folder, static_cast<fs::perms>(0755));
    }
    EXPECT_EQ(NarrowOwnedFolders(folders),
              (std::vector<fs::path>{SdkDataFolder(), folders.configuration, folders.data}));
    for (const fs::path& folder : {folders.configuration, folders.data, SdkDataFolder()}) {
        EXPECT_EQ(Mode(folder), fs::perms::owner_all) << folder;
    }
    EXPECT_EQ(Mode(dir / "outra"), static_cast<fs::perms>(0755));
    EXPECT_TRUE(NarrowOwnedFolders(folders).empty()) << "nothing left to narrow";

    // Beside the executable, the program's folder is not the program's alone.
    ProgramFolders beside;
    beside.configuration = beside.data = dir / "outra";
    EXPECT_TRUE(NarrowOwnedFolders(beside).empty());
    EXPECT_EQ(Mode(dir / "outra"), static_cast<fs::perms>(0755));
}

// Every rewrite of Configuration.json goes through WritePrivateFile (RewriteConfiguration): a reader
// never sees part of a file, and a process killed in the middle of a write leaves a file that
// still reads, with the members it had.
TEST(PrivateFile, AKilledConfigurationWriteLeavesTheOldFileReadable) {
    test::TempDir dir;
    const fs::path file = dir / "Configuration.json";
    // Long printer names make every write take a while, so reads and the kill land inside one.
    const auto text = [](char c) {
        return R"({"ambiente":"S","impressora":")" + std::string(4 * 1024 * 1024, c) +
               R"(","endpoints":{"site":"x"}})";
    };
    const std::string a = text('a');
    const std::string b = text('b');
    WritePrivateFile(file, a);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        for (int i = 0;; ++i) {
            WritePrivateFile(file, i % 2 ? a : b);
        }
    }
    int partial = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(400);
    while (std::chrono::steady_clock::now() < until) {
        const std::string seen = ReadBinaryFile(file);
        partial += seen == a || seen == b ? 0 : 1;
    }
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_EQ(partial, 0) << "reads that saw part of a file";
    const LocalConfiguration config = LoadLocalConfiguration(dir.path(), "Padrão");
    EXPECT_FALSE(config.unreadable) << config.problem;
    EXPECT_TRUE(IsSandboxEnvironment(config.ambiente));
    ASSERT_TRUE(config.document);
    EXPECT_EQ(JsonGetString(&*config.document, "endpoints.site"), "x");
}

TEST(PrivateFile, RewritingTheConfigurationKeepsWhatItDoesNotChange) {
    test::TempDir dir;
    EXPECT_FALSE(RewriteConfiguration(dir.path(), [](json::Value&) {}));
    WriteBinaryFile(dir / "Configuration.json", R"({"ambiente":"S","endpoints":{"site":"x"}})");
    fs::permissions(dir / "Configuration.json", static_cast<fs::perms>(0644));
    EXPECT_TRUE(
        RewriteConfiguration(dir.path(), [](json::Value& document) { document.add("impressora", "Épson"); }));
    EXPECT_EQ(ReadBinaryFile(dir / "Configuration.json"),
              R"({"ambiente":"S","endpoints":{"site":"x"},"impressora":"\u00C9pson"})");
    EXPECT_EQ(Mode(dir / "Configuration.json"), fs::perms::owner_read | fs::perms::owner_write);
}

}  // namespace
}  // namespace quenbal
