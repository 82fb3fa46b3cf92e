// Moving an office's registers into a new database: from an old Jet file, or from one engine to the other.
#pragma once

#include "db/Connection.h"
#include "db/TableSource.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace docreg {

/// How far the load of one table has come; reported at its start, every few thousand rows and at its end.
struct TransferProgress {
    std::string table;
    int64_t rowsCopied = 0;
    int64_t rowsInSource = 0;
};

/// One table's rows as the source counts them and as the target holds them once loaded.
struct TableCount {
    std::string table;
    int64_t source = 0;
    int64_t target = 0;
};

struct TransferResult {
    std::vector<TableCount> counts; ///< every table copied, in the schema's order
    /// The source's tables and columns that are no part of the program, and so stay behind ("table notes",
    /// "column vhod.remark").
    std::vector<std::string> leftBehind;
    /// The source's change log tables, which are not copied: the target's log starts fresh.
    std::vector<std::string> startedFresh;
    /// The documents' files carried, each checked against its checksum; nothing where the source keeps none.
    std::optional<int64_t> files;
};

using TransferProgressHandler = std::function<void(const TransferProgress&)>;

/// Copies the program's tables from `source` into `target`, which must have none of them yet, in one
/// transaction: on any failure the target is left as it was. The target gets the document schema (a text column
/// as wide as the source's where that is wider, so that no text is cut) and every row with its keys; each
/// counter then continues after the highest key copied, or after the source's own counter where that is further
/// on. The rows go in before the indexes and triggers exist, so the values arrive as the source holds them.
///
/// The source must have every required table and column (ColumnDef::required) in a kind that fits; otherwise
/// nothing is written and the error names all that is missing. A column added to the schema later may be
/// missing and is left to its default (a done date stays empty). The history comes along as it is. The change log is
/// never copied: the target's starts fresh, made once the rows are in. A text longer than its column takes, or a table
/// whose rows do not all arrive, is an error naming the table. The documents' files come along where the source is a
/// database that keeps them, each checked against its checksum.
TransferResult transferDocuments(TableSource& source, Connection& target, const TransferProgressHandler& progress = {});

} // namespace docreg
