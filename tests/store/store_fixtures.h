// Shared pieces of the store tests: the session tables as the program reads them, a stand-in for
// the configuration database, and small helpers over real SQLite files.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "client/firebase.h"
#include "store/connection.h"

namespace quenbal::store::test {

struct ColumnDef {
    std::string name;
    std::string type;
};
struct TableDef {
    std::string name;
    std::vector<ColumnDef> columns;
};

// Every table the program reads or writes, with its columns in order ("filial" has none that the
// program knows of).
const std::vector<TableDef>& SessionTables();
// "create table" statements for those tables, the first column of each as primary key.
std::vector<std::string> CreateSessionTables();

// Runs statements on a file of its own connection (created when missing).
void RunSql(const std::filesystem::path& file, const std::vector<std::string>& statements);
// A database holding only tbl_versao, with one row (version, '') unless `withRow` is false.
void MakeVersionDatabase(const std::filesystem::path& file, long long version, bool withRow = true);
// A database with every session table and tbl_versao at `version`.
void MakeSessionDatabase(const std::filesystem::path& file, long long version = 0);
// One column of a select, every row, as text ("" for null).
std::vector<std::string> Column(const std::filesystem::path& file, const std::string& select);
std::string ReadBytes(const std::filesystem::path& file);
// An upgrade description: its members in order, each with its statements.
std::string Description(const std::vector<std::pair<std::string, std::vector<std::string>>>& members);

// Serves documents from memory and records every request. Unknown paths answer "null", as the
// configuration database does.
class FakeFirebase : public talvenor::TFirebase {
  public:
    FakeFirebase();
    talvenor::api::IResponsePtr get(const std::string& endpoint) override;

    void publish(const std::string& endpoint, std::string body, long status = 200);
    void fail(const std::string& endpoint);  // requests for it throw a transport error
    void failAll();
    std::vector<std::string> requests() const;
    // Called with each endpoint before it is answered (outside the fake's lock).
    void onGet(std::function<void(const std::string&)> hook);

  private:
    mutable std::mutex mutex_;
    std::map<std::string, std::pair<std::string, long>> documents_;
    std::set<std::string> failing_;
    bool failAll_ = false;
    std::vector<std::string> requests_;
    std::function<void(const std::string&)> hook_;
};

}  // namespace quenbal::store::test
