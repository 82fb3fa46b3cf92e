// The history in the user's words, as a report: one document's changes for its card and the terminal, or a
// period's for an auditor.
#pragma once

#include "db/Connection.h"
#include "reports/Report.h"
#include "store/DocumentHistory.h"

#include <map>
#include <string>
#include <vector>

namespace docreg {

/// Says history entries as the user reads them: field captions, yes and no, dates in the report's format,
/// reference entries by name («Выполнено: нет → да», «Отправитель: ООО Север → ООО Юг»).
class HistoryWording {
public:
    /// Names are read from `connection` as they are needed; it must outlive the wording.
    HistoryWording(Connection& connection, DateFormat dates);

    /// One line per entry of `entries`, in their order. An assignment's lines name its executor, the newest one
    /// the entries record for it.
    std::vector<std::string> describe(const std::vector<HistoryEntry>& entries);
    /// When an entry was made: its date in the report's format and the time of day ("26.01.2026 14:03:12").
    std::string when(const HistoryEntry& entry) const;

private:
    std::string value(const std::string& table, const std::string& field, const std::optional<std::string>& text);
    std::string referenceName(const std::string& table, const std::string& column, int64_t key);

    Connection& connection_;
    DateFormat dates_;
    std::map<std::tuple<std::string, std::string, int64_t>, std::string> names_;
};

/// Document `document` of `registerTable`, newest change first: when, who, what.
Report documentHistoryReport(Connection& connection, const std::string& registerTable, int64_t document,
                             const DateFormat& dates);

/// Every change within `period`, oldest first: when, who, the table, the document, what.
Report periodHistoryReport(Connection& connection, const HistoryPeriod& period, const DateFormat& dates);

} // namespace docreg
