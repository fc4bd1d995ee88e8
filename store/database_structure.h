// The schema engine: makes sure the local database file exists, points the connection at it and
// brings its tables up to the program's version. The program ships no table definitions: the first
// copy of the file and every later change come from the configuration database.
#pragma once

#include <cstdint>
#include <filesystem>

#include "common/device.h"

namespace talvenor {
class TFirebase;
}

namespace quenbal::store {

class TConnection;

class TDatabaseStructure {
  public:
    // Neither is owned. Without a configuration-database client nothing is fetched. The version
    // number decides whether the upgrade runs; tests pass their own.
    TDatabaseStructure(TConnection& connection, talvenor::TFirebase* firebase,
                       std::int32_t versionNumber = AppVersionNumber());
    ~TDatabaseStructure();
    TDatabaseStructure(const TDatabaseStructure&) = delete;
    TDatabaseStructure& operator=(const TDatabaseStructure&) = delete;

    // Creates the file from the published initial database when there is none, points the
    // connection at it and runs the published upgrade when the stored version is lower than the
    // program's. Network failures and a database without its version table throw; a failing
    // upgrade statement is skipped. The connection is closed afterwards.
    void Connect();

    std::int32_t VersionNumber() const { return FVersionNumber; }
    void SetVersionNumber(std::int32_t value) { FVersionNumber = value; }

    // <program folder>/database/database.s3db
    static std::filesystem::path DatabasePath();

  private:
    void Upgrade();

    TConnection* FCon;
    talvenor::TFirebase* FFirebase;
    std::int32_t FVersionNumber;
};

}  // namespace quenbal::store
