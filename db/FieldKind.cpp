// Names of field kinds for messages.
#include "db/FieldKind.h"

namespace docreg {

// Gives each field kind a word for messages, as a view of a string literal that stays valid for
// the whole run.
std::string_view fieldKindName(FieldKind kind) {
    switch (kind) {
    case FieldKind::Counter:
        return "counter";
    case FieldKind::Integer:
        return "integer";
    case FieldKind::DateTime:
        return "date";
    case FieldKind::Text:
        return "text";
    case FieldKind::Memo:
        return "memo";
    case FieldKind::Boolean:
        return "Boolean";
    }
    // Reached only by a value that is none of the enumerators.
    return "unknown";
}

} // namespace docreg
