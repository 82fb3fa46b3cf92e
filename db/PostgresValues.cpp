// Decoding PostgreSQL's text and binary value forms.
#include "db/PostgresValues.h"

#include "db/DatabaseError.h"

#include <charconv>
#include <cstdio>
#include <limits>

namespace docreg::postgres {
namespace {

/// Days from 1970-01-01 to PostgreSQL's epoch, 2000-01-01.
constexpr int64_t kEpochDays = 10957;
// Timestamps count microseconds, so dividing by this splits one into whole days and the time of
// day.
constexpr int64_t kMicrosPerDay = 86'400'000'000;

/// Network byte order, as every binary value travels.
uint64_t bigEndian(std::string_view bytes) {
    uint64_t value = 0;
    // Each byte pushes the earlier ones up by eight bits: 01 02 gives 0x0102, or 258. Without the
    // unsigned cast a byte such as FF could be sign-extended and overwrite the higher bits with
    // ones.
    for (char byte : bytes)
        value = (value << 8) | static_cast<unsigned char>(byte);
    return value;
}

bool isIntegerType(unsigned type) {
    return type == kSmallIntType || type == kIntegerType || type == kBigIntType || type == kOidType ||
           type == kTransactionIdType;
}

bool isTextType(unsigned type) {
    return type == kTextType || type == kVaryingCharacterType || type == kCharacterType || type == kNameType;
}

int64_t binaryInteger(const RawValue& value, std::string_view columnName) {
    // The width must match the type exactly, because the casts below take only the low bits and
    // would hide a value of the wrong size.
    size_t expected = value.type == kSmallIntType ? 2 : value.type == kIntegerType || value.type == kOidType ? 4 : 8;
    if (value.bytes.size() != expected)
        throw DatabaseError("The column " + std::string(columnName) + " came with a malformed integer");
    uint64_t bits = bigEndian(value.bytes);
    // The cast to the type's own width restores the sign: a smallint FF FF is 65535 in `bits` and
    // becomes -1. An oid is unsigned, so FF FF FF FF stays 4294967295.
    switch (value.type) {
    case kSmallIntType:
        return static_cast<int16_t>(bits);
    case kIntegerType:
        return static_cast<int32_t>(bits);
    case kOidType:
        return static_cast<uint32_t>(bits);
    default:
        return static_cast<int64_t>(bits);
    }
}

/// The civil date of a day count from 1970-01-01 (proleptic Gregorian; year 0 is 1 BC).
void civilFromDays(int64_t days, int64_t& year, unsigned& month, unsigned& day) {
    // Moves day zero to 0000-03-01. With years starting in March, the leap day falls at a year's
    // end and shifts no month. 2000-01-01 is day 10957 and becomes 730425.
    days += 719468;
    // An era is 400 years, always 146097 days. Division truncates toward zero, so a negative count
    // is lowered first: day -1 belongs to era -1, not 0.
    int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    auto dayOfEra = static_cast<unsigned>(days - era * 146097);
    // Takes out the leap days before dividing by 365. In the example dayOfEra is 146037, which
    // gives year 399 of era 4 and day 306 of that year.
    unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // From March on, five months in a row span 153 days, so this finds the month without a table.
    // Day 306 gives shifted 10, hence January, and day 1.
    unsigned shifted = (5 * dayOfYear + 2) / 153;
    day = dayOfYear - (153 * shifted + 2) / 5 + 1;
    month = shifted < 10 ? shifted + 3 : shifted - 9;
    // January and February close a year that began the March before, so they take the next number:
    // 399 + 1600 + 1 = 2000.
    year = static_cast<int64_t>(yearOfEra) + era * 400 + (month <= 2 ? 1 : 0);
}

/// The server's own ISO form: at least four digits of year, "BC" after a date before year 1.
void appendDate(std::string& out, int64_t daysSinceEpoch) {
    int64_t year;
    unsigned month, day;
    civilFromDays(daysSinceEpoch + kEpochDays, year, month, day);
    // Year 0 is written as 0001 BC and year -43 as 0044 BC, hence 1 - year below.
    bool beforeChrist = year <= 0;
    char text[32];
    std::snprintf(text, sizeof text, "%04lld-%02u-%02u", static_cast<long long>(beforeChrist ? 1 - year : year), month,
                  day);
    out += text;
    if (beforeChrist)
        out += " BC";
}

std::string_view dateText(std::string_view bytes, std::string& scratch) {
    auto days = static_cast<int32_t>(bigEndian(bytes));
    // The two extremes of the range stand for the infinities and must be caught before any date
    // arithmetic; timestampText does the same with 64 bits.
    if (days == std::numeric_limits<int32_t>::max())
        return "infinity";
    if (days == std::numeric_limits<int32_t>::min())
        return "-infinity";
    scratch.clear();
    appendDate(scratch, days);
    return scratch;
}

std::string_view timestampText(std::string_view bytes, std::string& scratch) {
    auto micros = static_cast<int64_t>(bigEndian(bytes));
    if (micros == std::numeric_limits<int64_t>::max())
        return "infinity";
    if (micros == std::numeric_limits<int64_t>::min())
        return "-infinity";
    int64_t days = micros / kMicrosPerDay;
    int64_t ofDay = micros % kMicrosPerDay;
    // The remainder is negative before 2000. One microsecond before the epoch gives day 0 and -1,
    // corrected to day -1 and 86399999999, so it reads 1999-12-31 23:59:59.999999.
    if (ofDay < 0) {
        ofDay += kMicrosPerDay;
        --days;
    }
    scratch.clear();
    appendDate(scratch, days);
    if (ofDay == 0)
        return scratch;
    std::string era;
    // The era mark comes after the time of day, so it is taken off the date here and put back
    // last.
    if (scratch.ends_with(" BC")) {
        scratch.resize(scratch.size() - 3);
        era = " BC";
    }
    int64_t seconds = ofDay / 1'000'000;
    char text[32];
    std::snprintf(text, sizeof text, " %02lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                  static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
    scratch += text;
    // 250000 becomes ".250000" and is trimmed to ".25". The fraction is not zero here, so trimming
    // stops at a digit and never reaches the point.
    if (int64_t fraction = ofDay % 1'000'000) {
        std::snprintf(text, sizeof text, ".%06lld", static_cast<long long>(fraction));
        std::string_view digits(text);
        while (digits.ends_with('0'))
            digits.remove_suffix(1);
        scratch += digits;
    }
    scratch += era;
    return scratch;
}

/// Bytes from bytea's text form: \x, then two hex digits a byte (the server's default output).
std::string_view byteaBytes(std::string_view text, std::string& scratch) {
    if (!text.starts_with("\\x"))
        throw DatabaseError("A bytea value came in a form other than hex");
    // Setting bit 0x20 turns A-F into a-f, so both cases decode alike: "4A" gives 4 and 10, the
    // byte 74.
    auto digit = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
    scratch.resize((text.size() - 2) / 2);
    for (size_t i = 0; i < scratch.size(); ++i)
        scratch[i] = static_cast<char>(digit(text[2 + 2 * i]) << 4 | digit(text[3 + 2 * i]));
    return scratch;
}

} // namespace

// A type accepted here must be one textValue can decode; any it has no branch for comes out as its
// raw bytes.
bool hasBinaryForm(unsigned type) {
    return isIntegerType(type) || isTextType(type) || type == kBooleanType || type == kByteaType || type == kDateType ||
           type == kTimestampType;
}

int64_t integerValue(const RawValue& value, std::string_view columnName) {
    if (value.type == kBooleanType)
        return value.binary ? (value.bytes == std::string_view("\1", 1) ? 1 : 0) : (value.bytes == "t" ? 1 : 0);
    // Only binary integers skip the text step. Everything else goes through textValue, so a text
    // column holding "42" reads as 42.
    if (value.binary && isIntegerType(value.type))
        return binaryInteger(value, columnName);
    std::string scratch;
    std::string_view text = textValue(value, scratch);
    int64_t number = 0;
    // The whole text must be consumed: "12a" stops early, an empty text is invalid and a number
    // beyond 64 bits is out of range, and each of them throws.
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc() || end != text.data() + text.size())
        throw DatabaseError("The column " + std::string(columnName) + " holds '" + std::string(text) +
                            "', which is not an integer");
    return number;
}

std::string_view textValue(const RawValue& value, std::string& scratch) {
    if (value.type == kBooleanType) {
        if (value.binary)
            return value.bytes == std::string_view("\1", 1) ? "1" : "0";
        return value.bytes == "t" ? "1" : "0";
    }
    if (value.type == kByteaType && !value.binary)
        return byteaBytes(value.bytes, scratch);
    if (!value.binary) {
        // A date without time of day reads as the date alone, as the program writes it.
        constexpr std::string_view midnight = " 00:00:00";
        if (value.type == kTimestampType && value.bytes.size() == 10 + midnight.size() &&
            value.bytes.ends_with(midnight))
            return value.bytes.substr(0, 10);
        return value.bytes;
    }
    if (isIntegerType(value.type)) {
        scratch = std::to_string(binaryInteger(value, {}));
        return scratch;
    }
    if (value.type == kDateType)
        return dateText(value.bytes, scratch);
    if (value.type == kTimestampType)
        return timestampText(value.bytes, scratch);
    // Text types and binary bytea arrive as the value itself, so the view points into the result's
    // bytes and scratch stays untouched.
    return value.bytes;
}

} // namespace docreg::postgres
