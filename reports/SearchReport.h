// The documents a text search finds, as a report: for the database tool's terminal table and its files.
#pragma once

#include "db/Connection.h"
#include "reports/Report.h"
#include "workflow/TextSearch.h"

#include <string_view>

namespace docreg {

/// The first `limit` documents of both registers that `query` (as typed) finds, in `order`: register, number, date,
/// sender and subject. A SearchQueryError for a query that cannot be searched.
ReportTable searchReport(Connection& connection, std::string_view query, SearchOrder order, size_t limit,
                         const DateFormat& dates = DateFormat::russian());

/// How the search names a register in its results: "Входящие" or "Исходящие".
const char* searchRegisterName(bool incoming);

} // namespace docreg
