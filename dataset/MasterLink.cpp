// Following the master's current row.
#include "dataset/MasterLink.h"

#include "dataset/Dataset.h"

namespace docreg {

// Subscribes to the master's events when made and unsubscribes when destroyed, while masterKey
// reads the master's current row afresh at each call.
MasterLink::MasterLink(Dataset& master, std::string masterField, std::string detailField,
                       std::function<void(DatasetEvent)> follow)
    : master_(master), masterField_(std::move(masterField)), detailField_(std::move(detailField)),
      listener_(master.addListener([follow = std::move(follow)](Dataset&, DatasetEvent event) { follow(event); })) {}

MasterLink::~MasterLink() {
    master_.removeListener(listener_);
}

Value MasterLink::masterKey() const {
    // Checked before the field is read, so that a row being inserted gives NULL whatever its key
    // field already holds.
    if (!master_.active() || master_.state() == DatasetState::Insert || master_.isEmpty())
        return {};
    auto field = master_.findField(masterField_);
    if (!field)
        return {};
    return master_.field(*field).value();
}

} // namespace docreg
