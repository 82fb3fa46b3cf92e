// Report files and the terminal table of docreg-db.
#include "tools/ReportOutput.h"

#include "sheets/SheetFile.h"
#include "sheets/TextTable.h"
#include "tools/ToolCommand.h"

#include <cstdio>
#include <filesystem>

namespace docreg::tool {

// Binds the two file options to csv_ and xlsx_ and lets those strings decide the rest: both empty
// means the terminal, a filled csv_ means CSV, otherwise a workbook. The parser fills them, so the
// checks and write() make sense only after parsing. The date helpers further down turn option text
// into a DateTime, and dateArgument raises a UsageError for what cannot be read.
void ReportOutput::declare(CLI::App& command, Terminal terminal) {
    const std::string choice =
        terminal == Terminal::Allowed ? " instead of showing it" : "; --csv or --xlsx is required";
    CLI::Option* csv =
        command.add_option("--csv", csv_, "Write the report to FILE as CSV (UTF-8, fields separated by ';')" + choice);
    CLI::Option* xlsx = command.add_option("--xlsx", xlsx_, "Write the report to FILE as an Excel workbook" + choice);
    csv->type_name("FILE");
    xlsx->type_name("FILE");
    csv->excludes(xlsx);
    xlsx->excludes(csv);
}

void ReportOutput::requireFile(const std::string& command) const {
    if (!toFile())
        throw UsageError(command + " needs --csv FILE or --xlsx FILE");
}

// equivalent compares the files themselves, so another spelling of the path or a link to the
// database is caught too. With the error code passed in, an output file that does not exist yet
// gives false instead of an exception.
void ReportOutput::refuseDatabaseFile(const DatabaseArgument& database) const {
    std::error_code error;
    if (toFile() && !database.onServer() && std::filesystem::equivalent(file(), database.file(), error))
        throw UsageError(file() + " is the database file; write the report to another file");
}

int64_t ReportOutput::write(Report report, std::ostream& terminal) const {
    if (toFile())
        return writeSheetFile(report, file(), csv_.empty() ? SheetFormat::Xlsx : SheetFormat::Csv);
    ReportTable table = readAll(std::move(report));
    writeTextTable(table, terminal);
    return static_cast<int64_t>(table.rows.size());
}

std::optional<DateTime> parseDateArgument(const std::string& text) {
    int day = 0, month = 0, year = 0;
    char end = 0;
    // Exactly 3 means that %c found nothing after the year, and the length refuses short forms:
    // "1.2.2024" yields three numbers but has 8 characters.
    if (std::sscanf(text.c_str(), "%2d.%2d.%4d%c", &day, &month, &year, &end) == 3 && text.size() == 10) {
        // The field widths limit the text to 10 characters, so it fits with its terminating null:
        // "01.02.2024" becomes "2024-02-01".
        char iso[16];
        std::snprintf(iso, sizeof iso, "%04d-%02d-%02d", year, month, day);
        return DateTime::parse(iso);
    }
    auto date = DateTime::parse(text);
    // These options name whole days, so a text that carries a time is refused rather than cut.
    if (date && date->hasTime())
        return std::nullopt;
    return date;
}

DateTime dateArgument(const std::string& name, const std::string& text) {
    auto date = parseDateArgument(text);
    if (!date)
        throw UsageError(name + ": '" + text + "' is not a date; write it as dd.mm.yyyy or yyyy-mm-dd");
    return *date;
}

std::string isoDateArgument(const std::string& name, const std::string& text) {
    return dateArgument(name, text).toIsoDate();
}

} // namespace docreg::tool
