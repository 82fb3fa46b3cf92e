// Reading the file entries of the change log since a position, and telling the listeners.
#include "store/FileChanges.h"

#include "store/FileSchema.h"

#include <algorithm>

namespace docreg {
namespace {

const char* const kFileRegisters[] = {"vhod", "vihod"};

} // namespace

bool FileChange::touches(int64_t document) const {
    return anyDocument || std::binary_search(documents.begin(), documents.end(), document);
}

void FileChanges::follow(ChangeFeed* feed) {
    feed_ = feed;
    position_ = feed ? feed->position() : nullptr;
}

int FileChanges::listen(Listener listener) {
    listeners_.emplace(nextId_, std::move(listener));
    return nextId_++;
}

void FileChanges::stopListening(int id) {
    listeners_.erase(id);
}

void FileChanges::read() {
    if (!feed_)
        return;
    std::vector<FileChange> changes;
    std::unique_ptr<ChangePosition> next;
    for (const char* registerName : kFileRegisters) {
        FileChange change{registerName, true, {}};
        if (position_) {
            std::optional<TableChanges> read =
                feed_->changesSince(*position_, std::string(registerName) + kFileLogSuffix);
            if (read) {
                change = {registerName, false, std::move(read->keys)};
                // The position after the first register's read: what the second register's read saw after it is
                // read again next time, which is always right, rather than missed.
                if (!next)
                    next = std::move(read->position);
            }
        }
        if (change.anyDocument || !change.documents.empty())
            changes.push_back(std::move(change));
    }
    position_ = next ? std::move(next) : feed_->position();
    // A listener may stop listening while it is told.
    std::map<int, Listener> listeners = listeners_;
    for (const FileChange& change : changes)
        for (auto& [id, listener] : listeners)
            if (listeners_.count(id))
                listener(change);
}

} // namespace docreg
