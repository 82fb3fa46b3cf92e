// The choices a lookup field offers, read from the looked-up dataset as they are asked for and narrowed to what
// the user types, so that a list of a million documents costs nothing until it is shown.
#pragma once

#include "db/Value.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace docreg {

class Dataset;

/// One choice for each row the looked-up dataset shows, in its order: the row's match column is what the choice
/// stores in the key field, its result column what it shows. None while that dataset is closed. The choices
/// stand for the shown rows as they were when made or last narrowed.
class LookupChoices {
public:
    /// The choices of lookup field `fieldIndex` of `dataset`; none for a data field.
    LookupChoices(const Dataset& dataset, int fieldIndex);

    int count() const { return count_; }
    Value key(int choice) const;
    Value shown(int choice) const;

    /// Keeps the choices that match `typed`, or every choice when it is empty. A number shown matches when its
    /// digits begin with the typed digits; when the number is the looked-up dataset's key the matching rows are
    /// found by key ranges, without a look at each row. Text matches when it contains the typed text, without
    /// regard to case.
    void narrow(std::string_view typed);
    /// The choice that stores `key`, among those kept.
    std::optional<int> find(const Value& key) const;

private:
    /// The looked-up dataset's shown row of a choice.
    int rowOf(int choice) const;
    void keepAll();
    void keep(int firstRow, int rows);
    void narrowByKeyDigits(std::string_view digits);

    const Dataset* looked_ = nullptr;
    int match_ = -1;
    int result_ = -1;
    bool numbers_ = false; ///< the shown value is a number
    bool shownIsKey_ = false;
    std::vector<std::pair<int, int>> runs_; ///< kept rows: (first shown row, count), in the order shown
    std::vector<int> runStarts_;            ///< the first choice of each run
    int count_ = 0;
};

} // namespace docreg
