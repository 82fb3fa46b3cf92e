// Reading the rows a register's open left for later: in short slices while the window is idle, or all at once as
// soon as a view shows a row not read yet.
#pragma once

#include <QObject>
#include <QTimer>

#include <functional>

namespace docreg {

class Dataset;

/// Each slice takes about kSliceBudgetMs, so the window stays responsive while a million rows come in; rows a
/// view waits for are read in one go (with the progress dialog when that takes long). A failure shows in the
/// error box and stops the reading until the register is opened again.
class RowReading : public QObject {
    Q_OBJECT
public:
    /// `finished` runs once the last rows are in, so that the views show what they left blank.
    RowReading(std::function<Dataset*()> dataset, std::function<void()> finished, QObject* parent = nullptr);

    /// Starts reading in slices, when rows remain (after an open, which also forgets an earlier failure).
    void readWhileIdle();
    /// Reads every remaining row from the event loop, as soon as it is free.
    void readAllSoon();

    static constexpr int kSliceBudgetMs = 20;

private:
    void readSlice();
    void readAll();
    void finish();

    std::function<Dataset*()> dataset_;
    std::function<void()> finished_;
    QTimer slices_;
    QTimer whole_;
    size_t sliceRows_ = 20000;
    bool failed_ = false;
};

} // namespace docreg
