// Connection and queries over real SQLite files.
#include "store/query.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "tests/store/store_fixtures.h"
#include "tests/support/temp_dir.h"

namespace quenbal::store {
namespace {

using test::Column;
using test::RunSql;

class QueryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        RunSql(file,
               {"create table financeiro_conta (fco_idpk integer primary key, fco_empresa_idpk integer, "
                "fco_tipo varchar(1), fco_descricao varchar(60), conta_selecionada varchar(1))",
                "insert into financeiro_conta values (1, 7, 'C', 'Conta Caixa', 'S')",
                "insert into financeiro_conta values (2, 7, 'B', 'Banco', 'N')",
                "insert into financeiro_conta values (3, 8, null, 'Outra', 'S')"});
        connection.SetDatabase(file);
    }

    quenbal::test::TempDir dir;
    std::filesystem::path file = dir / "local.s3db";
    TConnection connection;
};

// Open positions the query on row 1 and copies every row, so recordCount is 3 at once. The loop
// below reads, then moves with next, and stops when eof turns true. After that, row 3 stays
// current, and it is the row with a null fco_tipo.
TEST_F(QueryTest, OpensOnTheFirstRowAndWalksTheCopiedRows) {
    TQuery query(connection);
    query.open("select * from financeiro_conta order by fco_idpk");
    ASSERT_TRUE(query.active());
    EXPECT_EQ(query.recordCount(), 3);
    EXPECT_EQ(query.fieldNames(), (std::vector<std::string>{"fco_idpk", "fco_empresa_idpk", "fco_tipo",
                                                            "fco_descricao", "conta_selecionada"}));

    std::vector<std::string> seen;
    for (; !query.eof(); query.next()) {
        // The upper-case name finds the same column as the lower-case one, so field lookup ignores
        // case.
        seen.push_back(query.field("fco_idpk").asString() + ":" + query.field("FCO_DESCRICAO").asString());
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"1:Conta Caixa", "2:Banco", "3:Outra"}));
    // Past the end the last row stays current, as the screens' loops expect.
    EXPECT_EQ(query.field("fco_idpk").asInteger(), 3);
    // Row 3 was inserted with a null fco_tipo. A null field reads as "" and 0 instead of throwing.
    EXPECT_TRUE(query.field("fco_tipo").isNull());
    EXPECT_EQ(query.field("fco_tipo").asString(), "");
    EXPECT_EQ(query.field("fco_tipo").asInteger(), 0);

    // first() rewinds to row 1, whose company id is 7, and clears eof.
    query.first();
    EXPECT_FALSE(query.eof());
    EXPECT_EQ(query.field("fco_empresa_idpk").asInteger(), 7);

    // Rows are copies: the file can change underneath without touching what was read.
    RunSql(file, {"delete from financeiro_conta"});
    // The delete went straight to the file, so the copied rows still count 3. refresh runs the
    // same SQL again, which leaves 0 rows. The query stays active, is at eof, and reads every
    // field as null.
    EXPECT_EQ(query.recordCount(), 3);
    query.refresh();
    EXPECT_TRUE(query.active());
    EXPECT_EQ(query.recordCount(), 0);
    EXPECT_TRUE(query.eof());
    EXPECT_TRUE(query.field("fco_descricao").isNull());
}

// A closed query and an open query with no rows both read fields as null or empty.
TEST_F(QueryTest, FieldsOfClosedAndEmptyQueries) {
    TQuery query(connection);
    EXPECT_FALSE(query.active());
    EXPECT_TRUE(query.eof());
    EXPECT_EQ(query.recordCount(), 0);
    EXPECT_EQ(query.field("anything").asString(), "");  // a closed query reads empty

    // No row has key 99, so the query is active and at eof from the start.
    query.open("select * from financeiro_conta where fco_idpk = 99");
    EXPECT_TRUE(query.active());
    EXPECT_TRUE(query.eof());
    EXPECT_TRUE(query.field("fco_idpk").isNull());
    // Column names are checked against the result's columns even when there is no row, so an
    // unknown name still throws.
    EXPECT_THROW(query.field("no_such_column"), DatabaseError);
}

