// The roles made on a server, with their privileges on every table of the schema.
#include "store/RoleSchema.h"

#include "store/ChangeLogSchema.h"
#include "store/FileSchema.h"
#include "store/HistorySchema.h"
#include "store/NumberingSchema.h"
#include "store/RowCountSchema.h"
#include "store/SchemaVersion.h"
#include "store/TextSearchSchema.h"

namespace docreg {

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
    std::vector<std::string> numbering;
    for (const TableDef& table : tables) {
        // Only an administrator sets the numbering rules; a clerk's insert moves the counter on.
        if (table.name == kNumberingTable || table.name == kNumberingCounterTable)
            numbering.push_back(table.name);
        else
            (table.fieldsFromDatabase ? lists : documents).push_back(table.name);
    }
    // A clerk adds, renames and removes a document's files as they change the document, and the triggers of the
    // registers' text index write it as the clerk's statements change what it holds.
    for (const char* table : {kFileTable, kFileChunkTable})
        documents.push_back(table);
    for (const SearchedRegister& searched : searchedRegisters())
        documents.push_back(searched.index);
    std::vector<std::string> all = lists;
    all.insert(all.end(), documents.begin(), documents.end());
    all.insert(all.end(), numbering.begin(), numbering.end());
    for (const char* table :
         {kChangeLogTable, kChangeLogStateTable, kRowCountTable, kSchemaVersionTable, kHistoryTable})
        all.push_back(table);
    auto grant = [](const std::string& privileges, const std::string& on, const char* to) {
        return std::string(" EXECUTE format('GRANT ") + privileges + " ON %s TO %I', " + on + ", " + to + ");";
    };
    // The tables there are, each list for a GRANT: a database being upgraded may still lack a bookkeeping table.
    auto existing = [](const char* into, const std::vector<std::string>& names) {
        std::string array;
        for (const std::string& name : names)
            array += (array.empty() ? "'" : ", '") + name + "'";
        return std::string(" SELECT string_agg(t, ', ') INTO ") + into + " FROM unnest(ARRAY[" + array +
               "]) AS t WHERE to_regclass(t) IS NOT NULL;";
    };
    // Every write of a document adds to the change log and the registers' counts, which a reader folds too; the
    // history is written by its triggers with the owner's rights, and only an administrator may correct it.
    std::string block =
        "DO $$DECLARE clerk text := " + roleNameExpression(Role::Clerk) +
        "; reader text := " + roleNameExpression(Role::Reader) + "; admin text := " + roleNameExpression(Role::Admin) +
        "; everything text; documents text; lists text; counters text; BEGIN"
        " IF NOT (SELECT rolsuper OR rolcreaterole FROM pg_roles WHERE rolname = current_user) THEN RETURN; END IF;"
        " IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = clerk) THEN EXECUTE format('CREATE ROLE %I', clerk);"
        " END IF;"
        " IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = reader) THEN EXECUTE format('CREATE ROLE %I', reader);"
        " END IF;"
        " IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = admin) THEN EXECUTE format('CREATE ROLE %I', admin);"
        " END IF;" +
        existing("everything", all) + existing("documents", documents) + existing("lists", lists) +
        grant("SELECT", "everything", "reader") +
        grant("INSERT, DELETE", "'" + std::string(kRowCountTable) + "'", "reader") +
        grant("SELECT", "everything", "clerk") + grant("INSERT, UPDATE, DELETE", "documents", "clerk") +
        grant("INSERT", "lists", "clerk") + grant("INSERT", "'" + std::string(kChangeLogTable) + "'", "clerk") +
        existing("counters", {kNumberingCounterTable}) + " IF counters IS NOT NULL THEN" +
        grant("INSERT, UPDATE", "counters", "clerk") + " END IF;" +
        grant("INSERT, DELETE", "'" + std::string(kRowCountTable) + "'", "clerk") +
        grant("ALL PRIVILEGES", "everything", "admin") +
        // An administrator gives and takes the other two roles.
        " EXECUTE format('GRANT %I, %I TO %I WITH ADMIN OPTION', clerk, reader, admin);"
        " END$$";
    return {block};
}

} // namespace docreg
