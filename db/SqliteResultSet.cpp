// Reading a SQLite statement's rows, live or from memory.
#include "db/SqliteResultSet.h"

#include "db/Text.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace docreg {
namespace {

/// A value that is no integer, said by its kind, for messages.
std::string describeValue(int type, double real, std::string_view text) {
    if (type == SQLITE_FLOAT) {
        char digits[32];
        auto end = std::to_chars(digits, digits + sizeof digits, real).ptr;
        return "the decimal number " + std::string(digits, end);
    }
    if (type == SQLITE_BLOB)
        return "binary data of " + std::to_string(text.size()) + (text.size() == 1 ? " byte" : " bytes");
    return "'" + std::string(text) + "'";
}

/// SQLite keeps any value in any column: text that is no whole number is an error, never a silent 0.
int64_t integerOf(int type, int64_t integer, double real, std::string_view text, std::string_view columnName) {
    switch (type) {
    case SQLITE_INTEGER:
        return integer;
    case SQLITE_NULL:
        return 0;
    case SQLITE_FLOAT:
        if (real == std::trunc(real) && std::fabs(real) < 9.0e18)
            return static_cast<int64_t>(real);
        break;
    case SQLITE_BLOB:
        break;
    default:
        if (auto number = parseInteger(text))
            return *number;
    }
    throw DatabaseError("The column " + std::string(columnName) + " holds " + describeValue(type, real, text) +
                        ", which is not an integer");
}

} // namespace

SqliteResultSet::SqliteResultSet(sqlite3* db, std::string_view sql, const std::vector<Value>& parameters,
                                 SqliteStatementCache& statements, std::vector<SqliteResultSet*>& openResults)
    : statement_(std::in_place, db, sql, &statements), openResults_(openResults) {
    statement_->bind(parameters);
    readColumnNames();
    openResults_.push_back(this);
}

SqliteResultSet::~SqliteResultSet() {
    if (statement_)
        unregister();
}

bool SqliteResultSet::next() {
    if (!statement_) {
        if (++bufferedRow_ < bufferedRows())
            return true;
        if (bufferFailure_) {
            // What failed while the rows were taken into memory is told where the reader would have met it.
            DatabaseError failure = std::move(*bufferFailure_);
            bufferFailure_.reset();
            throw failure;
        }
        return false;
    }
    live_ = statement_->step();
    // A statement prepared before another connection changed the table is prepared again by its first step.
    if (!stepped_ && sqlite3_column_count(statement_->get()) != columnCount())
        readColumnNames();
    stepped_ = true;
    return live_;
}

bool SqliteResultSet::isNull(int column) const {
    return (statement_ ? sqlite3_column_type(statement_->get(), column) : stored(column).type) == SQLITE_NULL;
}

int64_t SqliteResultSet::integerAt(int column) const {
    if (!statement_) {
        const BufferedCell& cell = stored(column);
        return integerOf(cell.type, cell.integer, cell.real, storedText(cell), names_[column]);
    }
    sqlite3_stmt* stmt = statement_->get();
    int type = sqlite3_column_type(stmt, column);
    // An integer, the usual case of a whole read, is taken at once; only a value that is no number is read as
    // text.
    if (type == SQLITE_INTEGER)
        return sqlite3_column_int64(stmt, column);
    bool real = type == SQLITE_FLOAT;
    return integerOf(type, 0, real ? sqlite3_column_double(stmt, column) : 0,
                     real || type == SQLITE_NULL ? std::string_view() : liveText(column), names_[column]);
}

std::string_view SqliteResultSet::textAt(int column) const {
    if (statement_)
        return liveText(column);
    const BufferedCell& cell = stored(column);
    if (cell.type != SQLITE_INTEGER)
        return storedText(cell);
    std::string& text = scratch_[column];
    text = std::to_string(cell.integer);
    return text;
}

// The cell's value is taken once, and its type and contents from it: each sqlite3_column_ call looks the column up
// anew, which in a read of a million rows costs as much as the read itself. The connection is used by one thread at
// a time, which is all that such a value asks.
std::optional<int64_t> SqliteResultSet::integerOrNull(int column) const {
    if (!statement_)
        return ResultSet::integerOrNull(column);
    sqlite3_value* value = sqlite3_column_value(statement_->get(), column);
    switch (sqlite3_value_type(value)) {
    case SQLITE_INTEGER:
        return sqlite3_value_int64(value);
    case SQLITE_NULL:
        return std::nullopt;
    default:
        return integerAt(column);
    }
}

std::optional<std::string_view> SqliteResultSet::textOrNull(int column) const {
    if (!statement_)
        return ResultSet::textOrNull(column);
    sqlite3_value* value = sqlite3_column_value(statement_->get(), column);
    if (sqlite3_value_type(value) == SQLITE_NULL)
        return std::nullopt;
    // A blob of no bytes has no text pointer: an empty text, as textAt gives it.
    auto text = reinterpret_cast<const char*>(sqlite3_value_text(value));
    if (!text)
        return std::string_view();
    return std::string_view(text, static_cast<size_t>(sqlite3_value_bytes(value)));
}

void SqliteResultSet::bufferRest() {
    if (!statement_)
        return;
    sqlite3_stmt* stmt = statement_->get();
    // The row being read now stays the current one; a result not read yet starts before its first row.
    const bool started = stepped_;
    try {
        bool more = started ? live_ : next();
        while (more) {
            for (int column = 0; column < columnCount(); ++column) {
                BufferedCell cell{sqlite3_column_type(stmt, column), sqlite3_column_int64(stmt, column), 0, 0, 0};
                if (cell.type == SQLITE_FLOAT)
                    cell.real = sqlite3_column_double(stmt, column);
                if (cell.type != SQLITE_INTEGER && cell.type != SQLITE_NULL) {
                    std::string_view text = liveText(column);
                    cell.offset = texts_.size();
                    cell.length = text.size();
                    texts_.append(text);
                }
                cells_.push_back(cell);
            }
            more = statement_->step();
        }
    } catch (const DatabaseError& failure) {
        // Not the writer's failure: the reader meets it after the rows read before it.
        bufferFailure_ = failure;
    }
    bufferedRow_ = !started ? -1 : live_ ? 0 : bufferedRows();
    statement_.reset();
    unregister();
}

std::string_view SqliteResultSet::liveText(int column) const {
    auto text = reinterpret_cast<const char*>(sqlite3_column_text(statement_->get(), column));
    if (!text)
        return {};
    return {text, static_cast<size_t>(sqlite3_column_bytes(statement_->get(), column))};
}

void SqliteResultSet::readColumnNames() {
    names_.clear();
    for (int column = 0; column < sqlite3_column_count(statement_->get()); ++column)
        names_.emplace_back(sqlite3_column_name(statement_->get(), column));
    scratch_.assign(names_.size(), std::string());
}

void SqliteResultSet::unregister() {
    auto it = std::find(openResults_.begin(), openResults_.end(), this);
    if (it != openResults_.end())
        openResults_.erase(it);
}

} // namespace docreg
