// The kinds of column the registers and reference lists hold, and how each is stored.
#pragma once

#include <string_view>

namespace docreg {

enum class FieldKind {
    Counter,  ///< integer key assigned by the database, never written by the program
    Integer,  ///< 32-bit signed integer
    DateTime, ///< ISO-8601 text
    Text,     ///< text of a limited number of characters
    Memo,     ///< text without a practical limit
    Boolean,  ///< stored as 0/1; NULL reads as false
};

/// Whether values of this kind are held as integers (otherwise as text).
inline bool storedAsInteger(FieldKind kind) {
    return kind == FieldKind::Counter || kind == FieldKind::Integer || kind == FieldKind::Boolean;
}

std::string_view fieldKindName(FieldKind kind);

} // namespace docreg
