// What the window shows while documents are read for longer than about half a second: a progress dialog instead
// of a window that seems to hang.
#pragma once

#include "dataset/ReadProgress.h"

#include <QElapsedTimer>
#include <QProgressDialog>

#include <memory>

namespace docreg {

/// Appears once a read has gone on for kShowAfterMs and goes when it ends. While it shows, the windows repaint
/// and take no input; the read cannot be cancelled halfway, as the register needs all its rows.
class ReadProgressDialog final : public ReadProgress {
public:
    void readStarted(const std::string& dataset, size_t expected) override;
    void rowsRead(size_t read) override;
    void readFinished() override;

    /// The dialog while it shows, or null.
    QProgressDialog* dialog() const { return dialog_.get(); }

    static constexpr int kShowAfterMs = 500;

private:
    QElapsedTimer clock_;
    size_t expected_ = 0;
    std::unique_ptr<QProgressDialog> dialog_;
};

} // namespace docreg
