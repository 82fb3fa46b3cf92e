// What a dataset shows, row by row as text, for comparing a dataset with what a fresh open shows.
#pragma once

#include "dataset/Dataset.h"

#include <string>
#include <vector>

namespace docreg::test {

/// A value as text, NULL as "-".
std::string valueText(const Value& value);

/// Every shown row, each field as text (lookups included, NULL as "-"), joined by '|'; none when closed.
std::vector<std::string> shownRows(const Dataset& dataset);

} // namespace docreg::test
