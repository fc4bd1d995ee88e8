// Transactions on the shared connection, over a real SQLite file.
#include "store/transaction.h"

#include <SQLiteCpp/Database.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <functional>
#include <future>
#include <stdexcept>
#include <string>
#include <vector>

#include "store/query.h"
#include "tests/store/store_fixtures.h"
#include "tests/support/temp_dir.h"

namespace quenbal::store {
namespace {

using test::Column;
using test::RunSql;
using Ids = std::vector<std::string>;

void FailHalfWay() {
    throw std::runtime_error("failed half way");
}

class TransactionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        RunSql(file, {"create table movimento (mov_idpk integer primary key, mov_descricao varchar(60))",
                      "insert into movimento values (1, 'antes')"});
        connection.SetDatabase(file);
    }

    // Writes one row the way the program does: an unopened query with bound parameters.
    void Insert(std::int64_t id) {
        auto query = AbrirQuery(connection, "");
        query->setSql("insert into movimento values (:id, :descricao)");
        query->setParam("id", id);
        query->setParam("descricao", "linha " + std::to_string(id));
        query->execute();
    }

    // The rows as the calling thread sees them on the shared connection.
    Ids IdsOnConnection() {
        TQuery query(connection);
        Ids ids;
        for (query.open("select mov_idpk from movimento order by mov_idpk"); !query.eof(); query.next()) {
            ids.push_back(query.field("mov_idpk").asString());
        }
        return ids;
    }

    // The rows in the file, read through a connection of its own.
    Ids IdsInFile() const { return Column(file, "select mov_idpk from movimento order by mov_idpk"); }

    // Whether a thread other than the caller can take the connection's lock right now; it gives the
    // lock back at once.
    bool LockFreeForOtherThreads() {
        sqlite3_mutex* mutex = sqlite3_db_mutex(connection.Handle()->getHandle());
        return std::async(std::launch::async,
                          [mutex] {
                              if (sqlite3_mutex_try(mutex) != SQLITE_OK) {
                                  return false;
                              }
                              sqlite3_mutex_leave(mutex);
                              return true;
                          })
            .get();
    }

    quenbal::test::TempDir dir;
    std::filesystem::path file = dir / "local.s3db";
    TConnection connection;
};

TEST_F(TransactionTest, CommittedRowsAreInTheFile) {
    TTransacao transacao(connection);
    Insert(2);
    Insert(3);
    ExecuteStatement(connection, "update movimento set mov_descricao = :d where mov_idpk = 1",
                     {{"d", "depois"}});
    EXPECT_FALSE(LockFreeForOtherThreads());
    transacao.Commit();

    // Committed: in the file for every reader, and the other threads go on before the object goes.
    EXPECT_EQ(IdsInFile(), (Ids{"1", "2", "3"}));
    EXPECT_EQ(Column(file, "select mov_descricao from movimento where mov_idpk = 1"), Ids{"depois"});
    EXPECT_TRUE(LockFreeForOtherThreads());
    EXPECT_THROW(transacao.Commit(), DatabaseError);
}

