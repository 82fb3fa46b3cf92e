// Where a docreg-db report goes: --csv FILE or --xlsx FILE, or the terminal as an aligned table.
#pragma once

#include "reports/Report.h"
#include "tools/DatabaseArgument.h"

#include <CLI/CLI.hpp>

#include <ostream>
#include <string>

namespace docreg::tool {

class ReportOutput {
public:
    /// Whether a command may show its report on the terminal, or must be given a file.
    enum class Terminal { Allowed, NotAllowed };

    /// Declares --csv FILE and --xlsx FILE on `command`; the two exclude each other. Their help says whether the
    /// terminal is the other choice or one of the two is required (see requireFile).
    void declare(CLI::App& command, Terminal terminal);
    /// After parsing: a UsageError unless one of the two was given.
    void requireFile(const std::string& command) const;
    bool toFile() const { return !csv_.empty() || !xlsx_.empty(); }
    const std::string& file() const { return csv_.empty() ? xlsx_ : csv_; }
    /// A UsageError when the output file is the database file itself, which writing would destroy.
    void refuseDatabaseFile(const DatabaseArgument& database) const;

    /// Writes the report to the file, or to `terminal` as a table; returns the rows written.
    int64_t write(Report report, std::ostream& terminal) const;

private:
    std::string csv_;
    std::string xlsx_;
};

/// "--from"/"--to" dates: dd.mm.yyyy or yyyy-mm-dd.
std::optional<DateTime> parseDateArgument(const std::string& text);
/// The date option `name`; a UsageError saying how to write it when `text` is no date.
DateTime dateArgument(const std::string& name, const std::string& text);
/// The same as "yyyy-mm-dd".
std::string isoDateArgument(const std::string& name, const std::string& text);

} // namespace docreg::tool
