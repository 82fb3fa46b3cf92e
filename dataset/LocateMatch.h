// What a locate looks for in one field: the text typed, read once in the field's terms.
#pragma once

#include "dataset/FieldDef.h"
#include "db/Value.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace docreg {

struct LocateOptions {
    bool caseInsensitive = true;
    /// The text need only begin the value.
    bool partialKey = false;
};

/// A number field (integer, counter, Boolean, integer lookup) matches the integer the text is ("true"/"false"
/// also for a Boolean); a date field the date the text names, at any time of day written the same; any other
/// field matches its text, folded when the locate ignores case.
class LocateMatch {
public:
    /// Nothing when no value of the field can match: a number field and a text that is no number.
    static std::optional<LocateMatch> of(const FieldDef& def, std::string_view text, LocateOptions options);

    /// The integer looked for, for a number field.
    std::optional<int64_t> integer() const { return integer_; }
    bool matches(const Value& value) const;

private:
    LocateMatch() = default;

    bool boolean_ = false;
    std::optional<int64_t> integer_;
    std::string date_; ///< the normalised date, for a date field given a date
    std::string text_;
    LocateOptions options_;
};

} // namespace docreg
