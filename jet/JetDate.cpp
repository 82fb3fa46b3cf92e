// Decoding of Jet's day-count dates on the proleptic Gregorian calendar.
#include "jet/JetDate.h"

#include <chrono>
#include <cmath>

namespace docreg {

// Turns a stored day count into calendar fields: the range is checked, the number split into whole
// days and rounded seconds, and the days added to 30 December 1899. For example, 2.75 gives
// 1900-01-01 18:00:00.
std::optional<DateTime> decodeJetDate(double stored) {
    constexpr double kFirstDay = -657434;     // 100-01-01
    constexpr double kAfterLastDay = 2958466; // 10000-01-01
    // The lower bound lies a day further out because -657434.5 is still noon of the first day.
    if (!std::isfinite(stored) || stored <= kFirstDay - 1 || stored >= kAfterLastDay)
        return std::nullopt;
    constexpr long long kSecondsPerDay = 24 * 60 * 60;
    double wholeDays = std::trunc(stored);
    long long days = static_cast<long long>(wholeDays);
    long long seconds = std::llround(std::fabs(stored - wholeDays) * kSecondsPerDay);
    // 1.999999 rounds to 86400 seconds; without the carry it would come out as hour 24.
    if (seconds == kSecondsPerDay) {
        ++days;
        seconds = 0;
    }
    using namespace std::chrono;
    year_month_day date{sys_days{1899y / December / 30} + std::chrono::days{days}};
    int year = static_cast<int>(date.year());
    // The carry can push the last half second of 9999 into year 10000.
    if (year < 100 || year > 9999)
        return std::nullopt;
    return DateTime{year,
                    static_cast<int>(static_cast<unsigned>(date.month())),
                    static_cast<int>(static_cast<unsigned>(date.day())),
                    static_cast<int>(seconds / 3600),
                    static_cast<int>(seconds / 60 % 60),
                    static_cast<int>(seconds % 60)};
}

} // namespace docreg
