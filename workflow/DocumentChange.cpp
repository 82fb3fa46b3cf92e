// The transaction around a register action, and putting the window right when it is rolled back.
#include "workflow/DocumentChange.h"

#include "db/DatabaseError.h"

#include <set>

namespace docreg {
namespace {

/// What a dataset went through while the change ran.
class DatasetWatch {
public:
    explicit DatasetWatch(Dataset& dataset)
        : dataset_(dataset),
          wasEditing_(dataset.state() == DatasetState::Edit || dataset.state() == DatasetState::Insert),
          listener_(dataset.addListener([this](Dataset&, DatasetEvent event) { events_.insert(event); })) {}
    ~DatasetWatch() { dataset_.removeListener(listener_); }
    DatasetWatch(const DatasetWatch&) = delete;
    DatasetWatch& operator=(const DatasetWatch&) = delete;

    bool touched() const { return !events_.empty(); }
    bool reopened() const { return events_.contains(DatasetEvent::Opened); }

    /// After a rollback: an edit the change began is cancelled, and one the clerk had begun loses the action's
    /// value of `actionField`; shown rows that held the change are read again.
    void showStored(bool rowsHeldTheChange, std::string_view actionField) {
        bool editing = dataset_.state() == DatasetState::Edit || dataset_.state() == DatasetState::Insert;
        if (editing && !wasEditing_)
            dataset_.cancel();
        else if (editing)
            dataset_.fieldByName(actionField).revert();
        if (rowsHeldTheChange && dataset_.state() == DatasetState::Browse)
            dataset_.refresh();
    }

private:
    Dataset& dataset_;
    bool wasEditing_;
    int listener_;
    std::set<DatasetEvent> events_;
};

} // namespace

void changeDocument(TDM& dm, const RegisterSide& side, const std::function<void()>& change) {
    Dataset& documents = side.registerDataset(dm);
    Connection* connection = dm.ADOConnection1.connection();
    if (!connection)
        throw DatabaseError::datasetClosed(documents.name());
    // No number (a document being inserted) leaves nothing to lock; the action's statement then fails by itself.
    const Value document = documents.fieldByName("number").value();
    DatasetWatch registerWatch(documents);
    DatasetWatch assignmentWatch(side.assignmentDataset(dm));

    connection->beginTransaction();
    try {
        if (!document.isNull() && !connection->lockRow(documents.tableName(), "number", document))
            throw DatabaseError("Document " + std::to_string(document.asInteger()) +
                                " no longer exists: it was deleted at another desk. Nothing was changed.");
        change();
        connection->commit();
    } catch (const std::exception& failure) {
        std::string aftermath;
        try {
            connection->rollback();
        } catch (const std::exception& e) {
            aftermath += "; the change could not be taken back either: " + std::string(e.what());
        }
        if (registerWatch.touched() || assignmentWatch.touched()) {
            try {
                // The register is read again only when it showed the change (a save reopened it); a million
                // documents are not reloaded for an edit that was merely cancelled.
                assignmentWatch.showStored(true, "IsDO");
                registerWatch.showStored(registerWatch.reopened(), "IsDO");
            } catch (const std::exception& e) {
                aftermath += "; the window could not be read again from the database: " + std::string(e.what());
            }
        }
        if (aftermath.empty())
            throw;
        if (auto* error = dynamic_cast<const DatabaseError*>(&failure))
            throw error->withMessage(failure.what() + aftermath);
        throw DatabaseError(failure.what() + aftermath);
    }
}

} // namespace docreg
