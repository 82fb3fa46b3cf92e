// Reading a paged dataset's rows in parts: the first page at the open, the rest as it is asked for or as time
// allows, and the other fields a page at a time.
#include "dataset/Dataset.h"

#include "db/DatabaseError.h"

namespace docreg {

namespace {

/// Marks a read of many rows as under way for its duration.
class ReadingScope {
public:
    explicit ReadingScope(bool& reading) : reading_(reading) { reading_ = true; }
    ~ReadingScope() { reading_ = false; }
    ReadingScope(const ReadingScope&) = delete;
    ReadingScope& operator=(const ReadingScope&) = delete;

private:
    bool& reading_;
};

size_t pageRowsOfNewDatasets = PageCache::kDefaultPageRows;

} // namespace

void Dataset::setDefaultPageRows(size_t rows) {
    pageRowsOfNewDatasets = std::max<size_t>(rows, 1);
}

size_t Dataset::newDatasetPageRows() {
    return pageRowsOfNewDatasets;
}

void Dataset::setPagedReading(std::vector<std::string> heldFields) {
    if (active())
        throw DatabaseError(name_ + ": how the rows are read cannot change while the dataset is open.");
    pagedReading_ = true;
    heldFieldNames_ = std::move(heldFields);
}

void Dataset::setPageRows(size_t rows) {
    snapshot_.setPageRows(rows);
}

std::unique_ptr<ResultSet> Dataset::readPage(int64_t firstKey, int64_t lastKey) {
    Statement select = pageStatements_.selectKeyRange(firstKey, lastKey);
    return connection_->query(select.sql, select.parameters);
}

bool Dataset::openFirstRows() {
    // A filter must see every row to tell which pass; a detail's rows are few.
    if (!snapshot_.paged() || masterLink_ || filter_)
        return false;
    std::unique_ptr<ChangePosition> position = changeFeed_ ? changeFeed_->position() : nullptr;
    // A count the database keeps is read in no time; counting the rows reads a whole index.
    std::optional<int64_t> kept = rowCounts_ ? rowCounts_->rowCount(table_) : std::nullopt;
    Statement count = kept ? heldStatements_.selectLastKey() : heldStatements_.selectCountAndLastKey();
    auto counted = connection_->query(count.sql, count.parameters);
    size_t expected = 0;
    if (counted->next()) {
        lastKeyAtOpen_ = counted->integerAt(0);
        expected = static_cast<size_t>(std::max<int64_t>(kept ? *kept : counted->integerAt(1), 0));
    }
    Statement first =
        heldStatements_.selectFrom(std::nullopt, std::nullopt, static_cast<int64_t>(snapshot_.pageRows()));
    auto rows = connection_->query(first.sql, first.parameters);
    try {
        snapshot_.load(rows.get(), std::move(position), expected);
    } catch (const DatabaseError&) {
        explainUnreadableValue(*rows);
        throw;
    }
    detailKey_ = Value();
    loadedSelect_ = heldStatements_.selectAll().sql;
    deferredKeys_.clear();
    size_t read = snapshot_.rowCount();
    // A short first page is the whole table, whatever the count said a moment before.
    unreadRows_ = read < snapshot_.pageRows() || expected <= read ? 0 : expected - read;
    if (unreadRows_ > 0)
        lastReadKey_ = snapshot_.keyAt(read - 1);
    return true;
}

bool Dataset::readMoreRows(size_t rows) {
    if (unreadRows_ == 0 || !active())
        return false;
    if (reading_)
        return true;
    Statement more =
        heldStatements_.selectFrom(lastReadKey_, lastKeyAtOpen_, static_cast<int64_t>(std::max<size_t>(rows, 1)));
    auto read = connection_->query(more.sql, more.parameters);
    size_t shownBefore = visible_.size() + unreadRows_;
    size_t before = snapshot_.rowCount();
    try {
        snapshot_.appendAll(*read);
    } catch (const DatabaseError&) {
        explainUnreadableValue(*read);
        throw;
    }
    size_t got = snapshot_.rowCount() - before;
    for (size_t row = before; row < snapshot_.rowCount(); ++row)
        visible_.push_back(static_cast<uint32_t>(row));
    if (got > 0)
        lastReadKey_ = snapshot_.keyAt(snapshot_.rowCount() - 1);
    if (got < std::max<size_t>(rows, 1)) {
        finishReading(shownBefore);
        return false;
    }
    // More rows than counted may follow (another desk added some): the count stays above zero until a short read.
    unreadRows_ = std::max<size_t>(unreadRows_ > got ? unreadRows_ - got : 1, 1);
    return true;
}

void Dataset::readAllRows() {
    if (unreadRows_ == 0 || !active() || reading_)
        return;
    ReadingScope reading(reading_);
    // The rows are those the database held at the open: a row another desk adds meanwhile comes after them all
    // and shows at a reopen, as it would have after a whole read.
    Statement rest = heldStatements_.selectFrom(lastReadKey_, lastKeyAtOpen_);
    auto rows = connection_->stream(rest.sql, rest.parameters);
    size_t shownBefore = visible_.size() + unreadRows_;
    size_t before = snapshot_.rowCount();
    {
        ReadProgressScope progress(readProgress_, name_, unreadRows_);
        try {
            snapshot_.appendAll(*rows, progress.counter());
        } catch (const DatabaseError&) {
            // The rows read before the failure are shown; the rest is asked for again next time.
            size_t got = snapshot_.rowCount() - before;
            for (size_t row = before; row < snapshot_.rowCount(); ++row)
                visible_.push_back(static_cast<uint32_t>(row));
            if (got > 0)
                lastReadKey_ = snapshot_.keyAt(snapshot_.rowCount() - 1);
            unreadRows_ = std::max<size_t>(unreadRows_ > got ? unreadRows_ - got : 1, 1);
            explainUnreadableValue(*rows);
            throw;
        }
    }
    for (size_t row = before; row < snapshot_.rowCount(); ++row)
        visible_.push_back(static_cast<uint32_t>(row));
    finishReading(shownBefore);
}

void Dataset::requireAllRows() const {
    // Reading the rest changes what the dataset holds, and what it shows only when another desk changed the count
    // since the open: then the listeners hear of it as after any read of the rest.
    const_cast<Dataset*>(this)->readAllRows();
}

void Dataset::finishReading(size_t shownBefore) {
    unreadRows_ = 0;
    // The rows not read were counted at the open; another desk's change since makes them more or fewer.
    if (visible_.size() == shownBefore)
        return;
    notifyListeners(DatasetEvent::DataReset);
    if (current_ >= static_cast<int>(visible_.size())) {
        current_ = static_cast<int>(visible_.size()) - 1;
        notifyListeners(DatasetEvent::Scrolled);
    }
}

} // namespace docreg
