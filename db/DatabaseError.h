// The one exception type of the store: what went wrong as a kind and its data, with the engine's text as what().
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace docreg {

enum class DatabaseErrorKind {
    Failure,             ///< anything without data of its own: the message says it all
    DatasetClosed,       ///< an operation on a dataset that is not open
    DatasetEmpty,        ///< an operation on the current row of a dataset without rows
    RowChangedElsewhere, ///< a save found the row changed at another seat since it was read
    RowDeletedElsewhere, ///< a save found the row deleted at another seat since it was read
    EntryInUse,          ///< a reference list's entry that documents still use was not deleted
    NotADatabase,        ///< the file named cannot serve as a database at all
    ReadOnly,            ///< the database file, or its folder, is not writable for this user: no save would work
    SchemaVersion,       ///< the database records another schema version than the program's
    PermissionDenied,    ///< the server refused a statement for want of a right on a table
    LockWait,            ///< a row another seat holds locked was not released within the session's lock wait
    StatementTimeout,    ///< the server did not finish a statement within the session's bound for one
    ConnectionLost,      ///< the connection to the server broke or the server stopped answering; the next call
                         ///< connects again
    DiskFailure,         ///< the disk or file system under a database file failed to read or write it
    InterruptedSave,     ///< a save cut short left its journal, and the folder cannot be written to finish it
    Cancelled,           ///< the user stopped waiting for the server or for another seat's lock
};

/// Why a file is not a database.
enum class NotADatabaseReason {
    Missing,      ///< nothing of that name
    Folder,       ///< a folder of that name
    EmptyFile,    ///< a file without a byte
    OtherContent, ///< a file whose content the engine does not take for a database
    JetFile,      ///< an old Jet (Access .mdb) database, which is converted, not opened
    OtherProgram, ///< a database that records no schema version and holds none of the program's registers
    /// An old Jet file whose tables could not be listed (a damaged file, or no reader): it may be either of the two.
    JetFileUnread,
};

/// what() is the text the engine or the layer that failed gives; the words a user reads are made where the user
/// is, from the kind and its data (see the windows' and the tool's error wording).
class DatabaseError : public std::runtime_error {
public:
    explicit DatabaseError(const std::string& message) : std::runtime_error(message) {}

    /// "<dataset>: Cannot perform this operation on a closed dataset".
    static DatabaseError datasetClosed(const std::string& dataset);
    static DatabaseError datasetEmpty(const std::string& dataset);
    /// `bothChanged`: the captions of the fields changed at both seats, in the dataset's order.
    static DatabaseError rowChangedElsewhere(std::vector<std::string> bothChanged);
    static DatabaseError rowDeletedElsewhere();
    /// `entry` as the list shows it; `documents`: how many documents (or their assignments) use it.
    static DatabaseError entryInUse(const std::string& dataset, std::string entry, int64_t documents);
    /// `path` absolute; `message` the engine's own text for it.
    static DatabaseError notADatabase(std::string path, NotADatabaseReason reason, const std::string& message);
    /// `path`: the database file, absolute, whether the file or its folder is the one not writable.
    static DatabaseError readOnly(std::string path, const std::string& message);
    /// A save whose answer the lost connection took, read back once connected again: `reached` tells whether the
    /// database holds it.
    static DatabaseError connectionLostDuringSave(bool reached, const std::string& message);
    /// A wait the user stopped. `statementEnded`: the engine confirmed the statement ended without effect, so that
    /// a save under way did not reach the database; otherwise (a server that answers nothing) nobody knows yet.
    static DatabaseError waitCancelled(bool statementEnded, const std::string& message);
    /// `path`: the database file, absolute, whose journal waits in a folder that cannot be written.
    static DatabaseError interruptedSave(std::string path, const std::string& message);
    /// `recorded`: the database's version, 0 where it records none; `upgradeCommand`: the docreg-db command that
    /// brings an older database up to `program`, empty for a newer one.
    static DatabaseError schemaVersion(int recorded, int program, std::string upgradeCommand);
    /// `table`: the table the right is missing on, as the server names it ("" where it names none).
    static DatabaseError permissionDenied(std::string table, const std::string& message);
    /// An error of a kind that carries no data beyond its message (LockWait, StatementTimeout, ConnectionLost,
    /// DiskFailure).
    static DatabaseError ofKind(DatabaseErrorKind kind, const std::string& message);

    DatabaseErrorKind kind() const { return kind_; }
    /// RowChangedElsewhere: the captions of the fields both seats changed.
    const std::vector<std::string>& fieldsChangedOnBothSides() const { return bothChanged_; }
    /// EntryInUse: the entry as the list shows it.
    const std::string& entry() const { return entry_; }
    /// EntryInUse: how many documents use the entry.
    int64_t documents() const { return documents_; }
    /// PermissionDenied: the table the right is missing on.
    const std::string& table() const { return table_; }
    /// NotADatabase, ReadOnly, InterruptedSave: the file's absolute path.
    const std::string& path() const { return path_; }
    NotADatabaseReason notADatabaseReason() const { return reason_; }
    /// SchemaVersion: the version the database records (0: none) and the one the program works with.
    int recordedVersion() const { return recordedVersion_; }
    int programVersion() const { return programVersion_; }
    /// SchemaVersion: the command that upgrades an older database; empty for a newer one.
    const std::string& upgradeCommand() const { return upgradeCommand_; }

    /// ConnectionLost: whether the save under way reached the database, as read back after connecting again;
    /// nothing where no save was under way or it could not be read back. Cancelled: false where the engine
    /// confirmed the cancelled statement had no effect.
    std::optional<bool> saveReachedDatabase() const { return saveReached_; }

    /// The same error, kind and data, with another message: passwords hidden, or what else failed added.
    DatabaseError withMessage(const std::string& message) const;

private:
    DatabaseError(DatabaseErrorKind kind, const std::string& message) : std::runtime_error(message), kind_(kind) {}

    DatabaseErrorKind kind_ = DatabaseErrorKind::Failure;
    std::vector<std::string> bothChanged_;
    std::string entry_;
    int64_t documents_ = 0;
    std::string path_;
    std::string table_;
    NotADatabaseReason reason_ = NotADatabaseReason::OtherContent;
    int recordedVersion_ = 0;
    int programVersion_ = 0;
    std::string upgradeCommand_;
    std::optional<bool> saveReached_;
};

} // namespace docreg
