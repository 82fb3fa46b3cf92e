// Whether a new incoming document may be one registered already: the same sender's letter registered twice.
#pragma once

#include "db/Connection.h"

#include <cstdint>
#include <optional>
#include <string>

namespace docreg {

/// What the check looks at of the document being registered. Dates as stored ("2026-03-01"), empty for none.
struct IncomingDocument {
    std::optional<int64_t> sender;
    std::string senderNumber;
    std::string senderDate;
    std::string subject;
    std::string date;
};

/// The document it may repeat.
struct PossibleDuplicate {
    int64_t number;
    std::string regIndex; ///< empty where it has none
    std::string date;     ///< as stored, empty for none
    bool bySenderNumber;  ///< matched by the sender's number and date, not by the subject
};

/// How far apart two letters of one sender with one subject and no number count as one.
inline constexpr int kDuplicateDays = 30;

/// The latest incoming document of the same sender with the same sender's number and date; or, where the new one has
/// no sender's number, with the same subject dated within kDuplicateDays of it. Nothing without a sender, or where
/// none is that close. One query, over the register's index of sender, sender's number and date, or of sender,
/// subject and date.
std::optional<PossibleDuplicate> findPossibleDuplicate(Connection& connection, const IncomingDocument& document);

/// Refuses the registration index `index` typed for document `number` of register `table` (no number for a new one)
/// where another document of the register has it, with a message naming that document. The register's unique index
/// refuses it in any case; this says so in the clerk's words before the save is tried.
void requireIndexFree(Connection& connection, const std::string& table, std::optional<int64_t> number,
                      const std::string& index);

} // namespace docreg
