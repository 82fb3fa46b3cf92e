// How reports write their dates as text: the day, month and year fields of a regional short date format.
#pragma once

#include "db/DateTime.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace docreg {

/// A date pattern in the letters Qt and Unicode use for numeric dates: `d` and `dd` the day, `M` and `MM` the
/// month, `yy` and `yyyy` the year, text in single quotes as it is (`''` a quote), any character that is not a
/// letter as it is. The digits are those of the region, from its zero on.
class DateFormat {
public:
    /// The format of `pattern`, or nothing when it holds other letters (names of months or days, a time of day).
    static std::optional<DateFormat> ofPattern(std::string_view pattern, char32_t zeroDigit = U'0');
    /// The format of a C library's date format (`nl_langinfo(D_FMT)`, "%d.%m.%Y"): %d, %-d and %e (without its
    /// padding blank) the day, %m and %-m the month, %y and %Y the year, %D and %F, %% a percent sign; nothing for
    /// any other conversion.
    static std::optional<DateFormat> ofStrftime(std::string_view format);
    /// 22.12.2026: the office's own format, for a session that names no region.
    static const DateFormat& russian();

    /// The date, its time of day left out.
    std::string text(const DateTime& date) const;
    /// The same, appended to `out`: for writers of a million cells.
    void append(std::string& out, const DateTime& date) const;
    /// The pattern as a spreadsheet's number format ("dd.mm.yyyy", "m/d/yy"), so that a date cell keeps its date
    /// and shows as the text does; the spreadsheet program writes its own digits.
    std::string spreadsheetFormat() const;

    bool operator==(const DateFormat&) const = default;

private:
    enum class Field { Text, Day, Month, Year };
    struct Piece {
        Field field = Field::Text;
        int digits = 0;   ///< the least digits of a number; the year's last two when 2
        std::string text; ///< of a Text piece
        bool operator==(const Piece&) const = default;
    };

    DateFormat(std::vector<Piece> pieces, char32_t zeroDigit) : pieces_(std::move(pieces)), zeroDigit_(zeroDigit) {}
    static void appendText(std::vector<Piece>& pieces, std::string_view text);
    void appendNumber(std::string& out, int value, int digits) const;

    std::vector<Piece> pieces_;
    char32_t zeroDigit_ = U'0';
};

} // namespace docreg
