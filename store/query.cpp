/*
 * Runs SQL on the connection's SQLite handle and holds results in memory. Run is the one path to
 * the database: it prepares exactly one statement under the connection's own mutex, binds named
 * values, steps it to its end and returns the column names, every row and the number of rows
 * changed. TQuery keeps its text and parameters, copies them under its lock, calls Run without
 * that lock, then stores the rows and builds visible_, the filtered row indices its cursor walks.
 * TField reads one copied value as text, integer or real, and AbrirQuery picks execute or open by
 * searching the statement text.
 */
#include "store/query.h"

#include <SQLiteCpp/Database.h>
#include <sqlite3.h>

#include <cmath>
#include <limits>

#include "common/formatting.h"
#include "common/json.h"
#include "common/text.h"

namespace quenbal::store {

namespace {

using Params = std::vector<std::pair<std::string, TValue>>;

// Columns and rows are filled only in Open mode; changes is the difference in
// sqlite3_total_changes across the run, so a select gives 0.
struct Result {
    std::vector<std::string> columns;
    std::vector<std::vector<TValue>> rows;
    int changes = 0;
};

// Open requires a result set and collects its rows; Execute steps the statement and discards any
// rows.
enum class Mode { Open, Execute };

// Finalizes the statement when the pointer goes out of scope, including when a bind or step
// throws.
struct StatementDeleter {
    void operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }
};
using StatementPtr = std::unique_ptr<sqlite3_stmt, StatementDeleter>;

// Holds the connection's own mutex for a whole statement, so the error text read after a failing
// call is the one that call left, whatever other threads do on the same connection.
class DbLock {
  public:
    // sqlite3_db_mutex gives null when the connection has no mutex of its own; then nothing is
    // locked.
    explicit DbLock(sqlite3* db) : mutex_(sqlite3_db_mutex(db)) {
        if (mutex_) {
            sqlite3_mutex_enter(mutex_);
        }
    }
    ~DbLock() {
        if (mutex_) {
            sqlite3_mutex_leave(mutex_);
        }
    }
    DbLock(const DbLock&) = delete;
    DbLock& operator=(const DbLock&) = delete;

  private:
    sqlite3_mutex* mutex_;
};

// Must be called right after the failing call while DbLock is held, so the message belongs to that
// call; rc becomes the error's code.
[[noreturn]] void Fail(sqlite3* db, int rc) {
    throw DatabaseError(sqlite3_errmsg(db), rc);
}

// Removes one leading ':', '@' or '$', so ":id", "@id", "$id" and "id" all compare as "id".
std::string_view PlainName(std::string_view name) {
    if (!name.empty() && (name.front() == ':' || name.front() == '@' || name.front() == '$')) {
        name.remove_prefix(1);
    }
    return name;
}

// Linear search; the first entry whose plain name matches without regard to ASCII case wins, so a
// later duplicate is never bound.
const TValue* FindParam(const Params& params, std::string_view name) {
    for (const auto& [key, value] : params) {
        if (EqualsIgnoreCaseAscii(PlainName(key), name)) {
            return &value;
        }
    }
    return nullptr;
}

// Binds by position 1..count; an unnamed "?" or a name with no value throws before anything runs,
// while values the statement does not name are ignored.
void Bind(sqlite3* db, sqlite3_stmt* stmt, const Params& params) {
    const int count = sqlite3_bind_parameter_count(stmt);
    for (int i = 1; i <= count; ++i) {
        const char* rawName = sqlite3_bind_parameter_name(stmt, i);
        if (!rawName) {
            throw DatabaseError("statement parameters must be named (\":name\")");
        }
        const std::string_view name = PlainName(rawName);
        const TValue* value = FindParam(params, name);
        if (!value) {
            throw DatabaseError("parameter :" + std::string(name) + " has no value");
        }
        int rc = SQLITE_OK;
        if (const auto* integer = std::get_if<std::int64_t>(value)) {
            rc = sqlite3_bind_int64(stmt, i, *integer);
        } else if (const auto* real = std::get_if<double>(value)) {
            rc = sqlite3_bind_double(stmt, i, *real);
        } else if (const auto* text = std::get_if<std::string>(value)) {
            // SQLITE_TRANSIENT makes SQLite copy the text, so the params vector need not outlive
            // the bind.
            rc = sqlite3_bind_text64(stmt, i, text->data(), text->size(), SQLITE_TRANSIENT, SQLITE_UTF8);
        } else {
            rc = sqlite3_bind_null(stmt, i);
        }
        if (rc != SQLITE_OK) {
            Fail(db, rc);
        }
    }
}

// Chooses the TValue alternative from the storage class in the current row; the length comes from
// sqlite3_column_bytes, so embedded zero bytes survive.
TValue ColumnValue(sqlite3_stmt* stmt, int i) {
    switch (sqlite3_column_type(stmt, i)) {
        case SQLITE_INTEGER:
            return static_cast<std::int64_t>(sqlite3_column_int64(stmt, i));
        case SQLITE_FLOAT:
            return sqlite3_column_double(stmt, i);
        case SQLITE_TEXT: {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
            return std::string(text ? text : "", static_cast<std::size_t>(sqlite3_column_bytes(stmt, i)));
        }
        case SQLITE_BLOB: {
            const auto* bytes = static_cast<const char*>(sqlite3_column_blob(stmt, i));
            return std::string(bytes ? bytes : "", static_cast<std::size_t>(sqlite3_column_bytes(stmt, i)));
        }
        default:
            return std::monostate{};
    }
}

Result Run(TConnection& connection, const std::string& sql, const Params& params, Mode mode) {
    // The shared_ptr is held until Run returns, so a Close on another thread cannot free the
    // database under this statement.
    const auto handle = connection.Handle();  // keeps the database alive even if closed meanwhile
    sqlite3* db = handle->getHandle();
    DbLock lock(db);

    sqlite3_stmt* raw = nullptr;
    const char* tail = nullptr;
    // Passing the size bounds the parse; tail then points just past the first statement.
    int rc = sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &raw, &tail);
    StatementPtr stmt(raw);
    if (rc != SQLITE_OK) {
        Fail(db, rc);
    }
    // A second statement in the same text would otherwise be dropped without a word.
    if (tail && !IsBlank(tail)) {
        sqlite3_stmt* rawNext = nullptr;
        rc = sqlite3_prepare_v2(db, tail, -1, &rawNext, nullptr);
        StatementPtr next(rawNext);
        if (rc != SQLITE_OK) {
            Fail(db, rc);
        }
        if (next) {
            throw DatabaseError("only one statement can be run at a time");
        }
    }