// However the transaction ends without its Commit, every row it wrote is gone, the rows from
// before stay, and the connection is free for the next one.
TEST_F(TransactionTest, RowsWithoutCommitAreAllGone) {
    struct Case {
        const char* name;
        std::function<void()> body;
    };
    const Case cases[] = {
        {"an exception in the middle",
         [this] {
             TTransacao transacao(connection);
             Insert(2);
             Insert(3);
             ExecuteStatement(connection, "delete from movimento where mov_idpk = 1");
             FailHalfWay();
             Insert(4);
             transacao.Commit();
         }},
        {"no Commit",
         [this] {
             TTransacao transacao(connection);
             Insert(2);
             Insert(3);
             ExecuteStatement(connection, "delete from movimento where mov_idpk = 1");
         }},
        {"a statement that fails after others succeeded",
         [this] {
             TTransacao transacao(connection);
             Insert(2);
             Insert(3);
             Insert(2);  // the key is taken
             transacao.Commit();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.body();
        } catch (const std::exception&) {
        }
        EXPECT_EQ(IdsInFile(), Ids{"1"});
        EXPECT_EQ(IdsOnConnection(), Ids{"1"});
        EXPECT_TRUE(LockFreeForOtherThreads());

        TTransacao next(connection);
        Insert(5);
        next.Commit();
        EXPECT_EQ(IdsInFile(), (Ids{"1", "5"}));
        ExecuteStatement(connection, "delete from movimento where mov_idpk = 5");
    }
}

// A statement of another thread waits for the transaction's end: it neither sees the transaction's
// rows nor goes down with them when the transaction is rolled back.
TEST_F(TransactionTest, AnotherThreadsStatementWaitsAndStaysOutOfIt) {
    std::promise<void> started;
    std::future<void> otherStarted = started.get_future();
    std::future<Ids> other;
    {
        TTransacao transacao(connection);
        Insert(2);
        other = std::async(std::launch::async, [this, &started] {
            started.set_value();
            ExecuteStatement(connection, "insert into movimento values (100, 'outra thread')");
            return IdsOnConnection();
        });
        otherStarted.wait();
        Insert(3);  // this thread still writes inside its transaction

        EXPECT_FALSE(LockFreeForOtherThreads());
        EXPECT_NE(other.wait_for(std::chrono::seconds(0)), std::future_status::ready);
        EXPECT_EQ(IdsOnConnection(), (Ids{"1", "2", "3"}));
        // Ends without Commit.
    }
    EXPECT_EQ(other.get(), (Ids{"1", "100"}));
    EXPECT_EQ(IdsInFile(), (Ids{"1", "100"}));
}

TEST_F(TransactionTest, FailingCommitThrowsAndTheRowsAreRolledBack) {
    RunSql(file, {"create table empresa (emp_idpk integer primary key)",
                  "create table conta (con_idpk integer primary key, con_empresa_idpk integer "
                  "references empresa (emp_idpk) deferrable initially deferred)",
                  "insert into empresa values (7)"});
    ExecuteStatement(connection, "pragma foreign_keys = on");
    {
        TTransacao transacao(connection);
        Insert(2);
        ExecuteStatement(connection, "insert into conta values (1, 7)");
        ExecuteStatement(connection, "insert into conta values (2, 99)");  // checked at COMMIT
        try {
            transacao.Commit();
            ADD_FAILURE() << "COMMIT with a dangling foreign key went through";
        } catch (const DatabaseError& e) {
            EXPECT_EQ(e.code() & 0xff, SQLITE_CONSTRAINT) << e.what();
        }
        // Still this transaction's until it goes.
        EXPECT_FALSE(LockFreeForOtherThreads());
    }
    EXPECT_TRUE(LockFreeForOtherThreads());
    EXPECT_EQ(IdsInFile(), Ids{"1"});
    EXPECT_TRUE(Column(file, "select con_idpk from conta").empty());

    TTransacao next(connection);
    ExecuteStatement(connection, "insert into conta values (3, 7)");
    next.Commit();
    EXPECT_EQ(Column(file, "select con_idpk from conta"), Ids{"3"});
}

TEST_F(TransactionTest, ASecondTransactionOnTheConnectionFailsAndLeavesTheFirstAlone) {
    TTransacao transacao(connection);
    Insert(2);
    EXPECT_THROW(TTransacao inner(connection), DatabaseError);
    Insert(3);
    EXPECT_FALSE(LockFreeForOtherThreads());
    transacao.Commit();
    EXPECT_TRUE(LockFreeForOtherThreads());
    EXPECT_EQ(IdsInFile(), (Ids{"1", "2", "3"}));
}

TEST_F(TransactionTest, MissingDatabaseFailsToBegin) {
    TConnection missing(dir / "none.s3db");
    EXPECT_THROW(TTransacao transacao(missing), DatabaseError);
    EXPECT_FALSE(std::filesystem::exists(dir / "none.s3db"));
}

}  // namespace
}  // namespace quenbal::store