// Each case pairs a TValue with its expected text, integer and null readings. For example, " 15 "
// keeps its blanks as text but reads as the integer 15. "abc" and "" read as 0, and 2.5 reads as
// "2.5" and 2.
TEST(TFieldTest, ReadsEachKindAsTextAndInteger) {
    struct Case {
        TValue value;
        std::string text;
        std::int64_t integer;
        // Only std::monostate counts as null; an empty string is not null.
        bool null;
    };
    const std::vector<Case> cases = {
        {std::monostate{}, "", 0, true},          {std::int64_t{42}, "42", 42, false},
        {std::int64_t{-7}, "-7", -7, false},      {std::string("123"), "123", 123, false},
        {std::string(" 15 "), " 15 ", 15, false}, {std::string("abc"), "abc", 0, false},
        {std::string(""), "", 0, false},          {2.5, "2.5", 2, false},
    };
    for (const auto& c : cases) {
        // The name "f" plays no part in the readings.
        const TField field("f", c.value);
        EXPECT_EQ(field.asString(), c.text);
        // The case's text is streamed into each failure message so the failing case can be told
        // apart.
        EXPECT_EQ(field.asInteger(), c.integer) << c.text;
        EXPECT_EQ(field.isNull(), c.null) << c.text;
    }
}

// setFilter keeps only the rows whose column equals the value. It counts only those rows and moves
// back to the first of them. clearFilter brings back every row and returns to row 1.
TEST_F(QueryTest, FilterOnOneTextColumn) {
    TQuery query(connection);
    query.open("select * from financeiro_conta order by fco_idpk");
    // The query is moved off row 1 first, which shows that setFilter resets the position instead
    // of keeping it.
    query.next();

    // Only rows 1 and 3 hold 'S', so 2 rows match and row 1 becomes current.
    query.setFilter("conta_selecionada", "S");
    EXPECT_TRUE(query.filtered());
    EXPECT_EQ(query.recordCount(), 2);
    EXPECT_EQ(query.field("fco_idpk").asInteger(), 1);  // back on the first matching row
    query.next();
    EXPECT_EQ(query.field("fco_idpk").asInteger(), 3);

    // No row has this description, so the filtered set is empty: the query is at eof and its
    // fields read null.
    query.setFilter("fco_descricao", "nada");
    EXPECT_TRUE(query.eof());
    EXPECT_TRUE(query.field("fco_idpk").isNull());
    // An unknown column is refused with the same error type that field() uses.
    EXPECT_THROW(query.setFilter("no_such_column", "S"), DatabaseError);

    // Clearing the filter from the empty, at-eof state puts the query back on row 1 with all 3
    // rows.
    query.clearFilter();
    EXPECT_FALSE(query.filtered());
    EXPECT_EQ(query.recordCount(), 3);
    EXPECT_EQ(query.field("fco_idpk").asInteger(), 1);
}

// A query that was never opened takes SQL and named parameters, then runs them with execute.
// execute returns the changed-row count and leaves the query inactive.
TEST_F(QueryTest, UnopenedQueryWritesWithNamedParameters) {
    TQuery query(connection);
    query.setSql(
        "replace into financeiro_conta(fco_idpk, fco_empresa_idpk, fco_tipo, fco_descricao, "
        "conta_selecionada)\n"
        "values(:fco_idpk, :fco_empresa_idpk, :fco_tipo, :fco_descricao, :conta_selecionada)");
    // Names may be given with or without the leading colon and in any case; the next line binds an
    // upper-case name that has the colon.
    query.setParam("fco_idpk", std::string("2"));  // identifiers arrive as text
    query.setParam(":FCO_EMPRESA_IDPK", std::string("7"));
    // std::monostate binds SQL null.
    query.setParam("fco_tipo", std::monostate{});
    // The apostrophe goes in as a bound value, not as SQL text, so it needs no quoting and reads
    // back exactly.
    query.setParam("fco_descricao", std::string("Banco d'Oeste"));
    query.setParam("conta_selecionada", std::string("S"));
    // Replacing the existing key 2 counts as 1 changed row here.
    EXPECT_EQ(query.execute(), 1);
    EXPECT_FALSE(query.active());

    EXPECT_EQ(Column(file, "select fco_descricao from financeiro_conta where fco_idpk = 2"),
              std::vector<std::string>{"Banco d'Oeste"});
    // Text bound into an integer column is stored as the integer (the key is replaced, not added).
    EXPECT_EQ(Column(file, "select typeof(fco_empresa_idpk) from financeiro_conta where fco_idpk = 2"),
              std::vector<std::string>{"integer"});
    // Still 3 rows, so key 2 was replaced rather than added again.
    EXPECT_EQ(Column(file, "select count(*) from financeiro_conta"), std::vector<std::string>{"3"});
}

