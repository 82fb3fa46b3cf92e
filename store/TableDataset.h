// A table's dataset as the table's description makes it: its fields, their captions, its column spelling and reads.
#pragma once

#include "dataset/FieldDef.h"
#include "store/Schema.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace docreg {

class Dataset;

/// The fields of the dataset of `table`: its columns in stored order, each followed by the lookups that follow it;
/// the columns the database keeps itself are left out. A lookup reads the dataset that `datasetOf` gives for its
/// table, which must outlive the fields. An error when a lookup names a column the table has not.
std::vector<FieldDef> tableFields(const TableDef& table,
                                  const std::function<Dataset&(std::string_view table)>& datasetOf);

/// Gives `dataset`, whose table is `table`, its fields (see tableFields) unless it takes them from the database
/// (TableDef::fieldsFromDatabase), the captions its messages name them by, the spelling of its columns and, for a
/// register, the paged reading that the table's key index serves. `table` and the datasets that `datasetOf` gives
/// must outlive `dataset`.
void describeDataset(Dataset& dataset, const TableDef& table,
                     const std::function<Dataset&(std::string_view table)>& datasetOf);

} // namespace docreg
