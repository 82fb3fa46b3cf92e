// A register's numbering template ("Вх-{ГГГГ}/{N:4}"): read once into the form the database fills in, and filled in
// the same way here.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace docreg {

/// The template as the database keeps it beside the text typed: the literal text with one marker character for each
/// field, and the zero padding of the number.
struct NumberingPattern {
    std::string pattern;
    int padding = 0; ///< digits the number is padded to with zeros; 0 for none
    bool hasYear = false;
};

/// The markers in a pattern: the year of four digits, of two, and the number.
inline constexpr char kYearMarker = '\x01';
inline constexpr char kShortYearMarker = '\x02';
inline constexpr char kNumberMarker = '\x03';
/// The widest padding a template may ask for.
inline constexpr int kMaxNumberPadding = 20;

/// Reads `text`: literal text, {ГГГГ} the document's year, {ГГ} its last two digits, {N} the number, {N:4} the number
/// padded with zeros to four digits; {{ and }} stand for the braces themselves. The number is there exactly once, and
/// a sequence that restarts each year (`yearly`) needs the year, or the indexes of two years would meet. A template
/// that breaks a rule throws std::invalid_argument saying, in the clerk's words, what is wrong and where.
NumberingPattern parseNumberingTemplate(std::string_view text, bool yearly);

/// The index of document `number` of `year` (the year of its date) by `pattern`.
std::string formatRegIndex(const NumberingPattern& pattern, int year, int64_t number);

} // namespace docreg
