// The link of a detail dataset to its master: the detail shows the rows of the master's current row.
#pragma once

#include "db/Value.h"

#include <functional>
#include <string>

namespace docreg {

class Dataset;
enum class DatasetEvent;

/// Listens to the master dataset for as long as it lives, so the master must outlive it (a data module declares
/// masters before their details). It holds the master itself, not the data source it was named by.
class MasterLink {
public:
    /// `follow` hears every event of the master.
    MasterLink(Dataset& master, std::string masterField, std::string detailField,
               std::function<void(DatasetEvent)> follow);
    ~MasterLink();
    MasterLink(const MasterLink&) = delete;
    MasterLink& operator=(const MasterLink&) = delete;

    /// The detail's field that holds the master's key.
    const std::string& detailField() const { return detailField_; }
    /// The master field's value in the master's current row; NULL while the master is closed, empty or
    /// inserting a row, or has no such field.
    Value masterKey() const;

private:
    Dataset& master_;
    std::string masterField_;
    std::string detailField_;
    int listener_;
};

} // namespace docreg
