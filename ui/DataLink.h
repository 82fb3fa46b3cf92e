// The link from a data-aware control to a data source of the data module, named like "DataSourceVhod".
#pragma once

#include "dataset/Dataset.h"

#include <functional>
#include <string>

namespace docreg {

class TDM;

/// A control names its data source; the link binds to it as soon as a data module is set, so controls made
/// before the module exists fill when it comes. While bound, the handler hears every event of the dataset.
/// Binding reports Opened (or Closed when the dataset is not open), unbinding Closed. The handler must not
/// throw: it runs inside the dataset's own operations.
class DataLink {
public:
    using Handler = std::function<void(DatasetEvent)>;

    DataLink();
    ~DataLink();
    DataLink(const DataLink&) = delete;
    DataLink& operator=(const DataLink&) = delete;

    void setHandler(Handler handler) { handler_ = std::move(handler); }
    /// Writes what the control holds but has not yet written into the dataset (an open cell editor); returns
    /// false when that failed, its error already shown. Must not throw.
    void setUpdateHandler(std::function<bool()> handler) { updateHandler_ = std::move(handler); }
    /// Takes the keyboard for the dataset's current row when the control can (an editable grid on the screen puts its
    /// current cell on it); returns whether it did. Must not throw.
    void setInputHandler(std::function<bool()> handler) { inputHandler_ = std::move(handler); }
    void setDataSourceName(std::string name);

    /// The dataset of the bound data source; null while unbound.
    Dataset* dataset() const { return dataset_; }
    /// Bound to an open dataset.
    bool active() const { return dataset_ && dataset_->active(); }

    /// Binds every link to `module`'s data sources by name; null unbinds them all (before the module goes).
    static void setDataModule(TDM* module);
    /// Before acting on `dataset` from elsewhere (a navigator button), every control bound to it writes what is
    /// typed in it but not yet written, so the action sees it. False when a control could not write; the action
    /// should then not run.
    static bool updateRecord(const Dataset& dataset);
    /// After another control started a row of `dataset` (the navigator's insert or edit), the first bound control
    /// that can takes the keyboard for it, so that typing goes into the row.
    static void giveInput(const Dataset& dataset);

private:
    void bind();
    void unbind();
    void notify(DatasetEvent event);

    std::string dataSourceName_;
    Dataset* dataset_ = nullptr;
    int listener_ = -1;
    Handler handler_;
    std::function<bool()> updateHandler_;
    std::function<bool()> inputHandler_;
};

} // namespace docreg
