// SQLite engine behind the connection interface.
#include "db/SqliteConnection.h"

#include "db/DatabaseError.h"
#include "db/Text.h"

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace docreg {
namespace {

[[noreturn]] void fail(sqlite3* db, std::string_view context = {}) {
    std::string message = db ? sqlite3_errmsg(db) : "out of memory";
    if (!context.empty())
        message = std::string(context) + ": " + message;
    throw DatabaseError(message);
}

} // namespace

/// Statements prepared before and now idle, the most recently used first: a register's scroll runs the same few
/// statements again and again, and preparing one costs as much as running it.
class SqliteStatementCache {
public:
    ~SqliteStatementCache() {
        for (const Idle& idle : idle_)
            sqlite3_finalize(idle.statement);
    }

    /// An idle statement of exactly that text, or a new one.
    sqlite3_stmt* take(sqlite3* db, std::string_view sql) {
        for (auto it = idle_.begin(); it != idle_.end(); ++it)
            if (it->sql == sql) {
                sqlite3_stmt* statement = it->statement;
                idle_.erase(it);
                return statement;
            }
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v3(db, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &statement,
                               nullptr) != SQLITE_OK)
            fail(db);
        return statement;
    }

    /// Takes back a statement done with; the least recently used goes past kKept.
    void give(std::string_view sql, sqlite3_stmt* statement) {
        // A failed step has been reported already; reset only says it again.
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
        idle_.insert(idle_.begin(), {std::string(sql), statement});
        if (idle_.size() > kKept) {
            sqlite3_finalize(idle_.back().statement);
            idle_.pop_back();
        }
    }

private:
    static constexpr size_t kKept = 32;
    struct Idle {
        std::string sql;
        sqlite3_stmt* statement;
    };
    std::vector<Idle> idle_;
};

namespace {

/// One statement, from the connection's cache and back to it when done; without a cache, its own.
class Statement {
public:
    Statement(sqlite3* db, std::string_view sql, SqliteStatementCache* cache) : db_(db), cache_(cache), sql_(sql) {
        if (cache)
            stmt_ = cache->take(db, sql);
        else if (sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &stmt_, nullptr) != SQLITE_OK)
            fail(db);
    }
    ~Statement() {
        if (cache_)
            cache_->give(sql_, stmt_);
        else
            sqlite3_finalize(stmt_);
    }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    void bind(const std::vector<Value>& parameters) {
        if (static_cast<int>(parameters.size()) != sqlite3_bind_parameter_count(stmt_))
            throw DatabaseError("The statement expects " + std::to_string(sqlite3_bind_parameter_count(stmt_)) +
                                " parameters, " + std::to_string(parameters.size()) + " were given");
        for (size_t i = 0; i < parameters.size(); ++i) {
            int index = static_cast<int>(i) + 1;
            const Value& value = parameters[i];
            int rc;
            if (value.isNull())
                rc = sqlite3_bind_null(stmt_, index);
            else if (value.isInteger())
                rc = sqlite3_bind_int64(stmt_, index, value.asInteger());
            else
                rc = sqlite3_bind_text(stmt_, index, value.asText().data(), static_cast<int>(value.asText().size()),
                                       SQLITE_TRANSIENT);
            if (rc != SQLITE_OK)
                fail(db_);
        }
    }

    /// Steps once: true on a row, false when done.
    bool step() {
        int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW)
            return true;
        if (rc == SQLITE_DONE)
            return false;
        fail(db_);
    }

    sqlite3_stmt* get() const { return stmt_; }

private:
    sqlite3* db_;
    SqliteStatementCache* cache_;
    std::string sql_;
    sqlite3_stmt* stmt_ = nullptr;
};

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
    default:
        if (auto number = parseInteger(text))
            return *number;
    }
    throw DatabaseError("The column " + std::string(columnName) + " holds '" + std::string(text) +
                        "', which is not an integer");
}

} // namespace

/// Steps through its statement as it is read. SQLite leaves a statement undefined once its own connection changes
/// the table under it, so before this connection writes, the rows not read yet are taken into memory
/// (bufferRest): a result set shows the database as it was when it began, on this engine as on every other.
class SqliteResultSet final : public ResultSet {
public:
    SqliteResultSet(sqlite3* db, std::string_view sql, const std::vector<Value>& parameters,
                    SqliteStatementCache& statements, std::vector<SqliteResultSet*>& openResults)
        : statement_(std::in_place, db, sql, &statements), openResults_(openResults) {
        statement_->bind(parameters);
        readColumnNames();
        openResults_.push_back(this);
    }
    /// One that took its rows into memory left its connection's list then; the connection may be gone since.
    ~SqliteResultSet() override {
        if (statement_)
            unregister();
    }
    SqliteResultSet(const SqliteResultSet&) = delete;
    SqliteResultSet& operator=(const SqliteResultSet&) = delete;

