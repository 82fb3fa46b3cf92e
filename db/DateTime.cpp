// Parsing and formatting of stored date-times.
#include "db/DateTime.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace docreg {
namespace {

// Reads stored date text into a DateTime, writes it back as ISO text, and converts dates to and
// from day numbers. The parser moves one position through the text: each helper advances it past
// what it accepted, and parse succeeds only if the position ends at the end of the text. The range
// checks sit in parse, while the formatters and day-number conversions take the fields as they
// are.
bool readDigits(std::string_view text, size_t& pos, size_t count, int& out) {
    if (pos + count > text.size())
        return false;
    int value = 0;
    for (size_t i = 0; i < count; ++i) {
        char c = text[pos + i];
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    // Position and output change only after all digits have passed, so a failed read leaves both
    // as they were.
    pos += count;
    out = value;
    return true;
}

bool expect(std::string_view text, size_t& pos, char c) {
    if (pos < text.size() && text[pos] == c) {
        ++pos;
        return true;
    }
    return false;
}

// The month must be 1 to 12, as it indexes the table; parse checks it first. 2000 is a leap year
// through the 400 rule, 1900 is not.
int daysInMonth(int year, int month) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

} // namespace

std::string DateTime::toIsoDate() const {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", year, month, day);
    return buffer;
}

// A time of exactly 00:00:00 is written as the date alone, so "2024-03-05T00:00" comes back as
// "2024-03-05".
std::string DateTime::toIsoString() const {
    if (!hasTime())
        return toIsoDate();
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", year, month, day, hour, minute, second);
    return buffer;
}

std::optional<DateTime> DateTime::parse(std::string_view text) {
    DateTime result;
    size_t pos = 0;
    if (!readDigits(text, pos, 4, result.year) || !expect(text, pos, '-') || !readDigits(text, pos, 2, result.month) ||
        !expect(text, pos, '-') || !readDigits(text, pos, 2, result.day))
        return std::nullopt;
    if (result.month < 1 || result.month > 12 || result.day < 1 || result.day > daysInMonth(result.year, result.month))
        return std::nullopt;
    if (pos < text.size() && (text[pos] == 'T' || text[pos] == ' ')) {
        ++pos;
        if (!readDigits(text, pos, 2, result.hour) || !expect(text, pos, ':') ||
            !readDigits(text, pos, 2, result.minute))
            return std::nullopt;
        // Seconds are optional, but a colon after the minutes must be followed by two digits.
        if (expect(text, pos, ':') && !readDigits(text, pos, 2, result.second))
            return std::nullopt;
        if (expect(text, pos, '.'))
            while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9')
                ++pos;
        if (result.hour > 23 || result.minute > 59 || result.second > 59)
            return std::nullopt;
        // Whatever follows the zone mark is skipped unread and the time is not shifted:
        // "2024-03-05T10:30+03" stays 10:30. A zone directly after the date is refused, as this
        // step belongs to the time part.
        if (pos < text.size() && (text[pos] == 'Z' || text[pos] == '+' || text[pos] == '-'))
            pos = text.size();
    }
    if (pos != text.size())
        return std::nullopt;
    return result;
}

std::string normalizedDate(std::string_view text) {
    auto date = DateTime::parse(text);
    return date ? date->toIsoString() : std::string();
}

DateTime DateTime::now() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
#ifdef _WIN32
    // The Windows function takes its arguments in the opposite order to the POSIX one.
    localtime_s(&local, &now);
#else
    localtime_r(&now, &local);
#endif
    // tm counts years from 1900 and months from 0, so 124 and 2 become 2024 and 3.
    return DateTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec};
}

DateTime DateTime::today() {
    return now().date();
}

// 1 January 1970 gives 0, the day before it -1, and 1 March 2000 gives 11017.
int64_t DateTime::dayNumber() const {
    using namespace std::chrono;
    return sys_days(year_month_day(std::chrono::year(year), std::chrono::month(static_cast<unsigned>(month)),
                                   std::chrono::day(static_cast<unsigned>(day))))
        .time_since_epoch()
        .count();
}

DateTime DateTime::fromDayNumber(int64_t dayNumber) {
    using namespace std::chrono;
    year_month_day date{sys_days(days(dayNumber))};
    return DateTime{static_cast<int>(date.year()), static_cast<int>(static_cast<unsigned>(date.month())),
                    static_cast<int>(static_cast<unsigned>(date.day()))};
}

} // namespace docreg
