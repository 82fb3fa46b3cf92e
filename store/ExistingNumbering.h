// Numbering the documents a register held before it had a rule: each one without an index gets the next number of
// its year by the register's rule, oldest first, and the rule's counters move on past them.
#pragma once

#include "db/Connection.h"
#include "db/DateTime.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace docreg {

struct NumberedDocument {
    int64_t number = 0;
    std::optional<DateTime> date;
    std::string regIndex;
};

/// A counter of the rule moved on: its year (0 for a sequence that never restarts) and its last number before and
/// after.
struct CounterMove {
    int year = 0;
    int64_t lastBefore = 0;
    int64_t lastAfter = 0;
};

struct ExistingNumbering {
    std::vector<NumberedDocument> documents; ///< in the order they were numbered
    std::vector<CounterMove> counters;       ///< by year
};

/// Gives every document of register `table` ("vhod", "vihod") whose index is empty the next number of its year's
/// sequence by the register's rule, oldest first by date and number; a document without a date is numbered in
/// `today`'s year after the dated ones, as the database numbers one inserted so. All in one transaction, the rule's
/// counters moved on by as many as were numbered, so that the next document inserted continues after them and no
/// desk inserting meanwhile gets one of these numbers. With `dryRun` the transaction is rolled back: the result says
/// what would be done and nothing changes. A register without a rule, or an index that another document of the
/// register has already, throws a DatabaseError and changes nothing.
ExistingNumbering numberExistingDocuments(Connection& connection, std::string_view table, const DateTime& today,
                                          bool dryRun);

} // namespace docreg
