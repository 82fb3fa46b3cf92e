// Reading a locate's text for a field and testing values against it.
#include "dataset/LocateMatch.h"

#include "dataset/Field.h"
#include "db/DateTime.h"
#include "db/Text.h"

namespace docreg {

// Reads the typed text once into an integer, a normalised date or plain text, and then tests row
// values against whichever form was set. An integer decides alone, a date comes next, and text is
// compared only when neither is held. Text typed for a date field that normalises to nothing is
// therefore compared as text.
std::optional<LocateMatch> LocateMatch::of(const FieldDef& def, std::string_view text, LocateOptions options) {
    LocateMatch match;
    match.options_ = options;
    if (storedAsInteger(def.kind) || (def.isLookup && def.kind == FieldKind::Integer)) {
        match.boolean_ = def.kind == FieldKind::Boolean;
        match.integer_ = parseInteger(text);
        if (!match.integer_ && match.boolean_)
            if (auto flag = booleanFromText(text))
                match.integer_ = *flag ? 1 : 0;
        if (!match.integer_)
            return std::nullopt;
        return match;
    }
    if (def.kind == FieldKind::DateTime)
        match.date_ = normalizedDate(text);
    match.text_ = options.caseInsensitive ? foldCase(text) : std::string(text);
    return match;
}

bool LocateMatch::matches(const Value& value) const {
    if (integer_) {
        // A Boolean reads NULL as false.
        if (!value.isInteger() && !boolean_)
            return false;
        int64_t actual = value.isInteger() ? value.asInteger() : 0;
        // Any nonzero value counts as true, so a stored -1 matches "true", which was read as 1.
        if (boolean_)
            actual = actual != 0;
        return actual == *integer_;
    }
    if (!value.isText())
        return false;
    if (!date_.empty())
        return normalizedDate(value.asText()) == date_;
    // Folded under the same option as text_, so that both sides are in the same form.
    std::string actual = options_.caseInsensitive ? foldCase(value.asText()) : value.asText();
    return options_.partialKey ? actual.starts_with(text_) : actual == text_;
}

} // namespace docreg
