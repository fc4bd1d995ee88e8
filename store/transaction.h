// One transaction on the program's shared connection. The connection serves every thread, so the
// transaction holds the connection's own lock from its start to its end: no other thread's
// statement can slip into it, and the rows it writes appear all together or not at all.
//
// Statements of the thread that owns the transaction (TQuery, ExecuteStatement) run inside it;
// those of other threads wait until it ends. The lock belongs to the thread that took it: the
// transaction is committed and destroyed on the thread that began it. Transactions do not nest:
// beginning a second one on the same connection fails.
#pragma once

#include <memory>

namespace SQLite {
class Database;
}

namespace quenbal::store {

class TConnection;

class TTransacao {
  public:
    // Begins at once (BEGIN IMMEDIATE); throws DatabaseError when it cannot.
    explicit TTransacao(TConnection& connection);
    // Rolls back unless committed; never throws.
    ~TTransacao();
    TTransacao(const TTransacao&) = delete;
    TTransacao& operator=(const TTransacao&) = delete;

    // Makes the rows written since the start permanent and lets the other threads go on; throws
    // DatabaseError when it cannot (the lock is kept, and the destructor then rolls back).
    void Commit();

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace quenbal::store
