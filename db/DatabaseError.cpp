// The store's errors with their data, and the fixed texts the engine gives for them.
#include "db/DatabaseError.h"

namespace docreg {
namespace {

/// A save that finds the row changed or gone gives this text, whichever it was.
const char* const kRowCannotBeLocated =
    "Row cannot be located for updating. Some values may have been changed since it was last read.";

} // namespace

// Builds the store's errors, one factory for each situation, so that a kind travels together with
// the data its readers expect. The factories go through the private constructor that sets the
// kind, then fill in the fields that belong to it; the others keep their defaults. Callers tell
// errors apart by kind and data, since texts can coincide. withMessage alone starts from an
// existing error.
DatabaseError DatabaseError::datasetClosed(const std::string& dataset) {
    return {DatabaseErrorKind::DatasetClosed, dataset + ": Cannot perform this operation on a closed dataset"};
}

DatabaseError DatabaseError::datasetEmpty(const std::string& dataset) {
    return {DatabaseErrorKind::DatasetEmpty, dataset + ": Cannot perform this operation on an empty dataset"};
}

DatabaseError DatabaseError::rowChangedElsewhere(std::vector<std::string> bothChanged) {
    DatabaseError error(DatabaseErrorKind::RowChangedElsewhere, kRowCannotBeLocated);
    error.bothChanged_ = std::move(bothChanged);
    return error;
}

DatabaseError DatabaseError::rowDeletedElsewhere() {
    // Same text as for a changed row; only the kind tells the two apart.
    return {DatabaseErrorKind::RowDeletedElsewhere, kRowCannotBeLocated};
}

DatabaseError DatabaseError::entryInUse(const std::string& dataset, std::string entry, int64_t documents) {
    DatabaseError error(DatabaseErrorKind::EntryInUse,
                        dataset + ": the row is used by " + std::to_string(documents) + " rows");
    // The entry is not part of the message, which for 3 documents ends in "the row is used by 3
    // rows"; a reader who wants to name it takes it from entry().
    error.entry_ = std::move(entry);
    error.documents_ = documents;
    return error;
}

DatabaseError DatabaseError::notADatabase(std::string path, NotADatabaseReason reason, const std::string& message) {
    DatabaseError error(DatabaseErrorKind::NotADatabase, message);
    error.path_ = std::move(path);
    error.reason_ = reason;
    return error;
}

DatabaseError DatabaseError::withMessage(const std::string& message) const {
    // The copy carries the kind and all data. The assignment below then replaces just the base
    // part, so openConnection can mask a password without turning, say, a PermissionDenied into a
    // plain Failure.
    DatabaseError error(*this);
    // The text of a runtime_error is set only by constructing one.
    static_cast<std::runtime_error&>(error) = std::runtime_error(message);
    return error;
}

DatabaseError DatabaseError::readOnly(std::string path, const std::string& message) {
    DatabaseError error(DatabaseErrorKind::ReadOnly, message);
    error.path_ = std::move(path);
    return error;
}

DatabaseError DatabaseError::permissionDenied(std::string table, const std::string& message) {
    DatabaseError error(DatabaseErrorKind::PermissionDenied, message);
    error.table_ = std::move(table);
    return error;
}

DatabaseError DatabaseError::connectionLostDuringSave(bool reached, const std::string& message) {
    DatabaseError error(DatabaseErrorKind::ConnectionLost, message);
    // Set for both outcomes: false means the save is known to be absent, which differs from the
    // unset state of an error made by ofKind.
    error.saveReached_ = reached;
    return error;
}

DatabaseError DatabaseError::waitCancelled(bool statementEnded, const std::string& message) {
    DatabaseError error(DatabaseErrorKind::Cancelled, message);
    // Only a confirmed end justifies false. Otherwise the field stays unset, meaning unknown, and
    // a caller must not take that as "not saved".
    if (statementEnded)
        error.saveReached_ = false;
    return error;
}

DatabaseError DatabaseError::interruptedSave(std::string path, const std::string& message) {
    DatabaseError error(DatabaseErrorKind::InterruptedSave, message);
    error.path_ = std::move(path);
    return error;
}

DatabaseError DatabaseError::schemaVersion(int recorded, int program, std::string upgradeCommand) {
    // Zero stands for no recorded version and gets its own wording; with 3 recorded and 5 in the
    // program the text reads "The database has the schema version 3; this program works with the
    // version 5".
    std::string has =
        recorded == 0 ? "records no schema version" : "has the schema version " + std::to_string(recorded);
    DatabaseError error(DatabaseErrorKind::SchemaVersion,
                        "The database " + has + "; this program works with the version " + std::to_string(program));
    error.recordedVersion_ = recorded;
    error.programVersion_ = program;
    error.upgradeCommand_ = std::move(upgradeCommand);
    return error;
}

DatabaseError DatabaseError::ofKind(DatabaseErrorKind kind, const std::string& message) {
    return {kind, message};
}

} // namespace docreg
