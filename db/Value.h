// One stored value as it travels between the database and the datasets: NULL, integer or text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace docreg {

/// Booleans travel as integers 0/1, date-times as ISO-8601 text; the field layer gives them their type.
class Value {
public:
    Value() = default;
    static Value integer(int64_t value) { return Value(Storage(value)); }
    static Value text(std::string value) { return Value(Storage(std::move(value))); }

    bool isNull() const { return std::holds_alternative<std::monostate>(storage_); }
    bool isInteger() const { return std::holds_alternative<int64_t>(storage_); }
    bool isText() const { return std::holds_alternative<std::string>(storage_); }

    int64_t asInteger() const { return std::get<int64_t>(storage_); }
    const std::string& asText() const { return std::get<std::string>(storage_); }

    /// Makes this the text given, in the memory of the text held before where there is one: a loop that refills
    /// one row of values allocates nothing once the row has seen its longest texts.
    void assignText(std::string_view text) {
        if (auto* held = std::get_if<std::string>(&storage_))
            held->assign(text);
        else
            storage_.emplace<std::string>(text);
    }

    bool operator==(const Value&) const = default;

private:
    using Storage = std::variant<std::monostate, int64_t, std::string>;
    explicit Value(Storage storage) : storage_(std::move(storage)) {}
    Storage storage_;
};

} // namespace docreg
