// The history's entries said in the user's words, and the reports of a document's and a period's changes.
#include "reports/HistoryReport.h"

#include "db/Text.h"
#include "store/HistorySchema.h"
#include "store/Schema.h"

#include <cstdio>

namespace docreg {
namespace {

// Turns stored history entries into sentences and lays them out as report rows. A report function
// reads the entries, has a HistoryWording describe them all at once, and pairs each line with its
// entry by position. The wording consults the schema to choose between a file, a reference list,
// an assignment and a document, and to decide how a stored value reads. Names behind reference
// keys are queried when first needed and kept for the life of the wording object.
const std::string kArrow = " → ";
const std::string kNone = "—";

/// The lookup of `table` whose key column is `column`, where it names a reference list entry.
const LookupColumnDef* referenceLookup(const TableDef& table, std::string_view column) {
    // A key into a table whose fields are not read from the database gives null, and value() then
    // shows it by its column's kind. The pointer leads into `table`, which must outlive it.
    for (const LookupColumnDef& lookup : table.lookups)
        if (lookup.keyColumn == column && tableOfSchema(lookup.table).fieldsFromDatabase)
            return &lookup;
    return nullptr;
}

/// How the user knows the column: its caption, or its name where it has none.
std::string captionOf(const TableDef& table, const std::string& column) {
    for (const ColumnDef& def : table.columns)
        if (def.name == column)
            return def.caption.empty() ? column : def.caption;
    return column;
}

/// The caption under which the registers show entries of the reference list `list` ("Отправитель").
std::string listCaption(const std::string& list) {
    // The first match in schema order decides, so a list used by several columns goes by one
    // caption. A list no lookup uses keeps its table name.
    for (const TableDef& table : documentSchema())
        for (const LookupColumnDef& lookup : table.lookups)
            if (lookup.table == list)
                return captionOf(table, lookup.keyColumn);
    return list;
}

bool isAssignmentTable(const TableDef& table) {
    // Having an owner table is what marks an assignment table here.
    return !table.ownerTable.empty();
}

/// The executor column of an assignment table: the key of its reference lookup.
const LookupColumnDef* executorLookup(const TableDef& table) {
    // Only the first lookup is considered, so an assignment table must list its executor before
    // any other lookup; otherwise its lines fall back to the row number.
    return table.lookups.empty() ? nullptr : referenceLookup(table, table.lookups.front().keyColumn);
}

std::string quotedName(const std::string& text) {
    return "«" + text + "»";
}

/// A file added, renamed or removed, by its name.
std::string fileChange(const HistoryEntry& entry) {
    auto name = [](const std::optional<std::string>& text) { return text ? *text : kNone; };
    // 'I' has only a new name and 'D' only an old one; any other kind is worded as a renaming.
    if (entry.kind == 'I')
        return "Файл добавлен: " + name(entry.newValue);
    if (entry.kind == 'D')
        return "Файл удалён: " + name(entry.oldValue);
    return "Файл переименован: " + name(entry.oldValue) + kArrow + name(entry.newValue);
}

} // namespace

HistoryWording::HistoryWording(Connection& connection, DateFormat dates)
    : connection_(connection), dates_(std::move(dates)) {}

std::string HistoryWording::referenceName(const std::string& table, const std::string& column, int64_t key) {
    // The column belongs to the key because one table could be looked up by different result
    // columns.
    auto found = names_.find({table, column, key});
    if (found != names_.end())
        return found->second;
    // Identifiers cannot be bound as parameters, so the table and column are joined into the text;
    // they come from the schema's lookups, and only the key is bound.
    auto rows = connection_.query("SELECT " + column + " FROM " + table + " WHERE number = ?", {Value::integer(key)});
    // A missing row and an empty name both give the key with a note, such as "№ 7 (удалён из
    // справочника)". That text is cached too, so the query is not repeated.
    std::string name = rows->next() && !rows->isNull(0) ? std::string(rows->textAt(0))
                                                        : "№ " + std::to_string(key) + " (удалён из справочника)";
    names_.emplace(std::tuple{table, column, key}, name);
    return name;
}

std::string HistoryWording::value(const std::string& table, const std::string& field,
                                  const std::optional<std::string>& text) {
    // No value shows as a dash, which keeps it apart from an empty text, shown as «».
    if (!text)
        return kNone;
    const TableDef& def = tableOfSchema(table);
    // References are tried before the column kinds, or the key would show as a bare number. Text
    // that is no integer is shown as stored.
    if (const LookupColumnDef* lookup = referenceLookup(def, field)) {
        if (std::optional<int64_t> key = parseInteger(*text))
            return referenceName(lookup->table, lookup->resultColumn, *key);
        return *text;
    }
    for (const ColumnDef& column : def.columns) {
        if (column.name != field)
            continue;
        // Only "1" reads as yes; any other stored text reads as no.
        if (column.kind == FieldKind::Boolean)
            return *text == "1" ? "да" : "нет";
        if (column.kind == FieldKind::DateTime) {
            // A date that cannot be parsed is shown as stored rather than dropped.
            std::optional<DateTime> date = DateTime::parse(*text);
            return date ? dates_.text(*date) : *text;
        }
        if (column.kind == FieldKind::Text || column.kind == FieldKind::Memo)
            return quotedName(*text);
    }
    return *text;
}

// Works in two passes: the first finds the executor of each assignment, the second writes the
// lines. An entry that changes only a done flag does not name the executor, so the name has to
// come from another entry of the same row.
std::vector<std::string> HistoryWording::describe(const std::vector<HistoryEntry>& entries) {
    // Each assignment's executor, as the newest entry that names one says.
    std::map<std::pair<std::string, int64_t>, std::string> executors;
    for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
        if (isFileHistoryTable(entry->table))
            continue;
        const LookupColumnDef* executor = executorLookup(tableOfSchema(entry->table));
        if (!executor || entry->field != executor->keyColumn)
            continue;
        // A removed assignment has no new value; its old one still names the executor.
        const std::optional<std::string>& key = entry->newValue ? entry->newValue : entry->oldValue;
        // The table is part of the key because rows of different assignment tables may share a
        // number.
        if (key)
            executors[{entry->table, entry->rowKey}] = value(entry->table, executor->keyColumn, key);
    }
    // Every entry yields exactly one line, in order; the reports rely on this when they read
    // lines[i] beside entries[i].
    std::vector<std::string> lines;
    for (const HistoryEntry& entry : entries) {
        if (isFileHistoryTable(entry.table)) {
            lines.push_back(fileChange(entry));
            continue;
        }
        const TableDef& table = tableOfSchema(entry.table);
        std::string line;
        if (table.fieldsFromDatabase) {
            line = "Справочник «" + listCaption(table.name) + "»: ";
            // An entry without a field speaks of the whole row and is named by its number. With a
            // field, 'U' shows both values, 'I' the new one and any other kind the old one.
            if (!entry.field)
                line += "запись № " + std::to_string(entry.rowKey) + (entry.kind == 'I' ? " добавлена" : " удалена");
            else if (entry.kind == 'U')
                line += value(table.name, *entry.field, entry.oldValue) + " переименовано в " +
                        value(table.name, *entry.field, entry.newValue);
            else
                line += (entry.kind == 'I' ? "добавлено " : "удалено ") +
                        value(table.name, *entry.field, entry.kind == 'I' ? entry.newValue : entry.oldValue);
        } else {
            std::string change;
            // Stays empty for a whole-row entry, whose wording below does not use it.
            if (entry.field) {
                std::string caption = captionOf(table, *entry.field);
                if (entry.kind == 'U')
                    change = caption + ": " + value(table.name, *entry.field, entry.oldValue) + kArrow +
                             value(table.name, *entry.field, entry.newValue);
                else
                    change = caption + ": " +
                             value(table.name, *entry.field, entry.kind == 'I' ? entry.newValue : entry.oldValue);
            }
            if (isAssignmentTable(table)) {
                auto executor = executors.find({entry.table, entry.rowKey});
                // Without a recorded executor the assignment goes by its row number, as in "№ 12".
                std::string who = executor == executors.end() ? "№ " + std::to_string(entry.rowKey) : executor->second;
                if (!entry.field)
                    line = (entry.kind == 'I' ? "Поручение дано: " : "Поручение снято: ") + who;
                else
                    line = "Поручение (" + who + "): " + change;
            } else if (!entry.field) {
                line = entry.kind == 'I' ? "Документ зарегистрирован" : "Документ удалён";
            } else {
                line = change;
            }
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

std::string HistoryWording::when(const HistoryEntry& entry) const {
    // The first 19 characters hold "2026-01-26 14:03:12"; anything after the seconds, such as a
    // fraction, is cut off. A time that still cannot be parsed is returned whole.
    std::optional<DateTime> time = DateTime::parse(std::string_view(entry.when).substr(0, 19));
    if (!time)
        return entry.when;
    char clock[16];
    std::snprintf(clock, sizeof clock, " %02d:%02d:%02d", time->hour, time->minute, time->second);
    return dates_.text(*time) + clock;
}

Report documentHistoryReport(Connection& connection, const std::string& registerTable, int64_t document,
                             const DateFormat& dates) {
    std::vector<HistoryEntry> entries = readDocumentHistory(connection, registerTable, document);
    // That an assignment given or taken belongs to this document goes without saying.
    std::erase_if(entries, [](const HistoryEntry& entry) {
        // Updates of the owner column stay, since they show an assignment moving between
        // documents. The erasing has to come before describe(), or lines and entries would no
        // longer match by position.
        return entry.kind != 'U' && !isFileHistoryTable(entry.table) &&
               entry.field == tableOfSchema(entry.table).ownerColumn;
    });
    HistoryWording wording(connection, dates);
    std::vector<std::string> lines = wording.describe(entries);
    std::vector<std::vector<Value>> rows;
    for (size_t i = 0; i < entries.size(); ++i)
        rows.push_back({Value::text(wording.when(entries[i])), Value::text(entries[i].who), Value::text(lines[i])});
    return Report{.name = "История документа",
                  .title = "История документа № " + std::to_string(document),
                  .columns = {{"Когда"}, {"Кто"}, {"Что изменено"}},
                  .rows = heldRows(std::move(rows)),
                  .dates = dates};
}

// Unlike the history of one document, this keeps the entries for an assignment's owner column, as
// the reader has no single document in view.
Report periodHistoryReport(Connection& connection, const HistoryPeriod& period, const DateFormat& dates) {
    std::vector<HistoryEntry> entries = readPeriodHistory(connection, period);
    HistoryWording wording(connection, dates);
    std::vector<std::string> lines = wording.describe(entries);
    std::vector<std::vector<Value>> rows;
    for (size_t i = 0; i < entries.size(); ++i)
        rows.push_back({Value::text(entries[i].when), Value::text(entries[i].who), Value::text(entries[i].table),
                        Value::integer(entries[i].document), Value::text(lines[i])});
    std::string title = "Изменения";
    // The title names only the limits that were set. A limit that is given must be a date
    // DateTime::parse can read, as its result is used directly.
    if (period.from)
        title += " с " + dates.text(*DateTime::parse(*period.from));
    if (period.to)
        title += " по " + dates.text(*DateTime::parse(*period.to));
    if (period.user)
        title += ", пользователь " + *period.user;
    return Report{.name = "Изменения",
                  .title = title,
                  .columns = {{"Когда"}, {"Кто"}, {"Таблица"}, {"Документ", ReportCellKind::Integer}, {"Что изменено"}},
                  .rows = heldRows(std::move(rows)),
                  .dates = dates};
}

} // namespace docreg
