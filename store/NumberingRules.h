// A register's numbering rule as the clerk sets it: the template, whether the sequence restarts each year, the next
// number; read from and written to the database's rules and counters.
#pragma once

#include "db/Connection.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace docreg {

struct NumberingRule {
    std::string templateText;
    bool yearly = false;
    /// The number the next document gets: of `year` for a yearly sequence.
    int64_t nextValue = 1;
};

/// The rule of register `table` ("vhod", "vihod") with its next number in `year`; nothing where it has none.
std::optional<NumberingRule> readNumberingRule(Connection& connection, std::string_view table, int year);

/// Sets the rule of `table` all or nothing (in the caller's transaction when one is open); the next document inserted
/// is numbered by it, from `nextValue` on in `year` (for every year when the sequence does not restart). A template
/// that breaks a rule throws std::invalid_argument (see parseNumberingTemplate) and changes nothing; so does a next
/// value below 1.
void writeNumberingRule(Connection& connection, std::string_view table, const NumberingRule& rule, int year);

/// Removes the rule of `table`: the documents inserted from now on get no index.
void removeNumberingRule(Connection& connection, std::string_view table);

} // namespace docreg