// Error messages carry SQLite's own wording and the name of an unbound parameter, but never a
// bound value.
TEST_F(QueryTest, FailuresSayWhatSqliteSaysAndNeverTheValues) {
    TQuery query(connection);
    // Key 1 already exists, so this insert breaks the primary-key constraint.
    query.setSql("insert into financeiro_conta (fco_idpk, fco_descricao) values (:id, :descricao)");
    query.setParam("id", std::int64_t{1});
    query.setParam("descricao", std::string("segredo-123"));
    try {
        query.execute();
        FAIL() << "duplicate key accepted";
    } catch (const DatabaseError& e) {
        EXPECT_NE(std::string(e.what()).find("UNIQUE"), std::string::npos) << e.what();
        EXPECT_EQ(std::string(e.what()).find("segredo"), std::string::npos) << e.what();
    }

    // clearParams drops both bindings, and only :id is bound again. :descricao is left unbound, so
    // execute refuses and names it.
    query.clearParams();
    query.setParam("id", std::int64_t{9});
    try {
        query.execute();
        FAIL() << "missing parameter accepted";
    } catch (const DatabaseError& e) {
        EXPECT_NE(std::string(e.what()).find(":descricao"), std::string::npos) << e.what();
    }

    // A failed open leaves the query inactive.
    EXPECT_THROW(query.open("select * from no_such_table"), DatabaseError);
    EXPECT_FALSE(query.active());
    // This assertion only asks for a std::runtime_error.
    EXPECT_THROW(query.execute("this is not sql"), std::runtime_error);
}

// execute takes one statement only. Text holding two statements throws before either one runs, so
// the delete in front of the drop removes nothing.
TEST_F(QueryTest, OneStatementAtATime) {
    TQuery query(connection);
    EXPECT_THROW(query.execute("delete from financeiro_conta; drop table financeiro_conta"), DatabaseError);
    EXPECT_EQ(Column(file, "select count(*) from financeiro_conta"), std::vector<std::string>{"3"});
    // A trailing semicolon, blanks or a comment are not a second statement.
    EXPECT_EQ(query.execute("delete from financeiro_conta where fco_idpk = 3;  -- gone\n"), 1);
    // Blank text runs nothing and returns 0.
    EXPECT_EQ(query.execute("   "), 0);
}

// A connection to a path that does not exist neither opens nor creates it: Handle and AbrirQuery
// throw, and no directory appears. A connection given no path at all also throws on Handle.
TEST(ConnectionTest, MissingFileIsAnErrorAndIsNotCreated) {
    quenbal::test::TempDir dir;
    // Neither the database directory nor the file exists under dir.
    TConnection connection(dir / "database" / "database.s3db");
    EXPECT_FALSE(connection.Connected());
    EXPECT_THROW(connection.Handle(), DatabaseError);
    EXPECT_THROW(AbrirQuery(connection, "select 1"), DatabaseError);
    EXPECT_FALSE(std::filesystem::exists(dir / "database"));

    TConnection unset;
    EXPECT_THROW(unset.Handle(), DatabaseError);
}

// Building the connection does not open it. The first Handle opens it and sets the file's mode to
// owner read and write. Close drops the connection's own hold, and the next statement opens it
// again.
TEST(ConnectionTest, OpensOnFirstUseOwnerOnlyAndClosesAnyTime) {
    quenbal::test::TempDir dir;
    const auto file = dir / "local.s3db";
    RunSql(file, {"create table t (a integer)"});
    ::chmod(file.c_str(), 0644);

    TConnection connection(file);
    EXPECT_FALSE(connection.Connected());
    auto handle = connection.Handle();
    EXPECT_TRUE(connection.Connected());
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    // The file was set to 0644 just before, so 0600 here shows the open itself changed the mode.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // A handle taken before Close stays usable; the connection itself reopens on the next use.
    connection.Close();
    EXPECT_FALSE(connection.Connected());
    // ExecuteStatement on a closed connection reopens it.
    EXPECT_NO_THROW(ExecuteStatement(connection, "insert into t values (1)"));
    EXPECT_TRUE(connection.Connected());
    handle.reset();
}

