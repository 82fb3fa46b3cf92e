// Which documents' files changed, read from the change log's entries that name them (see kFileLogSuffix), for the
// views that show files.
#pragma once

#include "dataset/ChangeFeed.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace docreg {

/// The documents of one register whose files changed.
struct FileChange {
    std::string registerName; ///< "vhod" or "vihod"
    /// The log could not tell which (it was trimmed or started afresh, or the database keeps none): any document's
    /// files may have changed.
    bool anyDocument = false;
    std::vector<int64_t> documents; ///< ascending, each once

    bool touches(int64_t document) const;
};

/// Keeps a position in the change feed and reads, when asked, which documents' files changed after it. It reads
/// nothing on its own: its owner asks when the feed's wake-up (a notification, a new data version) says that
/// something changed, so that nothing is read while nothing changes.
class FileChanges {
public:
    using Listener = std::function<void(const FileChange&)>;

    /// Starts from where `feed` stands now; null (not connected) makes read() tell nothing. `feed` must outlive
    /// its following.
    void follow(ChangeFeed* feed);
    /// The listener is told of every change read from now on, until stopListening(the id returned).
    int listen(Listener listener);
    void stopListening(int id);
    /// Reads what changed since the last read and tells every listener, once per register with a change.
    void read();

private:
    ChangeFeed* feed_ = nullptr;
    std::unique_ptr<ChangePosition> position_;
    std::map<int, Listener> listeners_;
    int nextId_ = 0;
};

} // namespace docreg
