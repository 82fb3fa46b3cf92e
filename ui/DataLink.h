// The link from a data-aware control to the data source it is given.
#pragma once

#include "dataset/DataSource.h"
#include "dataset/Dataset.h"

#include <QString>

#include <functional>

namespace docreg {

/// While bound, the handler hears every event of the source's dataset. Binding reports Opened (or Closed when the
/// dataset is not open), unbinding Closed. The link joins its source's clients when bound, after those bound before
/// it, and leaves them when unbound or destroyed, which must happen before the source goes. The handlers must not
/// throw: they run inside the dataset's own operations.
class DataLink final : private DataSourceClient {
public:
    using Handler = std::function<void(DatasetEvent)>;

    DataLink() = default;
    ~DataLink();
    DataLink(const DataLink&) = delete;
    DataLink& operator=(const DataLink&) = delete;

    void setHandler(Handler handler) { handler_ = std::move(handler); }
    /// Writes what the control holds but has not yet written into the dataset (an open cell editor); returns
    /// false when that failed, its error already shown. See DataSource::updateRecord.
    void setUpdateHandler(std::function<bool()> handler) { updateHandler_ = std::move(handler); }
    /// Takes the keyboard for the dataset's current row when the control can (an editable grid on the screen puts its
    /// current cell on it); returns whether it did. See DataSource::giveInput.
    void setInputHandler(std::function<bool()> handler) { inputHandler_ = std::move(handler); }
    /// Binds to `source`, or unbinds with null.
    void setDataSource(DataSource* source);

    /// Null while unbound.
    DataSource* dataSource() const { return source_; }
    /// The dataset of the bound data source; null while unbound.
    Dataset* dataset() const { return source_ ? &source_->dataset() : nullptr; }
    /// Bound to an open dataset.
    bool active() const { return source_ && source_->dataset().active(); }
    /// The source lets its controls change the dataset's current row (see DataSource::limitChanges).
    bool changesAllowed() const;
    /// Why the source limits what its controls change; empty when it does not.
    QString limitReason() const;

private:
    bool updateRecord() override;
    bool takeInput() override;
    void unbind();
    void notify(DatasetEvent event);

    DataSource* source_ = nullptr;
    int listener_ = -1;
    Handler handler_;
    std::function<bool()> updateHandler_;
    std::function<bool()> inputHandler_;
};

} // namespace docreg
