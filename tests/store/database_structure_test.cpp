// The schema engine against real files, with the configuration database served from memory.
#include "store/database_structure.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "common/base64.h"
#include "common/clock.h"
#include "common/device.h"
#include "common/log.h"
#include "store/connection.h"
#include "store/query.h"
#include "tests/store/store_fixtures.h"
#include "tests/support/temp_dir.h"

namespace quenbal::store {
namespace {

using test::Column;
using test::FakeFirebase;
using test::RunSql;

// Each test gets a fresh temporary program directory, a fixed clock, a fake server and its own
// connection, and builds a TDatabaseStructure on them, so no test sees files or requests left by
// another.
class DatabaseStructureTest : public ::testing::Test {
  protected:
    // env is built from dir, so dir must stay declared before env; while the fixture lives, the
    // program directory points into the temporary directory, which is where DatabasePath is
    // expected to resolve.
    DatabaseStructureTest() : env("QUENBAL_PROGRAM_DIR", dir.path().string()) {}

    void SetUp() override {
        // An upgrade stamps this time into the version table, which is why the expected rows read
        // "2024-01-31 14:05:09".
        Clock::setInstance(std::make_shared<FixedClock>(DateTime{2024, 1, 31, 14, 5, 9}));
    }
    // Puts the default clock back so the fixed time does not leak into later tests.
    void TearDown() override { Clock::setInstance(nullptr); }

    std::filesystem::path databaseFile() const { return dir / "database" / "database.s3db"; }
    // The database already in place, as a later start finds it.
    void installDatabase(long long version, std::vector<std::string> extra = {}) {
        // The parent directory has to exist before the version database can be created in it.
        std::filesystem::create_directories(databaseFile().parent_path());
        test::MakeVersionDatabase(databaseFile(), version);
        // The extra statements run after the version row is written, for example a registro table
        // for the upgrade statements to fill.
        RunSql(databaseFile(), extra);
    }
    // The initial record and the upgrade description are served at per-platform paths; tests
    // publish or fail exactly these paths on the fake server.
    std::string initialPath() const { return "/database_inicialize/" + PlatformName() + ".json"; }
    std::string upgradePath() const { return "/database_version/" + PlatformName() + ".json"; }
    // Each row reads "version|date"; a row that was never updated has an empty date, as in "0|".
    std::vector<std::string> version() const {
        return Column(databaseFile(), "select tve_database_version || '|' || tve_data from tbl_versao");
    }

