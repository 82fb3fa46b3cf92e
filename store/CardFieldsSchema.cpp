// The upgrade statements of the card's fields, read from the one schema description.
#include "store/CardFieldsSchema.h"

#include "store/ChangeLogSchema.h"
#include "store/NumberingSchema.h"
#include "store/Schema.h"
#include "store/SchemaDdl.h"

namespace docreg {

// Sorts what the card's version added into whole tables, set aside for the table generator, and
// single columns of older tables, turned into statements at once. The returned order is new
// tables, added columns, the new tables' rules and last their change log triggers, which can only
// be made on tables that exist.
std::vector<std::string> cardFieldsStatements(SqlDialect dialect) {
    std::vector<TableDef> added;
    std::vector<std::string> statements;
    for (const TableDef& table : documentSchema()) {
        if (table.addedIn == kCardFieldsVersion) {
            // A table new in this version is made with all its columns, so it must skip the loop
            // below, which would add them a second time.
            added.push_back(table);
            continue;
        }
        for (const ColumnDef& column : table.columns)
            if (column.addedIn == kCardFieldsVersion)
                for (std::string& statement : addColumnStatements(dialect, table, column))
                    statements.push_back(std::move(statement));
    }
    // The registers' new columns come before the rules that read them.
    SchemaStatements made = schemaStatements(dialect, added);
    std::vector<std::string> out = made.tables;
    out.insert(out.end(), statements.begin(), statements.end());
    out.insert(out.end(), made.rules.begin(), made.rules.end());
    std::vector<std::string> logged = changeLogTriggerStatements(dialect, added);
    out.insert(out.end(), logged.begin(), logged.end());
    return out;
}

// Appends after whatever the caller has put in `out`, so the statements that make the columns
// indexed here must run earlier.
void appendCardRules(SqlDialect dialect, std::vector<std::string>& out) {
    appendNumberingRules(dialect, out);
    out.push_back("CREATE INDEX vhod_duplicates ON vhod (id_source, sender_number, sender_date)");
    out.push_back("CREATE INDEX vhod_duplicate_subjects ON vhod (id_source, tema, date_priem)");
}

} // namespace docreg
