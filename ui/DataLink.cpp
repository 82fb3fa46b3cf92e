// Binding a control's data link to its data source and answering the source's requests.
#include "ui/DataLink.h"

namespace docreg {

// Ties a control to one data source. Binding joins the source's clients and subscribes to its
// dataset's events, which reach the control's handler through notify; the source asks back through
// updateRecord and takeInput. Binding and unbinding also send the handler an Opened or Closed of
// their own, so a control sets itself up in the same code that follows later events.
DataLink::~DataLink() {
    if (!source_)
        return;
    source_->unlink(*this);
    source_->dataset().removeListener(listener_);
}

void DataLink::setDataSource(DataSource* source) {
    if (source == source_)
        return;
    unbind();
    if (!source)
        return;
    source_ = source;
    source_->link(*this);
    Dataset& dataset = source_->dataset();
    listener_ = dataset.addListener([this](Dataset&, DatasetEvent event) { notify(event); });
    notify(dataset.active() ? DatasetEvent::Opened : DatasetEvent::Closed);
}

void DataLink::unbind() {
    if (!source_)
        return;
    source_->unlink(*this);
    source_->dataset().removeListener(listener_);
    source_ = nullptr;
    listener_ = -1;
    // Sent after source_ is cleared, so a handler that asks active() or dataset() already finds
    // the link unbound.
    notify(DatasetEvent::Closed);
}

bool DataLink::updateRecord() {
    return !updateHandler_ || updateHandler_();
}

bool DataLink::takeInput() {
    return inputHandler_ && inputHandler_();
}

void DataLink::notify(DatasetEvent event) {
    if (handler_)
        handler_(event);
}

bool DataLink::changesAllowed() const {
    if (!source_)
        return true;
    switch (source_->allowedChanges()) {
    case DataSource::Changes::All:
        return true;
    case DataSource::Changes::NewRowsOnly:
        return source_->dataset().state() == DatasetState::Insert;
    case DataSource::Changes::None:
        return false;
    }
    return false;
}

QString DataLink::limitReason() const {
    return source_ ? QString::fromStdString(source_->limitReason()) : QString();
}

} // namespace docreg