// The query routine: what it runs, what it opens and what it refuses.
TEST_F(QueryTest, AbrirQueryExecutesWritesAndOpensTheRest) {
    // A second table in the same file, with both rows marked 'S'.
    RunSql(file,
           {"create table usuario_empresa (use_idpk integer primary key, padrao varchar(1))",
            "insert into usuario_empresa values (1, 'S')", "insert into usuario_empresa values (2, 'S')"});

    // AbrirQuery executes text that holds update or insert, in any case as "Insert" shows, and
    // returns an inactive query. It opens any other text as a select.
    auto query = AbrirQuery(connection, "update usuario_empresa set padrao = 'N'");
    EXPECT_FALSE(query->active());
    EXPECT_EQ(Column(file, "select padrao from usuario_empresa"), (std::vector<std::string>{"N", "N"}));

    query = AbrirQuery(connection, "Insert into usuario_empresa values (3, 'S')");
    EXPECT_FALSE(query->active());
    EXPECT_EQ(Column(file, "select count(*) from usuario_empresa"), std::vector<std::string>{"3"});

    query = AbrirQuery(connection, "select * from usuario_empresa order by use_idpk");
    EXPECT_TRUE(query->active());
    // The opened select sits on its first row, use_idpk 1.
    EXPECT_EQ(query->field("use_idpk").asInteger(), 1);

    // The words decide, not the statement: a select naming them is run and yields nothing.
    query = AbrirQuery(connection, "select * from usuario_empresa where padrao <> 'update'");
    EXPECT_FALSE(query->active());
    EXPECT_TRUE(query->eof());
    EXPECT_EQ(query->recordCount(), 0);

    // "replace into" is opened as a select, which refuses it without writing anything...
    EXPECT_THROW(AbrirQuery(connection, "replace into usuario_empresa values (1, 'X')"), DatabaseError);
    // Row 1 still holds the 'N' from the update.
    EXPECT_EQ(Column(file, "select padrao from usuario_empresa where use_idpk = 1"),
              std::vector<std::string>{"N"});

    // ...so callers fill an unopened query instead.
    query = AbrirQuery(connection, "  \n");
    EXPECT_FALSE(query->active());
    EXPECT_EQ(query->sql(), "");
    query->setSql("replace into usuario_empresa values (:use_idpk, :padrao)");
    query->setParam("use_idpk", std::int64_t{1});
    query->setParam("padrao", std::string("X"));
    query->execute();
    EXPECT_EQ(Column(file, "select padrao from usuario_empresa where use_idpk = 1"),
              std::vector<std::string>{"X"});
}

// A reader thread calls currentRow, field and recordCount over and over while this thread reopens
// the query 300 times. The reopens switch between all 3 rows and a single row. Every non-empty row
// seen must have all 5 columns.
TEST_F(QueryTest, OneQueryReadAndReopenedFromTwoThreads) {
    TQuery query(connection);
    query.open("select * from financeiro_conta");
    std::atomic<bool> stop{false};
    std::thread reader([&] {
        while (!stop) {
            const auto row = query.currentRow();
            // Empty rows are skipped, so only the size of a real row is checked.
            if (!row.empty()) {
                EXPECT_EQ(row.size(), 5u);
            }
            (void)query.field("fco_descricao").asString();
            (void)query.recordCount();
        }
    });
    for (int i = 0; i < 300; ++i) {
        query.open(i % 2 ? "select * from financeiro_conta"
                         : "select * from financeiro_conta where fco_idpk = 1");
    }
    // stop is atomic so the reader sees it. The join must come before the test returns, because
    // the lambda holds query by reference.
    stop = true;
    reader.join();
}

}  // namespace
}  // namespace quenbal::store
