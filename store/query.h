// Queries over the local database as the screens use them: open a select and read its fields by
// column name row by row, or fill in a statement with named parameters (":name") and execute it.
//
// An opened query copies its whole result into memory and releases the statement at once, so the
// file is never held open by a reader. Every member locks the query, so one query may be read by
// the interface thread while a background task reopens it; field values are handed out as copies.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "store/connection.h"

namespace quenbal::store {

// A column value or a parameter value: null, integer, real or text (a blob reads as its bytes).
using TValue = std::variant<std::monostate, std::int64_t, double, std::string>;

class TField {
  public:
    TField() = default;
    TField(std::string name, TValue value) : name_(std::move(name)), value_(std::move(value)) {}

    const std::string& name() const { return name_; }
    const TValue& value() const { return value_; }
    bool isNull() const { return std::holds_alternative<std::monostate>(value_); }
    // Null reads as empty text, an integer as its decimal text, a real as its shortest text.
    std::string asString() const;
    // Null and text that is not a decimal integer read as 0, as SQLite converts them itself; a real
    // is truncated.
    std::int64_t asInteger() const;
    double asFloat() const;

  private:
    std::string name_;
    TValue value_;
};

class TQuery {
  public:
    explicit TQuery(TConnection& connection) : connection_(&connection) {}
    TQuery(const TQuery&) = delete;
    TQuery& operator=(const TQuery&) = delete;

    TConnection& connection() const { return *connection_; }

    // A new text closes the query and forgets the parameters.
    void setSql(std::string sql);
    std::string sql() const;
    // `name` with or without its leading ':'; matched without regard to case. Every parameter of the
    // statement needs a value when it runs.
    void setParam(std::string_view name, TValue value);
    void clearParams();

    // Runs the select and sits on its first row. A statement that yields no result set (an update,
    // a "replace into") is not run at all and fails; execute it instead.
    void open();
    void open(std::string sql);
    // Runs the statement to its end, discarding any rows, and leaves the query closed. Answers the
    // rows changed by an insert, update or delete.
    int execute();
    int execute(std::string sql);
    // Runs the same text with the same parameters again, back on the first row; the filter stays.
    void refresh();
    void close();
    bool active() const;

    // The cursor walks the rows the filter lets through. eof() is true when the query is closed or
    // holds no row, and after next() on the last row, which stays the current row.
    bool eof() const;
    void first();
    void next();
    int recordCount() const;

    // The field of the current row. A closed query or one without rows gives a null field; a name
    // the open query does not have fails.
    TField field(std::string_view name) const;
    std::vector<std::string> fieldNames() const;
    std::vector<TField> currentRow() const;

    // Lets only the rows whose `column` reads as `value` through (exact text comparison) and goes to
    // the first of them; clearFilter() shows every row again and goes to the first.
    void setFilter(std::string column, std::string value);
    void clearFilter();
    bool filtered() const;

  private:
    using Row = std::vector<TValue>;
    void clearResultLocked();
    int columnIndex(std::string_view name) const;  // -1 when absent
    void applyFilter();
    const Row* currentRowPtr() const;

    TConnection* connection_;
    mutable std::mutex mutex_;
    std::string sql_;
    std::vector<std::pair<std::string, TValue>> params_;
    bool active_ = false;
    std::vector<std::string> columns_;
    std::vector<Row> rows_;
    std::vector<std::size_t> visible_;  // indices into rows_ after the filter
    std::size_t pos_ = 0;
    bool eof_ = true;
    std::optional<std::pair<std::string, std::string>> filter_;
};

// Runs one statement directly on the connection, with optional named parameters.
int ExecuteStatement(TConnection& connection, const std::string& sql,
                     const std::vector<std::pair<std::string, TValue>>& params = {});

// The query routine every part of the program uses for its own fixed statements: an empty statement
// gives an unopened query for the caller to fill in; a statement whose upper-case text contains
// "UPDATE" or "INSERT" anywhere is executed and the query comes back closed; any other statement is
// opened on its first row. Values from outside never go into `statement`: they go into the
// parameters of an unopened query.
std::unique_ptr<TQuery> AbrirQuery(TConnection& connection, std::string_view statement);

}  // namespace quenbal::store