    Result result;
    // sqlite3_prepare_v2 gives a null statement when the text holds only blanks or comments.
    if (!stmt) {  // nothing but blanks or comments
        if (mode == Mode::Open) {
            throw DatabaseError("there is no statement to open");
        }
        return result;
    }
    const int columns = sqlite3_column_count(stmt.get());
    // Checked before binding and stepping, so open() on an update never changes a row.
    if (mode == Mode::Open && columns == 0) {
        throw DatabaseError("the statement returns no result set; execute it instead");
    }
    Bind(db, stmt.get(), params);
    // Because DbLock is held through the steps, changes made by other threads cannot fall between
    // the two readings.
    const auto changesBefore = sqlite3_total_changes(db);
    if (mode == Mode::Open) {
        result.columns.reserve(static_cast<std::size_t>(columns));
        for (int i = 0; i < columns; ++i) {
            const char* name = sqlite3_column_name(stmt.get(), i);
            result.columns.emplace_back(name ? name : "");
        }
    }
    for (;;) {
        rc = sqlite3_step(stmt.get());
        if (rc == SQLITE_DONE) {
            break;
        }
        // Any result other than SQLITE_ROW or SQLITE_DONE, such as SQLITE_BUSY after the busy
        // timeout, throws with rows read so far dropped.
        if (rc != SQLITE_ROW) {
            Fail(db, rc);
        }
        if (mode == Mode::Open) {
            std::vector<TValue> row;
            row.reserve(static_cast<std::size_t>(columns));
            for (int i = 0; i < columns; ++i) {
                row.push_back(ColumnValue(stmt.get(), i));
            }
            result.rows.push_back(std::move(row));
        }
    }
    result.changes = sqlite3_total_changes(db) - changesBefore;
    return result;
}

}  // namespace

// ---- TField ----

std::string TField::asString() const {
    if (const auto* text = std::get_if<std::string>(&value_)) {
        return *text;
    }
    if (const auto* integer = std::get_if<std::int64_t>(&value_)) {
        return std::to_string(*integer);
    }
    if (const auto* real = std::get_if<double>(&value_)) {
        // A real is written by json::NumberText rather than std::to_string.
        return json::NumberText(*real);
    }
    return {};
}

