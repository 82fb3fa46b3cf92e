// The named link through which controls and detail datasets follow one dataset.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

namespace docreg {

class Dataset;

/// What a data source asks of a control linked to it. Neither call may throw.
class DataSourceClient {
public:
    /// Writes what the control holds but has not yet written into the dataset (an open cell editor); false when
    /// that failed, its error already shown.
    virtual bool updateRecord() = 0;
    /// After another control started a row (an insert, an edit), takes it up for typing when the control can (an
    /// editable grid on the screen); returns whether it did.
    virtual bool takeInput() = 0;

protected:
    ~DataSourceClient() = default;
};

/// Keeps its clients in the order they were linked, and asks them in that order. A client unlinks before it goes,
/// and every client before the source goes.
class DataSource {
public:
    DataSource(std::string name, Dataset& dataset) : name_(std::move(name)), dataset_(&dataset) {}
    DataSource(const DataSource&) = delete;
    DataSource& operator=(const DataSource&) = delete;

    const std::string& name() const { return name_; }
    Dataset& dataset() const { return *dataset_; }

    /// Links `client` after those linked before it.
    void link(DataSourceClient& client) { clients_.push_back(&client); }
    void unlink(DataSourceClient& client) {
        clients_.erase(std::remove(clients_.begin(), clients_.end(), &client), clients_.end());
    }

    /// Before acting on the dataset from elsewhere (a navigator button), every client writes what it holds, so the
    /// action sees it. False when one could not write (the others are asked all the same); the action should then
    /// not run.
    bool updateRecord() const {
        bool written = true;
        // Over a copy: what a client does may bind another control to the source.
        for (DataSourceClient* client : std::vector(clients_))
            written = client->updateRecord() && written;
        return written;
    }
    /// What the user may change through the source's controls: everything, only new rows, or nothing (their rights on
    /// the database, say); `why` tells the user, in a tool tip on what is disabled.
    enum class Changes { All, NewRowsOnly, None };
    void limitChanges(Changes allowed, std::string why) {
        allowedChanges_ = allowed;
        limitReason_ = std::move(why);
    }
    Changes allowedChanges() const { return allowedChanges_; }
    const std::string& limitReason() const { return limitReason_; }

    /// After a row was started, the first client that can takes it up for typing.
    void giveInput() const {
        // Over a copy, as in updateRecord.
        for (DataSourceClient* client : std::vector(clients_))
            if (client->takeInput())
                return;
    }

private:
    std::string name_;
    Dataset* dataset_;
    std::vector<DataSourceClient*> clients_;
    Changes allowedChanges_ = Changes::All;
    std::string limitReason_;
};

} // namespace docreg