    int columnCount() const override { return static_cast<int>(names_.size()); }
    std::string columnName(int column) const override { return names_[column]; }
    bool next() override {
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
    bool isNull(int column) const override {
        return (statement_ ? sqlite3_column_type(statement_->get(), column) : stored(column).type) == SQLITE_NULL;
    }
    int64_t integerAt(int column) const override {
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
    std::string_view textAt(int column) const override {
        if (statement_)
            return liveText(column);
        const BufferedCell& cell = stored(column);
        if (cell.type != SQLITE_INTEGER)
            return storedText(cell);
        std::string& text = scratch_[column];
        text = std::to_string(cell.integer);
        return text;
    }

    /// Reads every remaining row into memory and ends the statement.
    void bufferRest() {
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

private:
    struct BufferedCell {
        int type;
        int64_t integer;
        double real;
        size_t offset;
        size_t length;
    };

    int bufferedRows() const { return names_.empty() ? 0 : static_cast<int>(cells_.size() / names_.size()); }

    std::string_view liveText(int column) const {
        auto text = reinterpret_cast<const char*>(sqlite3_column_text(statement_->get(), column));
        if (!text)
            return {};
        return {text, static_cast<size_t>(sqlite3_column_bytes(statement_->get(), column))};
    }
    const BufferedCell& stored(int column) const {
        return cells_[static_cast<size_t>(bufferedRow_) * names_.size() + static_cast<size_t>(column)];
    }
    std::string_view storedText(const BufferedCell& cell) const {
        return std::string_view(texts_).substr(cell.offset, cell.length);
    }

    void readColumnNames() {
        names_.clear();
        for (int column = 0; column < sqlite3_column_count(statement_->get()); ++column)
            names_.emplace_back(sqlite3_column_name(statement_->get(), column));
        scratch_.assign(names_.size(), std::string());
    }

    void unregister() {
        auto it = std::find(openResults_.begin(), openResults_.end(), this);
        if (it != openResults_.end())
            openResults_.erase(it);
    }

    std::optional<Statement> statement_; ///< until the rows are buffered
    std::vector<SqliteResultSet*>& openResults_;
    std::vector<std::string> names_;
    bool live_ = false;    ///< the statement stands on a row
    bool stepped_ = false; ///< it has been stepped once
    std::optional<DatabaseError> bufferFailure_;
    std::vector<BufferedCell> cells_;
    std::string texts_;
    int bufferedRow_ = -1;
    mutable std::vector<std::string> scratch_;
};

namespace {

/// One prepared INSERT, run once per row.
class SqliteBulkInsert final : public BulkInsert {
public:
    /// Its statement is its own: the load may outlive the connection's cache.
    SqliteBulkInsert(sqlite3* db, const std::string& sql) : statement_(db, sql, nullptr) {}
    void addRow(const std::vector<Value>& values) override {
        statement_.bind(values);
        statement_.step();
        sqlite3_reset(statement_.get());
    }
    void finish() override {}

private:
    Statement statement_;
};

/// SQLite takes file names in UTF-8 on every platform.
std::string utf8Path(const std::filesystem::path& file) {
    std::u8string text = file.u8string();
    return std::string(text.begin(), text.end());
}

ColumnInfo columnFromDeclaredType(std::string name, std::string_view declared, bool primaryKey) {
    std::string type = foldCase(declared);
    ColumnInfo info{std::move(name), FieldKind::Memo, 0};
    auto has = [&](std::string_view word) { return type.find(word) != std::string::npos; };
    if (primaryKey && has("int"))
        info.kind = FieldKind::Counter;
    else if (has("bool") || has("bit") || has("yesno"))
        info.kind = FieldKind::Boolean;
    else if (has("int"))
        info.kind = FieldKind::Integer;
    else if (has("date") || has("time"))
        info.kind = FieldKind::DateTime;
    else if (auto open = type.find('('); open != std::string::npos && (has("char") || has("text"))) {
        info.kind = FieldKind::Text;
        info.size = std::atoi(type.c_str() + open + 1);
        if (info.size <= 0)
            info.kind = FieldKind::Memo;
    }
    return info;
}

std::string absoluteName(const std::filesystem::path& file) {
    std::error_code error;
    return std::filesystem::absolute(file, error).string();
}

bool writable(const std::filesystem::path& path) {
#ifdef _WIN32
    return _waccess(path.c_str(), 2) == 0;
#else
    return access(path.c_str(), W_OK) == 0;
#endif
}

/// What would make the file fail only later, at the first save, is said at open, in the user's words.
void checkOpenable(const std::filesystem::path& file) {
    std::error_code error;
    auto status = std::filesystem::status(file, error);
    const std::string path = absoluteName(file);
    if (std::filesystem::is_directory(status))
        throw DatabaseError::notADatabase(path, NotADatabaseReason::Folder,
                                          "'" + path + "' is a folder, not a database file.");
    if (!std::filesystem::is_regular_file(status))
        throw DatabaseError::notADatabase(path, NotADatabaseReason::Missing, "Could not find file '" + path + "'.");
    if (std::filesystem::file_size(file, error) == 0)
        throw DatabaseError::notADatabase(path, NotADatabaseReason::EmptyFile,
                                          "'" + path +
                                              "' is an empty file, not a docreg database. A new database is made "
                                              "with \"docreg-db create\".");
    if (!writable(file))
        throw DatabaseError::readOnly(path, "The database file '" + path +
                                                "' is read-only for this user, so no change could be saved. Give "
                                                "the program's users write permission on the file.");
    std::filesystem::path folder = std::filesystem::absolute(file, error).parent_path();
    if (!writable(folder))
        throw DatabaseError::readOnly(path, "The folder '" + folder.string() + "' of the database file '" +
                                                file.filename().string() +
                                                "' is read-only for this user: every save makes a journal file "
                                                "beside the database there, so no change could be saved. Give the "
                                                "program's users write permission on the folder.");
}

/// A new, empty file that only its owner may read and write; an existing one is refused.
void createOwnerOnlyFile(const std::filesystem::path& file) {
#ifdef _WIN32
    int fd = _wopen(file.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
#else
    int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
#endif
    if (fd < 0) {
        if (errno == EEXIST)
            throw DatabaseError("'" + file.string() + "' already exists; it is left as it is.");
        throw DatabaseError("'" + file.string() + "' cannot be created: " + std::strerror(errno));
    }
#ifdef _WIN32
    _close(fd);
#else
    close(fd);
#endif
}

} // namespace

SqliteConnection::SqliteConnection(const std::filesystem::path& file)
    : statements_(std::make_unique<SqliteStatementCache>()), path_(utf8Path(file)) {
    checkOpenable(file);
    if (sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        std::string message = std::string(path_) + ": " + sqlite3_errmsg(db_);
        sqlite3_close(db_);
        throw DatabaseError(message);
    }
    configure();
}

SqliteConnection::SqliteConnection(const std::filesystem::path& file, int openFlags)
    : statements_(std::make_unique<SqliteStatementCache>()), path_(utf8Path(file)) {
    if (sqlite3_open_v2(path_.c_str(), &db_, openFlags, nullptr) != SQLITE_OK) {
        std::string message = path_ + ": " + sqlite3_errmsg(db_);
        sqlite3_close(db_);
        throw DatabaseError(message);
    }
    configure();
}

std::unique_ptr<SqliteConnection> SqliteConnection::createFile(const std::filesystem::path& file) {
    createOwnerOnlyFile(file);
    try {
        auto connection = std::unique_ptr<SqliteConnection>(new SqliteConnection(file, SQLITE_OPEN_READWRITE));
        // Writes the file's header at once: a database file is never left empty, which would read as no database.
        connection->execute("PRAGMA application_id = " + std::to_string(kApplicationId));
        return connection;
    } catch (...) {
        std::error_code error;
        std::filesystem::remove(file, error);
        throw;
    }
}

SqliteConnection::~SqliteConnection() {
    // Result sets may outlive the connection: they keep their rows.
    bufferOpenResults();
    statements_.reset();
    sqlite3_close_v2(db_);
}

void SqliteConnection::configure() {
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);
    try {
        // A file left in WAL mode by another tool is switched back: WAL does not work on network shares.
        execute("PRAGMA journal_mode=DELETE");
        // EXTRA also syncs the folder once the journal is deleted, so a power cut cannot undo the last save.
        execute("PRAGMA synchronous=EXTRA");
        // Reading the schema proves the file is a database at all.
        query("SELECT count(*) FROM sqlite_master")->next();
    } catch (const DatabaseError& e) {
        bool notADatabase = sqlite3_errcode(db_) == SQLITE_NOTADB;
        sqlite3_close_v2(db_);
        db_ = nullptr;
        std::string message = path_ + ": " + e.what();
        if (notADatabase)
            throw DatabaseError::notADatabase(absoluteName(path_), NotADatabaseReason::OtherContent, message);
        throw DatabaseError(message);
    }
}

void SqliteConnection::bufferOpenResults() {
    // Buffering unregisters each, so the list empties from its end.
    while (!openResults_.empty())
        openResults_.back()->bufferRest();
}

int64_t SqliteConnection::execute(std::string_view sql, const std::vector<Value>& parameters) {
    bufferOpenResults();
    Statement statement(db_, sql, statements_.get());
    statement.bind(parameters);
    while (statement.step()) {
    }
    return sqlite3_changes64(db_);
}

std::unique_ptr<ResultSet> SqliteConnection::query(std::string_view sql, const std::vector<Value>& parameters) {
    return std::make_unique<SqliteResultSet>(db_, sql, parameters, *statements_, openResults_);
}

int64_t SqliteConnection::lastInsertId() {
    return sqlite3_last_insert_rowid(db_);
}

std::vector<ColumnInfo> SqliteConnection::tableColumns(std::string_view table) {
    auto rows = query("SELECT name, type, pk FROM pragma_table_info(?)", {Value::text(std::string(table))});
    std::vector<ColumnInfo> columns;
    while (rows->next())
        columns.push_back(
            columnFromDeclaredType(std::string(rows->textAt(0)), rows->textAt(1), rows->integerAt(2) != 0));
    if (columns.empty())
        throw DatabaseError("no such table: " + std::string(table));
    return columns;
}

bool SqliteConnection::lockRow(std::string_view table, std::string_view keyColumn, const Value& key) {
    if (sqlite3_get_autocommit(db_))
        throw DatabaseError("A row can be locked only inside a transaction");
    // The transaction holds the database's write lock since it began; other writers wait for its end.
    return query("SELECT 1 FROM " + std::string(table) + " WHERE " + std::string(keyColumn) + " = ?", {key})->next();
}

std::vector<std::string> SqliteConnection::tableNames() {
    auto rows = query("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' "
                      "ORDER BY name");
    std::vector<std::string> names;
    while (rows->next())
        names.emplace_back(rows->textAt(0));
    return names;
}

// An AUTOINCREMENT table keeps its one counter, the row id, in sqlite_sequence; the column is that row id.
int64_t SqliteConnection::counterValue(std::string_view table, std::string_view) {
    auto sequences = query("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'sqlite_sequence'");
    if (!sequences->next() || sequences->integerAt(0) == 0)
        return 0;
    auto rows =
        query("SELECT seq FROM sqlite_sequence WHERE name = ? COLLATE NOCASE", {Value::text(std::string(table))});
    return rows->next() ? rows->integerAt(0) : 0;
}

void SqliteConnection::setCounterValue(std::string_view table, std::string_view, int64_t lastValue) {
    std::vector<Value> parameters = {Value::integer(lastValue), Value::text(std::string(table))};
    if (execute("UPDATE sqlite_sequence SET seq = ? WHERE name = ? COLLATE NOCASE", parameters) == 0)
        execute("INSERT INTO sqlite_sequence (seq, name) VALUES (?, ?)", parameters);
}

std::unique_ptr<BulkInsert> SqliteConnection::bulkInsert(std::string_view table,
                                                         const std::vector<std::string>& columns) {
    bufferOpenResults();
    std::string names, marks;
    for (const std::string& column : columns) {
        names += (names.empty() ? "" : ", ") + column;
        marks += marks.empty() ? "?" : ", ?";
    }
    return std::make_unique<SqliteBulkInsert>(db_, "INSERT INTO " + std::string(table) + " (" + names + ") VALUES (" +
                                                       marks + ")");
}

void SqliteConnection::beginTransaction() {
    execute("BEGIN IMMEDIATE");
}
void SqliteConnection::commit() {
    execute("COMMIT");
}
void SqliteConnection::rollback() {
    if (inTransaction())
        execute("ROLLBACK");
}

bool SqliteConnection::inTransaction() const {
    return !sqlite3_get_autocommit(db_);
}

std::optional<int64_t> SqliteConnection::dataVersion() {
    Statement version(db_, "PRAGMA data_version", statements_.get());
    if (!version.step())
        throw DatabaseError("PRAGMA data_version gave no value");
    return sqlite3_column_int64(version.get(), 0);
}

std::optional<int64_t> SqliteConnection::ownChangeCount() {
    return sqlite3_total_changes64(db_);
}

} // namespace docreg
