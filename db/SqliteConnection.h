// The embedded engine: a SQLite database file shared by the copies of the program on one machine.
#pragma once

#include "db/Connection.h"
#include "db/WaitObserver.h"

#include <filesystem>
#include <memory>
#include <string>

struct sqlite3;

namespace docreg {

class SqliteBusyWait;
class SqliteResultSet;
class SqliteStatementCache;

class SqliteConnection final : public Connection {
public:
    /// Opens an existing database file; it is never created here. A folder, an empty file, a file or folder this
    /// user cannot write to are refused at once with a message saying which. Other copies share the file:
    /// rollback journal, synchronous writes that also sync the folder, and a busy timeout so a second writer
    /// waits briefly (kBusyTimeoutMs), told to `observer` when there is one, which may cancel the wait.
    explicit SqliteConnection(const std::filesystem::path& file, WaitObserver* observer = nullptr);
    /// Creates a new, empty database file (for the database tool), readable and writable by its owner only;
    /// refuses an existing one.
    static std::unique_ptr<SqliteConnection> createFile(const std::filesystem::path& file);
    ~SqliteConnection() override;

    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;

    int64_t execute(std::string_view sql, const std::vector<Value>& parameters = {}) override;
    std::unique_ptr<ResultSet> query(std::string_view sql, const std::vector<Value>& parameters = {}) override;
    /// The row id SQLite gave last on this connection; the table is its caller's to know.
    int64_t lastInsertId(std::string_view table) override;
    std::vector<ColumnInfo> tableColumns(std::string_view table) override;
    SqlDialect dialect() const override { return SqlDialect::Sqlite; }
    bool lockRow(std::string_view table, std::string_view keyColumn, const Value& key) override;
    std::vector<std::string> tableNames() override;
    int64_t counterValue(std::string_view table, std::string_view column) override;
    void setCounterValue(std::string_view table, std::string_view column, int64_t lastValue) override;
    std::unique_ptr<BulkInsert> bulkInsert(std::string_view table, const std::vector<std::string>& columns) override;
    void beginTransaction() override;
    void beginTransactionWaitingAtMost(std::chrono::milliseconds lockWait) override;
    void commit() override;
    void rollback() override;
    bool inTransaction() const override;
    std::optional<int64_t> dataVersion() override;
    std::optional<int64_t> ownChangeCount() override;
    bool listen(const std::string&) override { return false; }
    /// The database file, as it was given.
    const std::filesystem::path& file() const { return file_; }
    /// Who hears this connection's waits, if anyone.
    WaitObserver* waitObserver() const;
    int notificationSocket() const override { return -1; }
    std::vector<Notification> takeNotifications() override { return {}; }

    /// Who the desk is, for what the database records of its changes: the SQL function desk_user() gives it. It
    /// starts as the login name of the user running the program; another name may be handed over before any write.
    void setDeskUser(std::string name) { deskUser_ = std::move(name); }
    const std::string& deskUser() const { return deskUser_; }
    static constexpr const char* kDeskUserFunction = "desk_user";

    static constexpr int kBusyTimeoutMs = 5000;
    /// Written into the header of the files createFile makes ("dreg"), so that tools can tell them.
    static constexpr int kApplicationId = 0x64726567;

private:
    SqliteConnection(const std::filesystem::path& file, int openFlags);
    void configure(WaitObserver* observer);
    /// Before a statement that may write: the open result sets take their remaining rows into memory.
    void bufferOpenResults();

    sqlite3* db_ = nullptr;
    std::unique_ptr<SqliteStatementCache> statements_;
    std::unique_ptr<SqliteBusyWait> busyWait_;
    std::vector<SqliteResultSet*> openResults_;
    std::filesystem::path file_;
    std::string path_;
    std::string deskUser_;
};

} // namespace docreg
