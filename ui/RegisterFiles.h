// The main window's registers and the documents' files: a row's tool tip says how many files its document has,
// and files dropped onto a row are added to its document.
#pragma once

#include <QObject>

#include <memory>
#include <optional>
#include <string>
#include <vector>

class QPoint;

namespace docreg {

class DBGrid;
class FileWorker;
class TDM;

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

    TDM& dm_;
    std::vector<Grid> grids_;
    std::unique_ptr<FileWorker> worker_;
};

} // namespace docreg