std::int64_t TField::asInteger() const {
    if (const auto* integer = std::get_if<std::int64_t>(&value_)) {
        return *integer;
    }
    if (const auto* real = std::get_if<double>(&value_)) {
        // The int64 range ends near 9.22e18, so NaN, infinities and anything at or beyond 9.2e18
        // read as 0; otherwise the cast truncates toward zero, 3.9 to 3 and -3.9 to -3.
        if (!std::isfinite(*real) || std::fabs(*real) >= 9.2e18) {
            return 0;
        }
        return static_cast<std::int64_t>(*real);
    }
    if (const auto* text = std::get_if<std::string>(&value_)) {
        const auto trimmed = Trim(*text);
        // " 42 " parses as int32 and gives 42; "5000000000" fails that, goes through
        // ParseDecimalPoint and is truncated under the same range limit.
        if (const auto small = ParseInt32(trimmed)) {
            return *small;
        }
        if (const auto number = ParseDecimalPoint(trimmed); number && std::fabs(*number) < 9.2e18) {
            return static_cast<std::int64_t>(*number);
        }
    }
    return 0;
}

double TField::asFloat() const {
    if (const auto* integer = std::get_if<std::int64_t>(&value_)) {
        return static_cast<double>(*integer);
    }
    if (const auto* real = std::get_if<double>(&value_)) {
        return *real;
    }
    if (const auto* text = std::get_if<std::string>(&value_)) {
        // Text that ParseDecimalPoint rejects reads as 0.0.
        return ParseDecimalPoint(Trim(*text)).value_or(0.0);
    }
    return 0.0;
}

// ---- TQuery ----

void TQuery::setSql(std::string sql) {
    // filter_ is left alone, so a filter set earlier applies to the next open.
    std::lock_guard lock(mutex_);
    sql_ = std::move(sql);
    params_.clear();
    clearResultLocked();
}

std::string TQuery::sql() const {
    std::lock_guard lock(mutex_);
    return sql_;
}

// Stored under its plain name; setting "ID" and then ":id" replaces the value in one entry,
// keeping the first spelling.
void TQuery::setParam(std::string_view name, TValue value) {
    std::lock_guard lock(mutex_);
    const auto plain = PlainName(name);
    for (auto& [key, old] : params_) {
        if (EqualsIgnoreCaseAscii(PlainName(key), plain)) {
            old = std::move(value);
            return;
        }
    }
    params_.emplace_back(std::string(plain), std::move(value));
}

void TQuery::clearParams() {
    std::lock_guard lock(mutex_);
    params_.clear();
}

// Caller holds mutex_; the filter and parameters are kept.
void TQuery::clearResultLocked() {
    active_ = false;
    columns_.clear();
    rows_.clear();
    visible_.clear();
    pos_ = 0;
    eof_ = true;
}

void TQuery::open() {
    std::unique_lock lock(mutex_);
    const std::string sql = sql_;
    const Params params = params_;
    // The database is not touched under the query's lock: readers of the old rows are not held up.
    lock.unlock();
    Result result;
    try {
        result = Run(*connection_, sql, params, Mode::Open);
    } catch (...) {
        lock.lock();
        // Only the failure path lands here; the exception goes on to the caller.
        clearResultLocked();  // a query that failed to open is closed, not left on old rows
        throw;
    }
    lock.lock();
    active_ = true;
    columns_ = std::move(result.columns);
    rows_ = std::move(result.rows);
    // Rebuilds visible_ for the new rows, so refresh keeps the filter and sits on the first row it
    // lets through.
    applyFilter();
}

void TQuery::open(std::string sql) {
    setSql(std::move(sql));
    open();
}

int TQuery::execute() {
    std::unique_lock lock(mutex_);
    const std::string sql = sql_;
    const Params params = params_;
    // Cleared before running, so the query is closed even when the statement then fails.
    clearResultLocked();
    lock.unlock();
    return Run(*connection_, sql, params, Mode::Execute).changes;
}

int TQuery::execute(std::string sql) {
    setSql(std::move(sql));
    return execute();
}

void TQuery::refresh() {
    open();
}

void TQuery::close() {
    std::lock_guard lock(mutex_);
    clearResultLocked();
}

bool TQuery::active() const {
    std::lock_guard lock(mutex_);
    return active_;
}

bool TQuery::eof() const {
    std::lock_guard lock(mutex_);
    return eof_;
}

