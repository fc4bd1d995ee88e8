// The one SQLite connection of the program. It only remembers the file until something needs it,
// opens it then, and can be closed at any time: a statement still running on another thread keeps
// the handle it started with.
#pragma once

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

namespace SQLite {
class Database;
}

namespace quenbal::store {

// A failure of the database layer. The text is SQLite's own message (or says what is missing); it
// never carries the values bound to a statement.
class DatabaseError : public std::runtime_error {
  public:
    DatabaseError(const std::string& message, int code = -1) : std::runtime_error(message), code_(code) {}
    // SQLite's result code, or -1 when the error did not come from SQLite.
    int code() const { return code_; }

  private:
    int code_;
};

class TConnection {
  public:
    TConnection() = default;
    explicit TConnection(std::filesystem::path database);
    ~TConnection();
    TConnection(const TConnection&) = delete;
    TConnection& operator=(const TConnection&) = delete;

    // Closes the connection and points it at another file; nothing is opened here.
    void SetDatabase(std::filesystem::path database);
    std::filesystem::path Database() const;

    // Drops the open handle; the next use opens the file again.
    void Close();
    bool Connected() const;

    // The open handle, opening the file first when needed. The file must exist: a missing file is
    // an error, never an empty database created in its place. Opened serialised, so every thread of
    // the program may use the same handle. Waits first while a schema upgrade is announced or
    // running on another thread (see below).
    std::shared_ptr<SQLite::Database> Handle();

    // How long a statement waits for a lock held by another process before it fails.
    static constexpr int kBusyTimeoutMs = 5000;

    // One-shot upgrade latch. The schema upgrade runs on a background task while the first session
    // queries may already be asked for on another; they must see the upgraded tables. Once an
    // upgrade is announced (ArmUpgradeLatch, called before the task is started) or has begun
    // (UpgradeScope), every other thread's first use of the connection waits until that upgrade
    // has finished or failed. A connection whose upgrade is never announced nor begun never waits,
    // and no wait lasts longer than the upgrade wait limit; after that the latch gives up for good.
    void ArmUpgradeLatch();
    void SetUpgradeWaitLimit(std::chrono::milliseconds limit);
    bool UpgradeLatchReleased() const;

    // Marks the calling thread as the one upgrading, for the scope's life.
    class UpgradeScope {
      public:
        explicit UpgradeScope(TConnection& connection);
        ~UpgradeScope();
        UpgradeScope(const UpgradeScope&) = delete;
        UpgradeScope& operator=(const UpgradeScope&) = delete;

      private:
        TConnection& connection_;
        bool owner_ = false;
    };

  private:
    enum class Latch { Idle, Armed, Running, Released };
    bool mayProceedLocked() const;

    mutable std::mutex mutex_;
    std::condition_variable latchChanged_;
    std::filesystem::path database_;
    std::shared_ptr<SQLite::Database> db_;
    Latch latch_ = Latch::Idle;
    std::thread::id upgrader_;
    std::chrono::milliseconds waitLimit_{std::chrono::minutes(2)};
};

}  // namespace quenbal::store
