#include "store/connection.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Exception.h>

#include <system_error>
#include <utility>

#include "common/folders.h"

namespace quenbal::store {

namespace {

// Opens an existing database file for every thread of the program.
std::shared_ptr<SQLite::Database> Open(const std::filesystem::path& file) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) {
        // Creating an empty file here would hide the missing initial database for good: the next
        // start would find a file and never ask for it again.
        throw DatabaseError("unable to open database file: " + file.string() + " does not exist",
                            14 /* SQLITE_CANTOPEN */);
    }
    MakeOwnerOnly(file);
    try {
        return std::make_shared<SQLite::Database>(file, SQLite::OPEN_READWRITE | SQLite::OPEN_FULLMUTEX,
                                                  TConnection::kBusyTimeoutMs);
    } catch (const SQLite::Exception& e) {
        throw DatabaseError(e.what(), e.getErrorCode());
    }
}

}  // namespace

TConnection::TConnection(std::filesystem::path database) : database_(std::move(database)) {}

TConnection::~TConnection() = default;

void TConnection::SetDatabase(std::filesystem::path database) {
    std::shared_ptr<SQLite::Database> old;
    {
        std::lock_guard lock(mutex_);
        old = std::move(db_);
        database_ = std::move(database);
    }
    // Closed outside the lock, as in Close().
}

std::filesystem::path TConnection::Database() const {
    std::lock_guard lock(mutex_);
    return database_;
}

void TConnection::Close() {
    std::shared_ptr<SQLite::Database> old;
    {
        std::lock_guard lock(mutex_);
        old = std::move(db_);
    }
    // Released outside the lock: closing waits for nothing, and a statement still running on another
    // thread holds its own reference.
}

bool TConnection::Connected() const {
    std::lock_guard lock(mutex_);
    return db_ != nullptr;
}

void TConnection::ArmUpgradeLatch() {
    std::lock_guard lock(mutex_);
    if (latch_ == Latch::Idle) {
        latch_ = Latch::Armed;
    }
}

void TConnection::SetUpgradeWaitLimit(std::chrono::milliseconds limit) {
    std::lock_guard lock(mutex_);
    waitLimit_ = limit;
}

bool TConnection::UpgradeLatchReleased() const {
    std::lock_guard lock(mutex_);
    return latch_ == Latch::Released;
}

bool TConnection::mayProceedLocked() const {
    switch (latch_) {
        case Latch::Armed:
            return false;
        case Latch::Running:
            return upgrader_ == std::this_thread::get_id();
        default:
            return true;
    }
}

TConnection::UpgradeScope::UpgradeScope(TConnection& connection) : connection_(connection) {
    std::lock_guard lock(connection_.mutex_);
    if (connection_.latch_ == Latch::Idle || connection_.latch_ == Latch::Armed) {
        connection_.latch_ = Latch::Running;
        connection_.upgrader_ = std::this_thread::get_id();
        owner_ = true;
    }
}

TConnection::UpgradeScope::~UpgradeScope() {
    if (!owner_) {
        return;
    }
    {
        std::lock_guard lock(connection_.mutex_);
        if (connection_.latch_ == Latch::Running) {
            connection_.latch_ = Latch::Released;
        }
    }
    connection_.latchChanged_.notify_all();
}

std::shared_ptr<SQLite::Database> TConnection::Handle() {
    std::unique_lock lock(mutex_);
    if (!mayProceedLocked() &&
        !latchChanged_.wait_for(lock, waitLimit_, [this] { return mayProceedLocked(); })) {
        // The upgrade hangs (or was announced and never started): stop making everyone wait for it.
        latch_ = Latch::Released;
        latchChanged_.notify_all();
    }
    while (!db_) {
        const std::filesystem::path file = database_;
        if (file.empty()) {
            throw DatabaseError("no database file is set");
        }
        // SQLite is never entered under this lock: a transaction holds SQLite's own lock of its
        // handle while its statements ask for the handle here, so taking them the other way round
        // (opening takes the new handle's lock) could deadlock.
        lock.unlock();
        std::shared_ptr<SQLite::Database> opened = Open(file);
        lock.lock();
        if (!db_ && database_ == file) {
            db_ = std::move(opened);
        } else {
            // Another thread opened it first, or the file was changed meanwhile: this one goes,
            // outside the lock too.
            lock.unlock();
            opened.reset();
            lock.lock();
        }
    }
    return db_;
}

}  // namespace quenbal::store
