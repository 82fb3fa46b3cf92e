// The commands' shared prologue and error tail, and the one place that words the tool's errors.
#include "tools/CommandRun.h"

#include "db/ConnectionFactory.h"
#include "db/ConnectionString.h"
#include "db/DatabaseError.h"
#include "db/JetFile.h"
#include "store/ForeignJetFile.h"
#include "store/JetFileAdvice.h"
#include "store/SchemaVersion.h"
#include "store/TextSearchSchema.h"
#include "tools/JetReaderCommand.h"
#include "tools/PasswordSources.h"

#include <iostream>
#include <optional>

namespace docreg::tool {

// Opens databases for the commands and turns their failures into one worded message and exit code
// 1. runReporting catches the exception, has failureText word it, hides passwords and prints
// through reportFailure. runOnDatabase adds the opening to that, and runOnCurrentDatabase adds a
// schema check on top, so the outer layers leave reporting to the inner one.
std::string failureText(const std::exception& error) {
    auto* databaseError = dynamic_cast<const DatabaseError*>(&error);
    // A file the reader cannot make out stays an old file to convert: its import says what is wrong with it.
    if (databaseError && databaseError->kind() == DatabaseErrorKind::NotADatabase &&
        (databaseError->notADatabaseReason() == NotADatabaseReason::JetFile ||
         databaseError->notADatabaseReason() == NotADatabaseReason::JetFileUnread))
        return jetFileAdvice(databaseError->path());
    // Empty advice, which is also what an error of another type gets, falls through to the next
    // test.
    if (std::string advice = databaseError ? foreignDatabaseAdvice(*databaseError) : ""; !advice.empty())
        return advice;
    if (databaseError && databaseError->kind() == DatabaseErrorKind::SchemaVersion)
        return schemaVersionAdvice(*databaseError);
    return error.what();
}

int reportFailure(const std::string& message) {
    std::cerr << "docreg-db: " << message << "\n";
    return 1;
}

std::unique_ptr<Connection> openDatabase(const std::string& connectionString) {
    try {
        return openConnection(connectionString);
    } catch (const DatabaseError& e) {
        // Only a request for a password leads to a second attempt; other failures go through both
        // recognisers, the inner result feeding the outer, and are thrown on.
        if (!serverAskedForPassword(e))
            throw recogniseForeignJetFile(recogniseJetFile(e), jetReaderCommand());
        std::optional<std::string> typed = askPasswordOnTerminal(connectionString);
        // With no password typed, the server's first error is rethrown unchanged.
        if (!typed)
            throw;
        std::string withPassword = ConnectionString::parse(connectionString).textWithPassword(*typed);
        try {
            return openConnection(withPassword);
        } catch (const DatabaseError& again) {
            // The typed password is unknown to the caller, whose own connection string lacks it,
            // so runReporting could not hide it. It has to be removed here.
            throw again.withMessage(hidePasswords(again.what(), withPassword));
        }
    }
}

int runReporting(const std::function<int()>& work, const std::string& connectionString, const std::string& context) {
    try {
        return work();
    } catch (const std::exception& e) {
        return reportFailure(hidePasswords(context + failureText(e), connectionString));
    }
}

int runOnDatabase(const DatabaseArgument& database, const std::function<void(Connection&)>& work) {
    std::string connectionString = database.connectionString();
    return runReporting(
        [&] {
            // The temporary connection lives until this statement ends, so it is open throughout
            // `work`, which must not keep a reference to it.
            work(*openDatabase(connectionString));
            return 0;
        },
        connectionString);
}

int runOnCurrentDatabase(const DatabaseArgument& database, const std::function<void(Connection&)>& work) {
    return runOnDatabase(database, [&](Connection& connection) {
        // A refusal throws before `work` sees the connection, and runOnDatabase reports it.
        requireCurrentSchema(connection, database.connectionString());
        work(connection);
    });
}

void changeAllOrNothing(const std::function<void()>& change) {
    try {
        change();
    } catch (const std::exception& e) {
        // Nothing is undone here: `change` itself must roll back. Only the text is carried over,
        // so "disk full" becomes "disk full; the database is left as it was".
        throw DatabaseError(std::string(e.what()) + "; the database is left as it was");
    }
}

void warnOfTextSearchLocale(Connection& connection) {
    if (std::optional<std::string> problem = textSearchLocaleProblem(connection))
        std::cerr << "docreg-db: warning: " << *problem << "\n";
}

} // namespace docreg::tool
