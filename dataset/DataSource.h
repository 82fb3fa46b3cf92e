// The named link through which controls and detail datasets follow one dataset.
#pragma once

#include <string>

namespace docreg {

class Dataset;

class DataSource {
public:
    DataSource(std::string name, Dataset& dataset) : name_(std::move(name)), dataset_(&dataset) {}
    const std::string& name() const { return name_; }
    Dataset& dataset() const { return *dataset_; }

private:
    std::string name_;
    Dataset* dataset_;
};

} // namespace docreg
