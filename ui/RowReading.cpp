// Reading the rest of a register's rows in slices or at once.
#include "ui/RowReading.h"

#include "dataset/Dataset.h"
#include "ui/ErrorGuard.h"

#include <QElapsedTimer>

#include <algorithm>

namespace docreg {

// Reads the unread rows from two single-shot timers of zero interval, so the work starts when
// control is back in the event loop. The slice timer restarts itself while rows remain; the other
// timer reads the lot and stops the slices. Either way the finished callback runs after the last
// row, while a failed read sets failed_, which keeps readAllSoon idle until readWhileIdle clears
// it.
RowReading::RowReading(std::function<Dataset*()> dataset, std::function<void()> finished, QObject* parent)
    : QObject(parent), dataset_(std::move(dataset)), finished_(std::move(finished)) {
    slices_.setSingleShot(true);
    slices_.setInterval(0);
    whole_.setSingleShot(true);
    whole_.setInterval(0);
    connect(&slices_, &QTimer::timeout, this, &RowReading::readSlice);
    connect(&whole_, &QTimer::timeout, this, &RowReading::readAll);
}

void RowReading::readWhileIdle() {
    failed_ = false;
    Dataset* data = dataset_();
    if (data && data->hasUnreadRows())
        slices_.start();
}

void RowReading::readAllSoon() {
    if (!failed_ && !whole_.isActive())
        whole_.start();
}

void RowReading::readSlice() {
    Dataset* data = dataset_();
    if (!data || !data->hasUnreadRows())
        return;
    QElapsedTimer clock;
    clock.start();
    bool more = false;
    if (!guard([&] { more = data->readMoreRows(sliceRows_); })) {
        failed_ = true;
        return;
    }
    // The next slice as large as the budget allows, judging by this one.
    auto elapsed = std::max<qint64>(clock.elapsed(), 1);
    // A slice of 20000 rows that took 40 ms gives 20000 * 20 / 40 = 10000 for the next one. The
    // elapsed time is at least 1, so there is no division by zero.
    sliceRows_ = std::clamp<size_t>(sliceRows_ * kSliceBudgetMs / static_cast<size_t>(elapsed), 1000, 500000);
    if (more)
        slices_.start();
    else
        finish();
}

void RowReading::readAll() {
    Dataset* data = dataset_();
    if (!data || !data->hasUnreadRows())
        return;
    slices_.stop();
    if (guard([&] { data->readAllRows(); }))
        finish();
    else
        failed_ = true;
}

void RowReading::finish() {
    if (finished_)
        finished_();
}

} // namespace docreg
