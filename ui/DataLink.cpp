// Binding controls' data links to the data module's sources by name.
#include "ui/DataLink.h"

#include "store/Unit3.h"

#include <set>
#include <vector>

namespace docreg {

namespace {

TDM* boundModule = nullptr;

std::set<DataLink*>& allLinks() {
    static std::set<DataLink*> links;
    return links;
}

} // namespace

DataLink::DataLink() {
    allLinks().insert(this);
}

DataLink::~DataLink() {
    allLinks().erase(this);
    if (dataset_)
        dataset_->removeListener(listener_);
}

void DataLink::setDataSourceName(std::string name) {
    unbind();
    dataSourceName_ = std::move(name);
    bind();
}

void DataLink::setDataModule(TDM* module) {
    for (DataLink* link : allLinks())
        link->unbind();
    boundModule = module;
    for (DataLink* link : allLinks())
        link->bind();
}

bool DataLink::updateRecord(const Dataset& dataset) {
    std::vector<DataLink*> bound;
    for (DataLink* link : allLinks())
        if (link->dataset_ == &dataset && link->updateHandler_)
            bound.push_back(link);
    bool written = true;
    for (DataLink* link : bound)
        written = link->updateHandler_() && written;
    return written;
}

void DataLink::giveInput(const Dataset& dataset) {
    std::vector<DataLink*> bound;
    for (DataLink* link : allLinks())
        if (link->dataset_ == &dataset && link->inputHandler_)
            bound.push_back(link);
    for (DataLink* link : bound)
        if (link->inputHandler_())
            return;
}

void DataLink::bind() {
    DataSource* source = boundModule ? boundModule->findDataSource(dataSourceName_) : nullptr;
    if (!source)
        return;
    dataset_ = &source->dataset();
    listener_ = dataset_->addListener([this](Dataset&, DatasetEvent event) { notify(event); });
    notify(dataset_->active() ? DatasetEvent::Opened : DatasetEvent::Closed);
}

void DataLink::unbind() {
    if (!dataset_)
        return;
    dataset_->removeListener(listener_);
    dataset_ = nullptr;
    listener_ = -1;
    notify(DatasetEvent::Closed);
}

void DataLink::notify(DatasetEvent event) {
    if (handler_)
        handler_(event);
}

} // namespace docreg
