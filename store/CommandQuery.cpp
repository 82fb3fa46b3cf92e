// Execution of command statements through the connection.
#include "store/CommandQuery.h"

#include "db/Connection.h"
#include "db/DatabaseError.h"
#include "db/JetSql.h"

namespace docreg {

// Refuses a missing connection or an empty text with an error naming the command, then translates
// the Jet text and returns the connection's count of changed rows.
long long CommandQuery::execSql() {
    if (!connection_)
        throw DatabaseError(name_ + ": Missing Connection or ConnectionString");
    if (sql_.empty())
        throw DatabaseError(name_ + ": CommandText does not return a result set");
    return connection_->execute(translateJetStatement(sql_));
}

} // namespace docreg
