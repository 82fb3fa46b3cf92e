// Jet's stored date-times: a day count from 30 December 1899 with the time of day as its fraction.
#pragma once

#include "db/DateTime.h"

#include <optional>

namespace docreg {

/// Decodes a stored Jet date-time to the second. Before 1899-12-30 the day count is negative and the fraction
/// still runs forward from that day's midnight (-1.25 is 1899-12-29 06:00). Jet keeps years 100 to 9999;
/// anything outside, or not a number, gives nothing.
std::optional<DateTime> decodeJetDate(double stored);

} // namespace docreg