    quenbal::test::TempDir dir;
    quenbal::test::ScopedEnv env;
    FakeFirebase firebase;
    TConnection connection;
};

TEST_F(DatabaseStructureTest, PathIsBesideTheProgram) {
    EXPECT_EQ(TDatabaseStructure::DatabasePath(), databaseFile());
}

TEST_F(DatabaseStructureTest, FirstConnectWritesTheInitialDatabaseByteForByte) {
    quenbal::test::TempDir source;
    test::MakeVersionDatabase(source / "seed.s3db", 5);
    const std::string bytes = test::ReadBytes(source / "seed.s3db");
    // The fake serves the seed file as a JSON string of base64, and the file written must match
    // its bytes exactly.
    firebase.publish(initialPath(), "\"" + EncodeBase64Bytes(bytes) + "\"");

    TDatabaseStructure structure(connection, &firebase, 5);
    structure.Connect();

    EXPECT_EQ(test::ReadBytes(databaseFile()), bytes);
    EXPECT_EQ(connection.Database(), databaseFile());
    // Connect leaves the connection closed but pointed at the database file.
    EXPECT_FALSE(connection.Connected());  // closed at the end; later queries reopen it
    struct stat info {};
    ASSERT_EQ(::stat(databaseFile().c_str(), &info), 0);
    // Only the owner may read and write the file, and only the owner may use its directory.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(databaseFile().parent_path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    // No temporary ".partial" file is left beside the database.
    EXPECT_FALSE(std::filesystem::exists(databaseFile().string() + ".partial"));
    // Versions equal: the upgrade description is not even asked for.
    EXPECT_EQ(firebase.requests(), std::vector<std::string>{initialPath()});

    // A later start finds the file and asks for nothing; rights widened meanwhile are narrowed.
    ::chmod(databaseFile().c_str(), 0644);
    ::chmod(databaseFile().parent_path().c_str(), 0755);
    // A second structure, built and connected in one statement; the request count staying at 1
    // shows the existing file needed no download.
    TDatabaseStructure(connection, &firebase, 5).Connect();
    EXPECT_EQ(firebase.requests().size(), 1u);
    ASSERT_EQ(::stat(databaseFile().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(databaseFile().parent_path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(DatabaseStructureTest, UnusableInitialRecordWritesNoFile) {
    // The bodies cover null, empty, an empty string, an unterminated string, an object and a
    // string that is not base64.
    for (const std::string body : {"null", "", "\"\"", "\"", "{\"a\":1}", "\"!!not base64!!\""}) {
        SCOPED_TRACE(body);
        FakeFirebase server;
        server.publish(initialPath(), body);
        TConnection con;
        TDatabaseStructure structure(con, &server, 5);
        // The connection points at the missing file and the version query fails on it.
        EXPECT_THROW(structure.Connect(), DatabaseError);
        // None of these bodies leaves even part of a file behind.
        EXPECT_FALSE(std::filesystem::exists(databaseFile()));
        EXPECT_EQ(con.Database(), databaseFile());
    }
}

TEST_F(DatabaseStructureTest, NetworkFailuresReachTheCaller) {
    // The fake raises TransportError for a failed path; with no database file yet, the first
    // request is for the initial record.
    firebase.fail(initialPath());
    EXPECT_THROW(TDatabaseStructure(connection, &firebase, 5).Connect(), talvenor::api::TransportError);

    // With a file at version 1 and a program at 5, the upgrade description is requested instead,
    // and its failure propagates too.
    installDatabase(1);
    firebase.fail(upgradePath());
    EXPECT_THROW(TDatabaseStructure(connection, &firebase, 5).Connect(), talvenor::api::TransportError);
    EXPECT_FALSE(connection.Connected());
}

// Going from 0 to 211, the statements of both members run in order; the empty statement in 211
// adds no row and does not stop the upgrade.
TEST_F(DatabaseStructureTest, UpgradeRerunsEveryStatementAndStoresTheLastVersion) {
    installDatabase(0, {"create table registro (texto varchar(10))"});
    firebase.publish(upgradePath(), test::Description({{"210", {"insert into registro values ('A')"}},
                                                       {"211", {"insert into registro values ('B')", ""}}}));

    TDatabaseStructure structure(connection, &firebase, 211);
    structure.Connect();
    EXPECT_EQ(Column(databaseFile(), "select texto from registro"), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(version(), std::vector<std::string>{"211|2024-01-31 14:05:09"});

    // Same version again: nothing runs.
    structure.Connect();
    // The stored 211 equals the program's 211, so no statement runs and the count stays at 2.
    EXPECT_EQ(Column(databaseFile(), "select count(*) from registro"), std::vector<std::string>{"2"});

    // A newer program reruns everything and still stores the description's last version.
    Clock::setInstance(std::make_shared<FixedClock>(DateTime{2024, 2, 1, 8, 0, 0}));
    // With the program at 212, above the stored 211, every member runs again, not only newer ones,
    // giving A, B, A, B; 211 is stored again because it is the description's last member, now
    // dated with the new clock.
    structure.SetVersionNumber(212);
    structure.Connect();
    EXPECT_EQ(Column(databaseFile(), "select texto from registro"),
              (std::vector<std::string>{"A", "B", "A", "B"}));
    EXPECT_EQ(version(), std::vector<std::string>{"211|2024-02-01 08:00:00"});
    EXPECT_FALSE(connection.Connected());
}

// The stored version comes from the key of the last member: "final", "0" or an empty key leaves
// the row at "0|", while "300" is stored even though the program is at 500.
TEST_F(DatabaseStructureTest, LastMemberDecidesTheStoredVersion) {
    struct Case {
        std::string last;
        std::string stored;
    };
    const std::vector<Case> cases = {
        {"final", "0|"},  // not a number: everything runs, the version stays
        {"0", "0|"},
        {"", "0|"},
        {"300", "300|2024-01-31 14:05:09"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.last);
        // Each case starts from a fresh database file at version 0.
        std::filesystem::remove_all(dir / "database");
        installDatabase(0, {"create table registro (texto varchar(10))"});
        FakeFirebase server;
        server.publish(upgradePath(), test::Description({{"100", {"insert into registro values ('A')"}},
                                                         {c.last, {"insert into registro values ('B')"}}}));
        TDatabaseStructure(connection, &server, 500).Connect();
        EXPECT_EQ(Column(databaseFile(), "select texto from registro"), (std::vector<std::string>{"A", "B"}));
        EXPECT_EQ(version(), std::vector<std::string>{c.stored});
    }
}

// Failing statements are skipped and later ones still run, so only "fim" reaches the table, and
// the version is still stored.
TEST_F(DatabaseStructureTest, FailingStatementsAreSkipped) {
    installDatabase(0, {"create table registro (texto varchar(10))"});
    firebase.publish(
        upgradePath(),
        test::Description({{"7",
                            {"create table registro (texto varchar(10))", "not sql at all",
                             // two statements in one text are refused, not half run
                             "insert into registro values ('um'); insert into registro values ('dois')",
                             "insert into registro values ('fim')"}}}));
    std::vector<std::string> warnings;
    log::SetSinkForTesting([&](log::Level, const std::string& line) { warnings.push_back(line); },
                           log::Level::Warning);
    TDatabaseStructure(connection, &firebase, 7).Connect();
    // The sink is cleared before the checks, so a failed expectation cannot leave it capturing.
    log::SetSinkForTesting(nullptr);
    EXPECT_EQ(Column(databaseFile(), "select texto from registro"), std::vector<std::string>{"fim"});
    EXPECT_EQ(version(), std::vector<std::string>{"7|2024-01-31 14:05:09"});
    // The table that exists already is the expected failure of a rerun; the other two are said.
    ASSERT_EQ(warnings.size(), 2u);
    for (const std::string& line : warnings) {
        EXPECT_TRUE(line.starts_with("quenbal: warning: schema upgrade 7: statement failed: ")) << line;
    }
}

TEST_F(DatabaseStructureTest, DescriptionThatIsNotAnObjectChangesNothing) {
    // A body that is null, empty, a JSON array or malformed runs nothing and leaves the version
    // row at "0|".
    for (const std::string body : {"null", "", "[\"create table x (a integer)\"]", "{broken"}) {
        SCOPED_TRACE(body);
        std::filesystem::remove_all(dir / "database");
        installDatabase(0);
        FakeFirebase server;
        server.publish(upgradePath(), body);
        TDatabaseStructure(connection, &server, 9).Connect();
        EXPECT_EQ(version(), std::vector<std::string>{"0|"});
    }
}

// A version table with no row counts as version 0, so the upgrade to 5 runs and creates registro,
// but the version update finds no row to change.
TEST_F(DatabaseStructureTest, EmptyVersionTableCountsAsZero) {
    std::filesystem::create_directories(databaseFile().parent_path());
    test::MakeVersionDatabase(databaseFile(), 0, /*withRow=*/false);
    firebase.publish(upgradePath(),
                     test::Description({{"5", {"create table registro (texto varchar(10))"}}}));
    TDatabaseStructure(connection, &firebase, 5).Connect();
    EXPECT_EQ(Column(databaseFile(), "select count(*) from registro"), std::vector<std::string>{"0"});
    EXPECT_TRUE(version().empty());  // the update found no row to change
}

// Without tbl_versao, reading the version throws before the upgrade description is requested, as
// the empty request list shows, and the connection ends closed.
TEST_F(DatabaseStructureTest, DatabaseWithoutVersionTableFails) {
    std::filesystem::create_directories(databaseFile().parent_path());
    RunSql(databaseFile(), {"create table outra (a integer)"});
    firebase.publish(upgradePath(),
                     test::Description({{"5", {"create table registro (texto varchar(10))"}}}));
    EXPECT_THROW(TDatabaseStructure(connection, &firebase, 5).Connect(), DatabaseError);
    EXPECT_EQ(firebase.requests(), std::vector<std::string>{});
    EXPECT_FALSE(connection.Connected());
}

}  // namespace
}  // namespace quenbal::store
