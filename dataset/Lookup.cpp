// Reading through a lookup and finding the key that stands for a shown value.
#include "dataset/Lookup.h"

#include "dataset/Dataset.h"
#include "db/Text.h"

namespace docreg {

Lookup::Lookup(const LookupDef& def, int keyField)
    : dataset_(def.dataset), matchField_(def.matchField), resultField_(def.resultField), keyField_(keyField) {}

Value Lookup::resultFor(const Value& key) const {
    if (key.isNull() || !dataset_)
        return {};
    return dataset_->lookupByKey(matchField_, key, resultField_);
}

std::optional<Value> Lookup::keyFor(const Value& shown) const {
    if (!dataset_ || !dataset_->active())
        return std::nullopt;
    auto match = dataset_->findField(matchField_);
    auto result = dataset_->findField(resultField_);
    if (!match || !result)
        return std::nullopt;
    std::optional<int64_t> number;
    if (shown.isText())
        number = parseInteger(shown.asText());
    else if (shown.isInteger())
        number = shown.asInteger();
    // A number that is the looked-up dataset's own key is found by key, however many rows it shows.
    int key = dataset_->keyFieldIndex();
    if (*match == key && *result == key) {
        if (!number)
            return std::nullopt;
        auto row = dataset_->shownRowOfKey(*number);
        return row ? std::optional(dataset_->shownValue(*row, *match)) : std::nullopt;
    }
    for (int row = 0; row < dataset_->recordCount(); ++row) {
        Value candidate = dataset_->shownValue(row, *result);
        if (candidate == shown || (number && candidate.isInteger() && candidate.asInteger() == number.value()))
            return dataset_->shownValue(row, *match);
    }
    return std::nullopt;
}

} // namespace docreg
