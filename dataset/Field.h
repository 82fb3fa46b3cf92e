// The handle to one field of a dataset's current row, and how its values convert to and from text.
#pragma once

#include "dataset/FieldDef.h"
#include "db/DateTime.h"
#include "db/Value.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace docreg {

class Dataset;

/// "True", "1", "yes" and "False", "0", "no", without regard to case; nothing for any other text.
std::optional<bool> booleanFromText(std::string_view text);

/// Reads and writes the current row of its dataset (the edit buffer while one is open). Valid while the dataset
/// lives; cheap to copy.
class Field {
public:
    Field(Dataset& dataset, int index) : dataset_(&dataset), index_(index) {}

    int index() const { return index_; }
    const FieldDef& def() const;
    const std::string& name() const { return def().name; }
    FieldKind kind() const { return def().kind; }
    bool isLookup() const { return def().isLookup; }
    /// A lookup field is read-only when its key field is.
    bool readOnly() const;

    Value value() const;
    bool isNull() const { return value().isNull(); }
    /// Integers in decimal, Booleans "True"/"False", dates as "yyyy-mm-dd[ hh:mm:ss]", NULL as "".
    std::string asString() const;
    int64_t asInteger() const;
    /// NULL reads as false.
    bool asBoolean() const;

    /// The dataset must be in edit or insert state. Text converts to the field's kind; "" clears.
    void setString(std::string_view text);
    void setInteger(int64_t value);
    void setBoolean(bool value);
    void setDateTime(const DateTime& value);
    void clear();
    void setValue(const Value& value);
    /// Takes back what was set in this edit: the field reads its value from before the edit again and the save
    /// leaves it alone.
    void revert();

private:
    Dataset* dataset_;
    int index_;
};

} // namespace docreg
