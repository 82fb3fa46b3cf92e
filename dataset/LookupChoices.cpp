// Reading and narrowing a lookup's choices.
#include "dataset/LookupChoices.h"

#include "dataset/Dataset.h"
#include "db/Text.h"

#include <algorithm>
#include <limits>

namespace docreg {

// Keeps the choices as runs of consecutive shown rows, so that offering every row takes a single
// run. The constructor resolves the looked-up dataset and its two columns, and leaves looked_ null
// and the count zero when that fails. narrow rebuilds the runs, and rowOf turns a choice back into
// a row for key and shown, which read the dataset at each call and need a choice from 0 to count()
// - 1.
LookupChoices::LookupChoices(const Dataset& dataset, int fieldIndex) {
    const Lookup* lookup = dataset.lookupOf(fieldIndex);
    if (!lookup || !lookup->dataset() || !lookup->dataset()->active())
        return;
    looked_ = lookup->dataset();
    auto match = looked_->findField(lookup->matchField());
    auto result = looked_->findField(lookup->resultField());
    if (!match || !result) {
        looked_ = nullptr;
        return;
    }
    match_ = *match;
    result_ = *result;
    FieldKind kind = looked_->fieldDef(result_).kind;
    numbers_ = kind == FieldKind::Counter || kind == FieldKind::Integer;
    shownIsKey_ = result_ == looked_->keyFieldIndex();
    keepAll();
}

void LookupChoices::keepAll() {
    runs_.clear();
    runStarts_.clear();
    count_ = 0;
    if (looked_ && looked_->active())
        keep(0, looked_->recordCount());
}

void LookupChoices::keep(int firstRow, int rows) {
    if (rows <= 0)
        return;
    // Rows that start where the last run ended lengthen it: keep(4, 1) after keep(0, 4) leaves the
    // one run (0, 5).
    if (!runs_.empty() && runs_.back().first + runs_.back().second == firstRow) {
        runs_.back().second += rows;
    } else {
        runs_.emplace_back(firstRow, rows);
        runStarts_.push_back(count_);
    }
    count_ += rows;
}

int LookupChoices::rowOf(int choice) const {
    // The starts ascend, so the last one not above the choice names its run. Runs (10, 3) and (20,
    // 5) start at choices 0 and 3, so choice 4 is row 20 + (4 - 3) = 21.
    auto run = std::upper_bound(runStarts_.begin(), runStarts_.end(), choice) - 1;
    size_t index = static_cast<size_t>(run - runStarts_.begin());
    return runs_[index].first + (choice - *run);
}

Value LookupChoices::key(int choice) const {
    return looked_->shownValue(rowOf(choice), match_);
}

Value LookupChoices::shown(int choice) const {
    return looked_->shownValue(rowOf(choice), result_);
}

void LookupChoices::narrowByKeyDigits(std::string_view digits) {
    // The numbers whose digits begin so: the number itself, then ten times as many with one digit more, and so on.
    int64_t prefix = 0;
    for (char digit : digits) {
        // Leaves no choice when a further digit could overflow, as narrow has already cleared the
        // runs.
        if (prefix > (std::numeric_limits<int64_t>::max() - 9) / 10)
            return;
        prefix = prefix * 10 + (digit - '0');
    }
    // No number is written with a leading zero, so "05" matches nothing, while "0" alone goes on
    // to match key 0.
    if (digits.size() > 1 && digits.front() == '0')
        return;
    // Each pass takes one digit more: "12" asks for keys 12 to 12, then 120 to 129, then 1200 to
    // 1299. Zero stops after its first pass, since no longer number begins with 0.
    int64_t first = prefix, span = 1;
    for (;;) {
        for (auto [row, rows] : looked_->shownRowsWithKeysBetween(first, first + span - 1))
            keep(row, rows);
        if (prefix == 0 || first > (std::numeric_limits<int64_t>::max() - 9) / 10 ||
            span > std::numeric_limits<int64_t>::max() / 10)
            return;
        first *= 10;
        span *= 10;
    }
}

void LookupChoices::narrow(std::string_view typed) {
    typed = trim(typed);
    if (typed.empty() || !looked_ || !looked_->active()) {
        keepAll();
        return;
    }
    runs_.clear();
    runStarts_.clear();
    count_ = 0;
    bool digits = std::all_of(typed.begin(), typed.end(), [](char c) { return c >= '0' && c <= '9'; });
    // With the runs cleared above, typed text that holds anything but digits leaves no choice
    // here.
    if (numbers_ && shownIsKey_) {
        if (digits)
            narrowByKeyDigits(typed);
        return;
    }
    std::string folded = foldCase(typed);
    for (int row = 0; row < looked_->recordCount(); ++row) {
        Value value = looked_->shownValue(row, result_);
        bool kept = false;
        // A negative number never matches, as its text begins with a minus sign.
        if (value.isInteger())
            kept = digits && std::to_string(value.asInteger()).starts_with(typed);
        else if (value.isText())
            kept = foldCase(value.asText()).find(folded) != std::string::npos;
        if (kept)
            keep(row, 1);
    }
}

std::optional<int> LookupChoices::find(const Value& key) const {
    if (!looked_ || key.isNull())
        return std::nullopt;
    std::optional<int> row;
    // A key is found without a scan, but its row may have been narrowed away, so it must also lie
    // in a kept run.
    if (match_ == looked_->keyFieldIndex()) {
        if (!key.isInteger())
            return std::nullopt;
        row = looked_->shownRowOfKey(key.asInteger());
        if (!row)
            return std::nullopt;
        for (size_t run = 0; run < runs_.size(); ++run)
            if (*row >= runs_[run].first && *row < runs_[run].first + runs_[run].second)
                return runStarts_[run] + (*row - runs_[run].first);
        return std::nullopt;
    }
    // Other columns are compared choice by choice, and the first of several equal values wins.
    for (int choice = 0; choice < count_; ++choice)
        if (this->key(choice) == key)
            return choice;
    return std::nullopt;
}

} // namespace docreg
