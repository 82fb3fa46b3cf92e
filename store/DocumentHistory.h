// Reading the history the database keeps: one document's, with its assignments, its files and the renames of the
// reference entries it uses, or a period's; and trimming its oldest entries.
#pragma once

#include "db/Connection.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace docreg {

/// One entry of the history (see kHistoryTable).
struct HistoryEntry {
    int64_t seq = 0;
    std::string table;
    int64_t document = 0;
    int64_t rowKey = 0;
    char kind = 'U'; ///< 'I' inserted, 'U' changed, 'D' deleted
    std::optional<std::string> field;
    std::optional<std::string> oldValue;
    std::optional<std::string> newValue;
    std::string who;
    std::string when; ///< "yyyy-mm-dd hh:mm:ss" and the zone, as the writer's clock had it
};

/// The history of document `document` of the register `registerTable` ("vhod", "vihod"), newest first: its own
/// entries, its assignments', its files', and the renames of the reference entries its entries name. An error when the
/// database keeps no history.
std::vector<HistoryEntry> readDocumentHistory(Connection& connection, const std::string& registerTable,
                                              int64_t document);

/// Which entries of a period to read: dates as "yyyy-mm-dd", both included; `user` exactly.
struct HistoryPeriod {
    std::optional<std::string> from;
    std::optional<std::string> to;
    std::optional<std::string> user;
};

/// The entries of every table within `period`, oldest first.
std::vector<HistoryEntry> readPeriodHistory(Connection& connection, const HistoryPeriod& period);

/// Deletes the entries made before the day `isoDate` ("yyyy-mm-dd"); returns how many. On a server only an
/// administrator's role may: the server refuses anyone else.
int64_t trimHistory(Connection& connection, const std::string& isoDate);

} // namespace docreg
