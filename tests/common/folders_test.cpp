// Where the program keeps its files: beside the executable when run from a folder of its own, in
// the user's XDG folders when installed, and wherever QUENBAL_PROGRAM_DIR says when it is set.
#include "common/folders.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "common/startup.h"
#include "tests/support/temp_dir.h"

namespace quenbal {
namespace {

namespace fs = std::filesystem;

// One set of facts and the four results ChooseProgramFolders should give for it.
struct FoldersCase {
    const char* name;
    ProgramFolderFacts facts;
    const char* configuration;
    const char* data;
    const char* startUp;
    bool installed;
};

// Facts with a fixed executable folder and home. An empty config, data or override string acts as
// an unset variable, as the rows below show.
ProgramFolderFacts Facts(bool writable, bool layout, std::string config = "", std::string data = "",
                         std::string overridden = "") {
    ProgramFolderFacts facts;
    facts.overridden = overridden;
    facts.executableFolder = "/opt/q/bin";
    facts.executableFolderWritable = writable;
    facts.installedLayout = layout;
    facts.xdgConfigHome = config;
    facts.xdgDataHome = data;
    facts.home = "/home/ana";
    return facts;
}

TEST(ProgramFolders, ChosenFromTheFacts) {
    // An installed program puts configuration and data under the XDG folders, or else under
    // home/.config and home/.local/share, each with quenbal appended, and reads StartUp from
    // share/quenbal beside bin. A build tree or the override puts all three in one folder and
    // counts as not installed.
    const FoldersCase cases[] = {
        {"a build tree keeps everything beside the executable", Facts(true, false), "/opt/q/bin",
         "/opt/q/bin", "/opt/q/bin/StartUp", false},
        {"a folder the user cannot write is an installed program", Facts(false, false),
         "/home/ana/.config/quenbal", "/home/ana/.local/share/quenbal", "/opt/q/share/quenbal/StartUp", true},
        {"the package's data beside it is an installed program even for root", Facts(true, true),
         "/home/ana/.config/quenbal", "/home/ana/.local/share/quenbal", "/opt/q/share/quenbal/StartUp", true},
        {"XDG folders are followed", Facts(false, true, "/x/cfg", "/x/data"), "/x/cfg/quenbal",
         "/x/data/quenbal", "/opt/q/share/quenbal/StartUp", true},
        {"relative XDG folders are ignored", Facts(false, true, "cfg", "./data"), "/home/ana/.config/quenbal",
         "/home/ana/.local/share/quenbal", "/opt/q/share/quenbal/StartUp", true},
        {"QUENBAL_PROGRAM_DIR overrides an installed program",
         Facts(false, true, "/x/cfg", "/x/data", "/t/p"), "/t/p", "/t/p", "/t/p/StartUp", false},
        {"QUENBAL_PROGRAM_DIR overrides a build tree", Facts(true, false, "", "", "/t/p"), "/t/p", "/t/p",
         "/t/p/StartUp", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ProgramFolders folders = ChooseProgramFolders(c.facts);
        EXPECT_EQ(folders.configuration, fs::path(c.configuration));
        EXPECT_EQ(folders.data, fs::path(c.data));
        EXPECT_EQ(folders.startUp, fs::path(c.startUp));
        EXPECT_EQ(folders.installed, c.installed);
    }
}

// Masked with perms::all so that setuid, setgid and sticky bits cannot spoil comparisons with
// owner_all and the like.
fs::perms Permissions(const fs::path& folder) {
    return fs::status(folder).permissions() & fs::perms::all;
}

// An installed tree on disk (<prefix>/bin beside <prefix>/share/quenbal/StartUp) and a user whose
// XDG folders do not exist yet.
class InstalledTree : public ::testing::Test {
  protected:
    // Only the package side exists on disk: bin is left empty, and the start-up tree holds a
    // single picture.
    void SetUp() override {
        fs::create_directories(bin());
        fs::create_directories(prefix() / "share/quenbal/StartUp/quenbal/images/SVG");
        std::ofstream(prefix() / "share/quenbal/StartUp/quenbal/images/SVG/ico.svg") << "<svg/>";
    }
    fs::path prefix() const { return dir_ / "usr"; }
    fs::path bin() const { return prefix() / "bin"; }
    fs::path home() const { return dir_ / "home"; }

    // Declared before the ScopedEnv members because home() and the data path are built from it
    // while those members are initialized. Members are destroyed in reverse order, so the
    // variables are restored before the folder is removed.
    test::TempDir dir_;
    // An empty override counts as unset, so the program is judged by its layout.
    test::ScopedEnv program_{"QUENBAL_PROGRAM_DIR", ""};
    test::ScopedEnv home_{"HOME", home().string()};
    // An empty XDG_CONFIG_HOME sends configuration to HOME/.config, while XDG_DATA_HOME points to
    // a folder that does not exist yet.
    test::ScopedEnv config_{"XDG_CONFIG_HOME", ""};
    test::ScopedEnv data_{"XDG_DATA_HOME", (dir_ / "xdg/data").string()};
};

TEST_F(InstalledTree, FirstStartCreatesTheUserFoldersOwnerOnly) {
    // Both the missing parents and the quenbal folders must be created with owner-only rights
    // (0700).
    const ProgramFolders folders = ProgramFoldersFor(bin());
    ASSERT_TRUE(folders.installed);
    EXPECT_EQ(folders.configuration, home() / ".config/quenbal");
    EXPECT_EQ(folders.data, dir_ / "xdg/data/quenbal");
    for (const fs::path& folder :
         {home() / ".config", folders.configuration, dir_ / "xdg/data", folders.data}) {
        SCOPED_TRACE(folder.string());
        ASSERT_TRUE(fs::is_directory(folder));
        EXPECT_EQ(Permissions(folder), fs::perms::owner_all);
    }
    EXPECT_TRUE(fs::is_empty(bin()));  // nothing is written beside the executable
}

TEST_F(InstalledTree, AnExistingUserFolderKeepsItsRights) {
    // The folder exists beforehand with group read and execute, and ProgramFoldersFor must leave
    // those rights alone rather than narrow them to owner-only.
    fs::create_directories(home() / ".config/quenbal");
    fs::permissions(home() / ".config/quenbal",
                    fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    ProgramFoldersFor(bin());
    EXPECT_EQ(Permissions(home() / ".config/quenbal"),
              fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
}

// The shipped start-up pictures land in the installed program's picture cache: the folder copy goes
// to the user's data folder, and the package lays the pictures out under quenbal/images/SVG there.
TEST_F(InstalledTree, TheStartUpCopyFillsTheDataFolder) {
    const ProgramFolders folders = ProgramFoldersFor(bin());
    // ProgramFoldersFor runs first, as it does at start-up; for this one-picture tree the copy is
    // expected to report 1.
    EXPECT_EQ(CopyStartUpFolder(folders.startUp, RoamingAppDataFolder()), 1);
    EXPECT_TRUE(fs::exists(folders.data / "images/SVG/ico.svg"));
}

TEST_F(InstalledTree, TheOverrideCreatesNothingElsewhere) {
    // This local ScopedEnv sets the override on top of the fixture's blank one and restores it
    // when the scope ends.
    test::ScopedEnv program("QUENBAL_PROGRAM_DIR", (dir_ / "p").string());
    const ProgramFolders folders = ProgramFoldersFor(bin());
    EXPECT_FALSE(folders.installed);
    EXPECT_EQ(folders.data, dir_ / "p");
    // Neither HOME nor the XDG data folder may be created, since the override replaces the user
    // folders entirely.
    EXPECT_FALSE(fs::exists(home()));
    EXPECT_FALSE(fs::exists(dir_ / "xdg"));
}

TEST(ProgramFolders, TheTestsRunFromTheBuildTreeBesideTheirExecutable) {
    test::ScopedEnv program("QUENBAL_PROGRAM_DIR", "");
    const ProgramFolders folders = CurrentProgramFolders();
    EXPECT_FALSE(folders.installed);
    // /proc/self/exe names the running test binary, so under the build-tree rule the data folder
    // sits beside it. This ties the test to Linux.
    EXPECT_EQ(folders.data, fs::read_symlink("/proc/self/exe").parent_path());
    EXPECT_EQ(folders.configuration, folders.data);
    // The single-folder accessors must agree with CurrentProgramFolders.
    EXPECT_EQ(ProgramFolder(), folders.data);
    EXPECT_EQ(ConfigurationFolder(), folders.data);
}

}  // namespace
}  // namespace quenbal
