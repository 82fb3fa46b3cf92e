// The roles made on a server, with their privileges on every table of the schema.
#include "store/RoleSchema.h"

#include "store/ChangeLogSchema.h"
#include "store/HistorySchema.h"
#include "store/RowCountSchema.h"
#include "store/SchemaVersion.h"

namespace docreg {
namespace {

std::string listOf(const std::vector<std::string>& names) {
    std::string list;
    for (const std::string& name : names)
        list += (list.empty() ? "" : ", ") + name;
    return list;
}

} // namespace

const char* roleWord(Role role) {
    switch (role) {
    case Role::Clerk:
        return "clerk";
    case Role::Reader:
        return "reader";
    case Role::Admin:
        return "admin";
    }
    return "reader";
}

std::string roleNameExpression(Role role) {
    return std::string("current_database() || '_") + roleWord(role) + "'";
}

std::vector<std::string> roleStatements(SqlDialect dialect, const std::vector<TableDef>& tables) {
    if (dialect == SqlDialect::Sqlite)
        return {};
    std::vector<std::string> lists, documents;
    for (const TableDef& table : tables)
        (table.fieldsFromDatabase ? lists : documents).push_back(table.name);
    std::vector<std::string> all = lists;
    all.insert(all.end(), documents.begin(), documents.end());
    for (const char* table :
         {kChangeLogTable, kChangeLogStateTable, kRowCountTable, kSchemaVersionTable, kHistoryTable})
        all.push_back(table);
    auto grant = [](const std::string& privileges, const std::string& on, const char* to) {
        return " EXECUTE format('GRANT " + privileges + " ON " + on + " TO %I', " + to + ");";
    };
    // Every write of a document adds to the change log and the registers' counts, which a reader folds too; the
    // history is written by its triggers with the owner's rights, and only an administrator may correct it.
    std::string block =
        "DO $$DECLARE clerk text := " + roleNameExpression(Role::Clerk) +
        "; reader text := " + roleNameExpression(Role::Reader) + "; admin text := " + roleNameExpression(Role::Admin) +
        "; BEGIN"
        " IF NOT (SELECT rolsuper OR rolcreaterole FROM pg_roles WHERE rolname = current_user) THEN RETURN; END IF;"
        " IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = clerk) THEN EXECUTE format('CREATE ROLE %I', clerk);"
        " END IF;"
        " IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = reader) THEN EXECUTE format('CREATE ROLE %I', reader);"
        " END IF;"
        " IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = admin) THEN EXECUTE format('CREATE ROLE %I', admin);"
        " END IF;" +
        grant("SELECT", listOf(all), "reader") + grant("INSERT, DELETE", kRowCountTable, "reader") +
        grant("SELECT", listOf(all), "clerk") + grant("INSERT, UPDATE, DELETE", listOf(documents), "clerk") +
        grant("INSERT", listOf(lists), "clerk") + grant("INSERT", kChangeLogTable, "clerk") +
        grant("INSERT, DELETE", kRowCountTable, "clerk") + grant("ALL PRIVILEGES", listOf(all), "admin") +
        // An administrator gives and takes the other two roles.
        " EXECUTE format('GRANT %I, %I TO %I WITH ADMIN OPTION', clerk, reader, admin);"
        " END$$";
    return {block};
}

} // namespace docreg
