// One value of a PostgreSQL result, in text or binary form, read as the program takes values: an integer, or
// text as the SQLite engine gives it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace docreg::postgres {

/// Type numbers fixed by PostgreSQL's own catalog.
enum TypeOid : unsigned {
    kNameType = 19,
    kBigIntType = 20,
    kSmallIntType = 21,
    kIntegerType = 23,
    kTextType = 25,
    kOidType = 26,
    kBooleanType = 16,
    kByteaType = 17,
    kCharacterType = 1042,
    kVaryingCharacterType = 1043,
    kDateType = 1082,
    kTimestampType = 1114,
    kTransactionIdType = 5069,
};

/// Whether values of the type can be read in binary form: integers, yes/no, text, bytes, dates and date-times. Others
/// (numeric, time zones, intervals ...) only the server can turn into text.
bool hasBinaryForm(unsigned type);

/// A value as stored: its type, whether it came in binary form, and its bytes. Never NULL; that is the caller's.
struct RawValue {
    unsigned type;
    bool binary;
    std::string_view bytes;
};

/// Yes/no reads 1/0, integers as they are; any other value must be the text of a whole number. The error names
/// the column.
int64_t integerValue(const RawValue& value, std::string_view columnName);

/// Yes/no reads "1"/"0"; a date-time at midnight reads as its date alone, as the program writes it; integers in
/// decimal; dates and date-times in ISO form ("2026-12-22 14:30:05.25"); bytea as its bytes. `scratch` holds the text
/// when it had to be made; the result is valid while `scratch` and the value's bytes are.
std::string_view textValue(const RawValue& value, std::string& scratch);

} // namespace docreg::postgres
