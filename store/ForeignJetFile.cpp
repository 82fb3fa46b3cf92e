// An old Jet file told apart by its tables, read by the guarded reader so that a damaged file cannot harm the caller.
#include "store/ForeignJetFile.h"

#include "jet/GuardedJetSource.h"
#include "store/SchemaVersion.h"

namespace docreg {
namespace {

// The registers' table names are plain ASCII, alike in every code page a Jet 3 file may keep its names in.
constexpr const char* kTableNamesCodePage = "CP1251";

} // namespace

DatabaseError recogniseForeignJetFile(const DatabaseError& error, const std::vector<std::string>& readerCommand,
                                      const JetReaderLimits& limits) {
    if (error.kind() != DatabaseErrorKind::NotADatabase || error.notADatabaseReason() != NotADatabaseReason::JetFile)
        return error;
    if (readerCommand.empty())
        return DatabaseError::notADatabase(error.path(), NotADatabaseReason::JetFileUnread,
                                           "no reader of Jet files was found: docreg-db is not installed");
    std::vector<std::string> tables;
    try {
        tables = GuardedJetSource(error.path(), readerCommand, kTableNamesCodePage, limits).tableNames();
    } catch (const DatabaseError& unread) {
        return DatabaseError::notADatabase(error.path(), NotADatabaseReason::JetFileUnread, unread.what());
    }
    if (holdsRegisters(tables))
        return error;
    return DatabaseError::notADatabase(error.path(), NotADatabaseReason::OtherProgram,
                                       "'" + error.path() +
                                           "' is a Jet database of another program: it holds none of docreg's "
                                           "registers.");
}

} // namespace docreg
