// A calendar date with time of day, as the registers store it (ISO-8601 text in the database).
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace docreg {

struct DateTime {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;

    auto operator<=>(const DateTime&) const = default;

    bool hasTime() const { return hour != 0 || minute != 0 || second != 0; }

    /// "yyyy-mm-dd" for a date at midnight, "yyyy-mm-dd hh:mm:ss" otherwise.
    std::string toIsoString() const;
    /// "yyyy-mm-dd" regardless of the time of day.
    std::string toIsoDate() const;

    /// Accepts "yyyy-mm-dd", optionally followed by 'T' or ' ' and "hh:mm[:ss[.fff]]"; a trailing
    /// time-zone suffix ("Z", "+03" ...) is ignored. Returns nothing for anything else or an
    /// impossible date.
    static std::optional<DateTime> parse(std::string_view text);
    /// The computer's local date and time of day.
    static DateTime now();
    /// The computer's local date, at midnight.
    static DateTime today();

    /// The same day at midnight.
    DateTime date() const { return DateTime{year, month, day}; }
    /// Days since 1 January 1970 (negative before), whatever the time of day; dates differ by their day numbers.
    int64_t dayNumber() const;
    /// The date `dayNumber` days after 1 January 1970, at midnight.
    static DateTime fromDayNumber(int64_t dayNumber);
};

/// The date in the form toIsoString gives, or "" when the text is not a date; such texts order as the dates do.
std::string normalizedDate(std::string_view text);

} // namespace docreg