void TQuery::first() {
    std::lock_guard lock(mutex_);
    pos_ = 0;
    eof_ = visible_.empty();
}

// With three visible rows and pos_ at 2, next sets eof_ and pos_ stays 2, so the last row is still
// current; with no rows it only sets eof_.
void TQuery::next() {
    std::lock_guard lock(mutex_);
    if (pos_ + 1 < visible_.size()) {
        ++pos_;
    } else {
        eof_ = true;
    }
}

int TQuery::recordCount() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(visible_.size());
}

// Caller holds mutex_. The first case-insensitive match wins, so when a join yields two columns of
// one name the first is read.
int TQuery::columnIndex(std::string_view name) const {
    for (std::size_t i = 0; i < columns_.size(); ++i) {
        if (EqualsIgnoreCaseAscii(columns_[i], name)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

const TQuery::Row* TQuery::currentRowPtr() const {
    if (!active_ || visible_.empty()) {
        return nullptr;
    }
    // pos_ is reset to 0 by every applyFilter and next only increments it below visible_.size(),
    // so the index is in range.
    return &rows_[visible_[pos_]];
}

TField TQuery::field(std::string_view name) const {
    std::lock_guard lock(mutex_);
    // A closed query answers any name, known or not, with a null field.
    if (!active_) {
        return TField(std::string(name), std::monostate{});
    }
    const int index = columnIndex(name);
    // An open query with no rows still throws for an unknown name.
    if (index < 0) {
        throw DatabaseError("field '" + std::string(name) + "' not found");
    }
    const Row* row = currentRowPtr();
    return TField(columns_[static_cast<std::size_t>(index)],
                  row ? (*row)[static_cast<std::size_t>(index)] : TValue{});
}

std::vector<std::string> TQuery::fieldNames() const {
    std::lock_guard lock(mutex_);
    return columns_;
}

std::vector<TField> TQuery::currentRow() const {
    std::lock_guard lock(mutex_);
    std::vector<TField> fields;
    const Row* row = currentRowPtr();
    if (!row) {
        return fields;
    }
    fields.reserve(columns_.size());
    for (std::size_t i = 0; i < columns_.size(); ++i) {
        fields.emplace_back(columns_[i], (*row)[i]);
    }
    return fields;
}

// Caller holds mutex_. Comparison is through asString, so integer 7 matches "7" and null matches
// "".
void TQuery::applyFilter() {
    visible_.clear();
    const int index = filter_ ? columnIndex(filter_->first) : -1;
    if (filter_ && index < 0) {  // a filter on a column the result lacks lets nothing through
        pos_ = 0;
        eof_ = true;
        return;
    }
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        if (index < 0 ||
            TField({}, rows_[i][static_cast<std::size_t>(index)]).asString() == filter_->second) {
            visible_.push_back(i);
        }
    }
    pos_ = 0;
    eof_ = visible_.empty();
}

void TQuery::setFilter(std::string column, std::string value) {
    std::lock_guard lock(mutex_);
    // On a closed query the column is not checked here; a column the next result lacks empties the
    // view in applyFilter.
    if (active_ && columnIndex(column) < 0) {
        throw DatabaseError("field '" + column + "' not found");
    }
    filter_.emplace(std::move(column), std::move(value));
    applyFilter();
}

void TQuery::clearFilter() {
    std::lock_guard lock(mutex_);
    filter_.reset();
    applyFilter();
}

bool TQuery::filtered() const {
    std::lock_guard lock(mutex_);
    return filter_.has_value();
}

// ---- free routines ----

int ExecuteStatement(TConnection& connection, const std::string& sql, const Params& params) {
    // Needs no TQuery; anything Run throws reaches the caller.
    return Run(connection, sql, params, Mode::Execute).changes;
}

std::unique_ptr<TQuery> AbrirQuery(TConnection& connection, std::string_view statement) {
    auto query = std::make_unique<TQuery>(connection);
    if (IsBlank(statement)) {
        return query;
    }
    query->setSql(std::string(statement));
    const std::string upper = ToUpperAscii(statement);
    // A plain substring test: "select * from tbl_insert_log" is executed, its rows discarded and
    // the query returned closed, while "replace into" is opened and throws.
    if (upper.find("UPDATE") != std::string::npos || upper.find("INSERT") != std::string::npos) {
        query->execute();
    } else {
        query->open();
    }
    return query;
}

}  // namespace quenbal::store
