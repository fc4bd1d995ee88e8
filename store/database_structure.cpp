#include "store/database_structure.h"

#include <string>
#include <system_error>

#include "client/firebase.h"
#include "common/base64.h"
#include "common/clock.h"
#include "common/date_time.h"
#include "common/folders.h"
#include "common/formatting.h"
#include "common/json.h"
#include "common/log.h"
#include "common/text.h"
#include "store/connection.h"
#include "store/query.h"

namespace fs = std::filesystem;

namespace quenbal::store {

namespace {

// The published statements are written to run again harmlessly, so "already exists" and
// "duplicate column" are the expected failures of a second run; anything else is worth saying.
void ReportStatementFailure(const std::string& version, const std::string& error) {
    const bool expected = error.find("already exists") != std::string::npos ||
                          error.find("duplicate column") != std::string::npos;
    log::Write(expected ? log::Level::Debug : log::Level::Warning,
               "schema upgrade " + version + ": statement failed: " + error);
}

// Closes the connection however the upgrade ends; later queries open it again on their own.
class CloseOnExit {
  public:
    explicit CloseOnExit(TConnection& connection) : connection_(connection) {}
    ~CloseOnExit() { connection_.Close(); }
    CloseOnExit(const CloseOnExit&) = delete;
    CloseOnExit& operator=(const CloseOnExit&) = delete;

  private:
    TConnection& connection_;
};

// Writes the initial database, owner-only from the start. The bytes go to a side file first, so
// an interrupted write never leaves a partial database behind that a later start would take for a
// good one.
void WriteInitialDatabase(std::string_view base64, const fs::path& path) {
    if (IsBlank(base64)) {
        return;
    }
    const auto bytes = DecodeBase64Bytes(base64);
    if (!bytes) {
        return;  // not base64: no file, as with no record at all
    }
    fs::path partial = path;
    partial += ".partial";
    try {
        WriteOwnerOnlyFile(partial, *bytes);
        fs::rename(partial, path);
    } catch (...) {
        std::error_code ec;
        fs::remove(partial, ec);
        throw;
    }
}

// The folder holds nobody's files but ours; one left with wider rights by an older run is
// narrowed too.
void RestrictDatabaseFolder(const fs::path& folder) {
    std::error_code ec;
    if (fs::is_directory(folder, ec)) {
        fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, ec);
    }
}

}  // namespace

TDatabaseStructure::TDatabaseStructure(TConnection& connection, talvenor::TFirebase* firebase,
                                       std::int32_t versionNumber)
    : FCon(&connection), FFirebase(firebase), FVersionNumber(versionNumber) {}

TDatabaseStructure::~TDatabaseStructure() {
    FCon = nullptr;
    FFirebase = nullptr;
}

fs::path TDatabaseStructure::DatabasePath() {
    return ProgramFolder() / "database" / "database.s3db";
}

void TDatabaseStructure::Connect() {
    TConnection::UpgradeScope scope(*FCon);
    const fs::path path = DatabasePath();

    std::error_code ec;
    if (!fs::exists(path, ec) && FFirebase) {
        const auto response = FFirebase->get("/database_inicialize/" + PlatformName() + ".json");
        if (response) {
            const std::string& body = response->GetResponseData();
            if (!body.empty() && body.front() == '"') {
                // The JSON string's content as it stands: base64 has nothing to unescape.
                const std::string_view base64 =
                    body.size() >= 2 ? std::string_view(body).substr(1, body.size() - 2) : std::string_view();
                if (!base64.empty()) {
                    WriteInitialDatabase(base64, path);
                }
            }
        }
    }

    RestrictDatabaseFolder(path.parent_path());
    FCon->Close();
    FCon->SetDatabase(path);
    Upgrade();
}

void TDatabaseStructure::Upgrade() {
    CloseOnExit closeOnExit(*FCon);

    std::int64_t stored = 0;
    {
        const auto query = AbrirQuery(*FCon, "select tve_database_version from tbl_versao");
        const auto row = query->currentRow();
        if (!row.empty()) {
            stored = row.front().asInteger();
        }
    }
    if (stored >= FVersionNumber || !FFirebase) {
        return;
    }

    const auto response = FFirebase->get("/database_version/" + PlatformName() + ".json");
    if (!response || response->GetResponseData().empty()) {
        return;
    }
    const auto description = json::Parse(response->GetResponseData());
    if (!description || !description->isObject()) {
        return;
    }

    // Every statement runs each time: the published statements are written to be harmless when
    // they ran before, so a failure (a table that exists already) is expected and skipped.
    for (const auto& member : description->members()) {
        for (const auto& statement : member.value.items()) {
            if (!statement.isString() || statement.text().empty()) {
                continue;
            }
            try {
                ExecuteStatement(*FCon, statement.text());
            } catch (const std::exception& e) {
                ReportStatementFailure(member.name, e.what());
            }
        }
    }

    if (description->members().empty()) {
        return;
    }
    const auto reached = ParseInt32(Trim(description->members().back().name));
    if (reached && *reached != 0) {
        ExecuteStatement(
            *FCon, "update tbl_versao set tve_database_version = :versao, tve_data = :data",
            {{"versao", std::int64_t{*reached}}, {"data", FormatDateTimeIso(Clock::localNow())}});
    }
}

}  // namespace quenbal::store
