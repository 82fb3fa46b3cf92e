// A lookup field as its dataset uses it: its key field found, reading through the dataset it looks into.
#pragma once

#include "dataset/FieldDef.h"
#include "db/Value.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace docreg {

class Dataset;

/// Reads the looked-up dataset as it is at each call: while that dataset is closed, every lookup is empty.
class Lookup {
public:
    /// `keyField` is the index, in the lookup's own dataset, of the field named by `def.keyField`.
    Lookup(const LookupDef& def, int keyField);

    int keyField() const { return keyField_; }
    /// The looked-up dataset, and its fields by name.
    const Dataset* dataset() const { return dataset_; }
    const std::string& matchField() const { return matchField_; }
    const std::string& resultField() const { return resultField_; }
    /// The result column of the looked-up row whose match column equals `key`, among every row the looked-up
    /// dataset read (its filter hides no name); NULL when no row matches.
    Value resultFor(const Value& key) const;
    /// The match column of the first row the looked-up dataset shows whose result equals `shown` (a number given
    /// as text matches an integer result); nothing when none does.
    std::optional<Value> keyFor(const Value& shown) const;

private:
    const Dataset* dataset_;
    std::string matchField_;
    std::string resultField_;
    int keyField_;
};

} // namespace docreg
