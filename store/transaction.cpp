#include "store/transaction.h"

#include <SQLiteCpp/Database.h>
#include <sqlite3.h>

#include <string>

#include "store/connection.h"

namespace quenbal::store {

struct TTransacao::Impl {
    // Keeps the handle alive even when the connection is closed meanwhile.
    std::shared_ptr<SQLite::Database> handle;
    sqlite3* db = nullptr;
    sqlite3_mutex* mutex = nullptr;
    bool locked = false;
    bool committed = false;

    // Runs one statement of the transaction's own; the lock is held, so the error text read after
    // a failure is the one this call left.
    int run(const char* sql) const { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }

    void lock() {
        if (mutex) {
            sqlite3_mutex_enter(mutex);
        }
        locked = true;
    }
    void unlock() {
        if (locked && mutex) {
            sqlite3_mutex_leave(mutex);
        }
        locked = false;
    }
};

TTransacao::TTransacao(TConnection& connection) : impl_(std::make_unique<Impl>()) {
    impl_->handle = connection.Handle();
    impl_->db = impl_->handle->getHandle();
    impl_->mutex = sqlite3_db_mutex(impl_->db);
    impl_->lock();
    const int rc = impl_->run("begin immediate");
    if (rc != SQLITE_OK) {
        DatabaseError error(sqlite3_errmsg(impl_->db), rc);
        impl_->unlock();
        throw error;
    }
}

TTransacao::~TTransacao() {
    // A failed COMMIT may leave the transaction open (a deferred constraint, a busy database), or
    // SQLite may already have rolled it back on its own; only an open one is rolled back here.
    if (!impl_->committed && impl_->locked && !sqlite3_get_autocommit(impl_->db)) {
        impl_->run("rollback");
    }
    impl_->unlock();
}

void TTransacao::Commit() {
    if (impl_->committed) {
        throw DatabaseError("the transaction is already committed");
    }
    const int rc = impl_->run("commit");
    if (rc != SQLITE_OK) {
        throw DatabaseError(sqlite3_errmsg(impl_->db), rc);
    }
    impl_->committed = true;
    // The rows are permanent: the other threads need not wait for this object to go.
    impl_->unlock();
}

}  // namespace quenbal::store
