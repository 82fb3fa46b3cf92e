// One stored value as it travels between the database and the datasets: NULL, integer, text or bytes.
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
    /// Bytes bound as a blob (SQLite) or bytea (PostgreSQL); a column of either reads back through textAt.
    static Value blob(std::string bytes) { return Value(Storage(Blob{std::move(bytes)})); }

    bool isNull() const { return std::holds_alternative<std::monostate>(storage_); }
    bool isInteger() const { return std::holds_alternative<int64_t>(storage_); }
    bool isText() const { return std::holds_alternative<std::string>(storage_); }
    bool isBlob() const { return std::holds_alternative<Blob>(storage_); }

    int64_t asInteger() const { return std::get<int64_t>(storage_); }
    const std::string& asText() const { return std::get<std::string>(storage_); }
    const std::string& asBlob() const { return std::get<Blob>(storage_).bytes; }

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
    struct Blob {
        std::string bytes;
        bool operator==(const Blob&) const = default;
    };
    using Storage = std::variant<std::monostate, int64_t, std::string, Blob>;
    explicit Value(Storage storage) : storage_(std::move(storage)) {}
    Storage storage_;
};

} // namespace docreg
