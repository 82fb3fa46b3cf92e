// The main window's registers and the documents' files: a row's tool tip says how many files its document has,
// and files dropped onto a row are added to its document.
#pragma once

#include <QObject>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QPoint;

namespace docreg {

class DBGrid;
class FileWorker;
struct FileChange;
class TDM;

/// The counts of the rows shown are read in one query when a hover finds none kept for its row, and kept until the
/// data module's file changes (TDM::fileChanges) or a drop here say that a document's files changed: a hover over a
/// row already counted reads nothing.
class RegisterFiles : public QObject {
    Q_OBJECT
public:
    /// A register grid and the table its rows come from ("vhod", "vihod").
    struct Grid {
        DBGrid* grid;
        std::string table;
    };
    /// Watches `grids`, which outlive it, over `dm`'s connection.
    RegisterFiles(TDM& dm, std::vector<Grid> grids, QObject* parent);
    ~RegisterFiles() override;

    /// The tool tip of the cell at `position` of the grid's viewport: the cell's own (DBGrid::cellToolTip), and
    /// the count of its document's files where it has any.
    QString toolTipAt(const Grid& grid, const QPoint& position);
    /// Jobs of the background still to finish.
    int pendingWork() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::optional<int64_t> documentAt(const Grid& grid, const QPoint& position) const;
    std::optional<int64_t> documentOfRow(const Grid& grid, int row) const;
    /// The document's count, the counts of the rows shown read first when it is not kept.
    int64_t fileCountOf(const Grid& grid, int64_t document);
    /// The documents of the rows the grid shows that are read already.
    std::vector<int64_t> shownDocuments(const Grid& grid) const;
    void forget(const FileChange& change);

    TDM& dm_;
    std::vector<Grid> grids_;
    std::unique_ptr<FileWorker> worker_;
    /// Per register ("vhod", "vihod"): the documents counted and their counts, 0 for none.
    std::map<std::string, std::map<int64_t, int64_t>> counts_;
    int fileListening_;
};

} // namespace docreg
