// What a dataset's listeners hear.
#pragma once

namespace docreg {

/// Opened/Closed/DataReset mean the shown rows changed wholesale (reopen, filter, master row, insert or delete);
/// Scrolled means the current row moved; RowChanged means a value of the current row changed (typing, lookup,
/// post). The Rows events tell of other desks' changes merged in place (see Dataset::mergeChanges),
/// Dataset::eventRows() naming the display rows: RowsAboutToBeInserted and RowsAboutToBeRemoved come while the rows
/// shown are still as before, RowsInserted and RowsRemoved once they have changed, RowsChanged when shown rows hold
/// new values.
enum class DatasetEvent {
    Opened,
    Closed,
    DataReset,
    Scrolled,
    StateChanged,
    RowChanged,
    RowsAboutToBeInserted,
    RowsInserted,
    RowsAboutToBeRemoved,
    RowsRemoved,
    RowsChanged
};

} // namespace docreg
