// SQLite engine behind the connection interface: opening the file, statements, transactions, counters.
#include "db/SqliteConnection.h"

#include "db/DatabaseError.h"
#include "db/SqliteBulkInsert.h"
#include "db/SqliteBusyWait.h"
#include "db/SqliteCheckedReads.h"
#include "db/SqliteFileChecks.h"
#include "db/SqliteResultSet.h"
#include "db/SqliteSearchTokenizer.h"
#include "db/SqliteStatement.h"
#include "db/SqliteStatementCache.h"
#include "db/Text.h"

#include <sqlite3.h>

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace docreg {
namespace {

// Serves the connection interface from one SQLite handle. Both constructors open it and end in
// configure(), which sets up the busy wait, the SQL function and the tokenizer before the first
// statement touches the file. execute() and query() share one statement cache; result sets still
// being read stand in openResults_, and execute() and bulkInsert() have them buffer their
// remaining rows before anything is written. Transactions take the write lock when they begin, and
// lockRow() builds on that.
ColumnInfo columnFromDeclaredType(std::string name, std::string_view declared, bool primaryKey) {
    std::string type = foldCase(declared);
    ColumnInfo info{std::move(name), FieldKind::Memo, 0};
    auto has = [&](std::string_view word) { return type.find(word) != std::string::npos; };
    // The first match wins, so the order counts: INTEGER is a Counter as primary key and an
    // Integer otherwise, while BLOB matches nothing and stays Memo.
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
        // Reads the digits after the bracket: "varchar(40)" gives 40, while "text(max)" gives 0
        // and so falls back to Memo.
        info.size = std::atoi(type.c_str() + open + 1);
        if (info.size <= 0)
            info.kind = FieldKind::Memo;
    }
    return info;
}

/// The login name of the user running the program; the user's number where the system knows no name for it.
std::string loginName() {
    // The entry lies in storage that a later getpwuid() may overwrite; returning a string copies
    // the name out.
    if (const passwd* entry = getpwuid(geteuid()); entry && entry->pw_name)
        return entry->pw_name;
    return std::to_string(geteuid());
}

// The user data is the connection that configure() registered; SQLITE_TRANSIENT makes SQLite take
// its own copy of the name.
void deskUserFunction(sqlite3_context* context, int, sqlite3_value**) {
    const std::string& name = static_cast<const SqliteConnection*>(sqlite3_user_data(context))->deskUser();
    sqlite3_result_text(context, name.data(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
}

} // namespace

SqliteConnection::SqliteConnection(const std::filesystem::path& file, WaitObserver* observer)
    : statements_(std::make_unique<SqliteStatementCache>()), file_(file), path_(utf8Path(file)) {
    checkOpenable(file);
    // Without SQLITE_OPEN_CREATE a missing file is an error, not a new database. NOMUTEX leaves it
    // to the callers that no two threads use the connection at once.
    if (sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, checkedReadsVfs()) !=
        SQLITE_OK) {
        // A failed open usually still yields a handle, which holds the error text: it is read
        // first, then the handle is closed, as no destructor runs after a throwing constructor.
        DatabaseError error = sqliteError(db_);
        sqlite3_close(db_);
        throw error.withMessage(path_ + ": " + error.what());
    }
    configure(observer);
}

// Leaves out checkOpenable() and the observer: createFile() opens the file it has just made,
// before a header is written.
SqliteConnection::SqliteConnection(const std::filesystem::path& file, int openFlags)
    : statements_(std::make_unique<SqliteStatementCache>()), file_(file), path_(utf8Path(file)) {
    if (sqlite3_open_v2(path_.c_str(), &db_, openFlags, checkedReadsVfs()) != SQLITE_OK) {
        DatabaseError error = sqliteError(db_);
        sqlite3_close(db_);
        throw error.withMessage(path_ + ": " + error.what());
    }
    configure(nullptr);
}

std::unique_ptr<SqliteConnection> SqliteConnection::createFile(const std::filesystem::path& file) {
    // Stands outside the try, so that a failure here never removes a file this call did not make.
    createOwnerOnlyFile(file);
    try {
        auto connection = std::unique_ptr<SqliteConnection>(new SqliteConnection(file, SQLITE_OPEN_READWRITE));
        // Writes the file's header at once: a database file is never left empty, which would read as no database.
        connection->execute("PRAGMA application_id = " + std::to_string(kApplicationId));
        return connection;
    } catch (...) {
        // The connection is already closed by unwinding. The error code keeps a failed removal
        // from replacing the original exception.
        std::error_code error;
        std::filesystem::remove(file, error);
        throw;
    }
}

SqliteConnection::~SqliteConnection() {
    // Result sets may outlive the connection: they keep their rows.
    bufferOpenResults();
    // Cached statements and the busy handler go while the handle is still valid. sqlite3_close_v2
    // then puts off the real closing while a bulk load still holds its statement.
    statements_.reset();
    busyWait_.reset();
    sqlite3_close_v2(db_);
}

WaitObserver* SqliteConnection::waitObserver() const {
    return busyWait_->observer();
}

void SqliteConnection::configure(WaitObserver* observer) {
    // Comes first, so that the statements below already wait for other connections' locks.
    busyWait_ = std::make_unique<SqliteBusyWait>(db_, kBusyTimeoutMs, observer);
    deskUser_ = loginName();
    // SQLite keeps this pointer, so the connection must stay at its address while the handle is
    // open.
    sqlite3_create_function_v2(db_, kDeskUserFunction, 0, SQLITE_UTF8, this, deskUserFunction, nullptr, nullptr,
                               nullptr);
    try {
        registerSearchTokenizer(db_);
        // A file left in WAL mode by another tool is switched back: WAL does not work on network shares.
        execute("PRAGMA journal_mode=DELETE");
        // EXTRA also syncs the folder once the journal is deleted, so a power cut cannot undo the last save.
        execute("PRAGMA synchronous=EXTRA");
        // Reading the schema proves the file is a database at all.
        query("SELECT count(*) FROM sqlite_master")->next();
    } catch (const DatabaseError& e) {
        // The code is read before the handle is closed. The cleanup is done here because the
        // destructor does not run when a constructor throws.
        bool notADatabase = sqlite3_errcode(db_) == SQLITE_NOTADB;
        busyWait_.reset();
        sqlite3_close_v2(db_);
        db_ = nullptr;
        std::string message = path_ + ": " + e.what();
        if (notADatabase)
            throw DatabaseError::notADatabase(absoluteName(path_), NotADatabaseReason::OtherContent, message);
        throw e.withMessage(message);
    }
}

// An unfinished SELECT would keep its read lock on the file past a COMMIT and could meet rows
// changed under it.
void SqliteConnection::bufferOpenResults() {
    // Buffering unregisters each, so the list empties from its end.
    while (!openResults_.empty())
        openResults_.back()->bufferRest();
}

int64_t SqliteConnection::execute(std::string_view sql, const std::vector<Value>& parameters) {
    bufferOpenResults();
    SqliteStatement statement(db_, sql, statements_.get());
    statement.bind(parameters);
    while (statement.step()) {
    }
    // Counts the rows of the latest INSERT, UPDATE or DELETE; after other statements it is still
    // the earlier count.
    return sqlite3_changes64(db_);
}

std::unique_ptr<ResultSet> SqliteConnection::query(std::string_view sql, const std::vector<Value>& parameters) {
    return std::make_unique<SqliteResultSet>(db_, sql, parameters, *statements_, openResults_);
}

int64_t SqliteConnection::lastInsertId(std::string_view) {
    // The table is ignored: this is the connection's latest insert into whichever table, so ask
    // before inserting elsewhere.
    return sqlite3_last_insert_rowid(db_);
}

std::vector<ColumnInfo> SqliteConnection::tableColumns(std::string_view table) {
    auto rows = query("SELECT name, type, pk FROM pragma_table_info(?)", {Value::text(std::string(table))});
    std::vector<ColumnInfo> columns;
    while (rows->next())
        columns.push_back(
            columnFromDeclaredType(std::string(rows->textAt(0)), rows->textAt(1), rows->integerAt(2) != 0));
    // An unknown table gives no rows here, not an error.
    if (columns.empty())
        throw DatabaseError("no such table: " + std::string(table));
    return columns;
}

// SQLite has no row locks, so the result only tells whether the row exists.
bool SqliteConnection::lockRow(std::string_view table, std::string_view keyColumn, const Value& key) {
    if (sqlite3_get_autocommit(db_))
        throw DatabaseError("A row can be locked only inside a transaction");
    // The transaction holds the database's write lock since it began; other writers wait for its end.
    return query("SELECT 1 FROM " + std::string(table) + " WHERE " + std::string(keyColumn) + " = ?", {key})->next();
}

std::vector<std::string> SqliteConnection::tableNames() {
    // A bare underscore in LIKE matches any character and would also hide a table named
    // "sqlitedata".
    auto rows = query("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' "
                      "ORDER BY name");
    std::vector<std::string> names;
    while (rows->next())
        names.emplace_back(rows->textAt(0));
    return names;
}

// An AUTOINCREMENT table keeps its one counter, the row id, in sqlite_sequence; the column is that row id.
int64_t SqliteConnection::counterValue(std::string_view table, std::string_view) {
    // sqlite_sequence exists only once an AUTOINCREMENT table has been created; reading it before
    // that would fail.
    auto sequences = query("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'sqlite_sequence'");
    if (!sequences->next() || sequences->integerAt(0) == 0)
        return 0;
    auto rows =
        query("SELECT seq FROM sqlite_sequence WHERE name = ? COLLATE NOCASE", {Value::text(std::string(table))});
    return rows->next() ? rows->integerAt(0) : 0;
}

void SqliteConnection::setCounterValue(std::string_view table, std::string_view, int64_t lastValue) {
    // Both statements take the value first and the name second, so they share the list. The INSERT
    // serves a table that has no counter row yet. After 41 the next id is 42, unless a higher row
    // id is present.
    std::vector<Value> parameters = {Value::integer(lastValue), Value::text(std::string(table))};
    if (execute("UPDATE sqlite_sequence SET seq = ? WHERE name = ? COLLATE NOCASE", parameters) == 0)
        execute("INSERT INTO sqlite_sequence (seq, name) VALUES (?, ?)", parameters);
}

std::unique_ptr<BulkInsert> SqliteConnection::bulkInsert(std::string_view table,
                                                         const std::vector<std::string>& columns) {
    // addRow() does not pass through execute(), so the buffering is done here, ahead of the first
    // row.
    bufferOpenResults();
    return std::make_unique<SqliteBulkInsert>(db_, table, columns);
}

void SqliteConnection::beginTransaction() {
    // Takes the write lock at once; a plain BEGIN would put it off to the first write, which may
    // then fail as busy halfway through.
    execute("BEGIN IMMEDIATE");
}
// The shorter or longer wait covers the BEGIN alone and is put back on success and failure alike.
// With zero the busy handler gives up without sleeping.
void SqliteConnection::beginTransactionWaitingAtMost(std::chrono::milliseconds lockWait) {
    busyWait_->setTimeout(lockWait);
    try {
        beginTransaction();
    } catch (...) {
        busyWait_->setTimeout(std::chrono::milliseconds(kBusyTimeoutMs));
        throw;
    }
    busyWait_->setTimeout(std::chrono::milliseconds(kBusyTimeoutMs));
}
void SqliteConnection::commit() {
    execute("COMMIT");
}
void SqliteConnection::rollback() {
    // SQLite ends the transaction itself after some errors, such as a full disk, and a ROLLBACK
    // would then fail.
    if (inTransaction())
        execute("ROLLBACK");
}

bool SqliteConnection::inTransaction() const {
    return !sqlite3_get_autocommit(db_);
}

std::optional<int64_t> SqliteConnection::dataVersion() {
    // The value changes when another connection commits, not through this one's own writes, and
    // means something only against an earlier value from this connection. Open result sets are
    // left unbuffered.
    SqliteStatement version(db_, "PRAGMA data_version", statements_.get());
    if (!version.step())
        throw DatabaseError("PRAGMA data_version gave no value");
    return sqlite3_column_int64(version.get(), 0);
}

std::optional<int64_t> SqliteConnection::ownChangeCount() {
    // Counts rows changed through this handle since it was opened, the writes that dataVersion()
    // does not show.
    return sqlite3_total_changes64(db_);
}

} // namespace docreg
