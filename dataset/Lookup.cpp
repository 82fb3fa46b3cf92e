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
    std::optional<int64_t> number = shown.isText() ? parseInteger(shown.asText()) : std::nullopt;
    for (int row = 0; row < dataset_->recordCount(); ++row) {
        Value candidate = dataset_->shownValue(row, *result);
        if (candidate == shown || (number && candidate.isInteger() && candidate.asInteger() == *number))
            return dataset_->shownValue(row, *match);
    }
    return std::nullopt;
}

std::vector<std::pair<Value, Value>> Lookup::choices() const {
    std::vector<std::pair<Value, Value>> choices;
    if (!dataset_ || !dataset_->active())
        return choices;
    auto match = dataset_->findField(matchField_);
    auto result = dataset_->findField(resultField_);
    if (!match || !result)
        return choices;
    int rows = dataset_->recordCount();
    choices.reserve(rows);
    for (int row = 0; row < rows; ++row)
        choices.emplace_back(dataset_->shownValue(row, *match), dataset_->shownValue(row, *result));
    return choices;
}

} // namespace docreg
