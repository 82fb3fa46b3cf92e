// Row colours and tool tips from the control date, and the midnight repaint.
#include "ui/ControlDateColours.h"

#include "ui/DBGrid.h"
#include "workflow/Clock.h"
#include "workflow/ControlDate.h"

namespace docreg {
namespace {

// Pale fills with dark text unselected; a strong fill under white text selected, so a selected row keeps both its
// warning and its contrast.
const QColor kOverdueText(0x9c, 0x00, 0x06);
const QColor kOverdueBackground(0xff, 0xc7, 0xce);
const QColor kOverdueSelected(0xb3, 0x26, 0x1e);
const QColor kDueSoonText(0x7a, 0x4a, 0x00);
const QColor kDueSoonBackground(0xff, 0xeb, 0x9c);
const QColor kDueSoonSelected(0x8a, 0x5a, 0x00);

constexpr int kMillisecondsPerSecond = 1000;
constexpr int kSecondsPerDay = 24 * 60 * 60;
// Past midnight by this much, so the clock already reads the new day when the timer fires.
constexpr int kAfterMidnightMs = 200;

std::optional<ControlDateStatus> rowStatus(const Dataset& dataset, int displayRow, const DateTime& today) {
    auto done = dataset.findField("IsDo");
    auto control = dataset.findField("date_control");
    if (!done || !control)
        return std::nullopt;
    Value flag = dataset.displayValue(displayRow, *done);
    Value date = dataset.displayValue(displayRow, *control);
    std::optional<DateTime> controlDate = date.isText() ? DateTime::parse(date.asText()) : std::nullopt;
    return controlDateStatus(flag.isInteger() && flag.asInteger() != 0, controlDate, today);
}

} // namespace

ControlDateColours::ControlDateColours(QObject* parent) : QObject(parent), clock_(&systemClock()) {
    midnight_.setSingleShot(true);
    midnight_.setTimerType(Qt::PreciseTimer);
    connect(&midnight_, &QTimer::timeout, this, &ControlDateColours::onTimer);
    scheduleMidnight();
}

void ControlDateColours::setClock(const Clock& clock) {
    clock_ = &clock;
    scheduleMidnight();
    for (DBGrid* grid : grids_)
        grid->viewport()->update();
}

void ControlDateColours::watch(DBGrid* grid) {
    grids_.push_back(grid);
    grid->datasetModel()->setRowDecorator([this](const Dataset& dataset, int displayRow) {
        auto status = rowStatus(dataset, displayRow, clock_->today());
        return status ? decoration(*status) : std::nullopt;
    });
    connect(grid, &QObject::destroyed, this, [this, grid] { std::erase(grids_, grid); });
}

std::optional<RowDecoration> ControlDateColours::decoration(const ControlDateStatus& status) {
    switch (status.state) {
    case ControlDateState::Clear:
        return std::nullopt;
    case ControlDateState::Overdue:
        return RowDecoration{kOverdueText, kOverdueBackground, kOverdueSelected,
                             QStringLiteral("Просрочено на %1 дн.").arg(status.days)};
    case ControlDateState::DueSoon:
        return RowDecoration{kDueSoonText, kDueSoonBackground, kDueSoonSelected,
                             status.days == 0 ? QStringLiteral("Срок сегодня")
                                              : QStringLiteral("Срок через %1 дн.").arg(status.days)};
    }
    return std::nullopt;
}

void ControlDateColours::scheduleMidnight() {
    DateTime now = clock_->now();
    scheduledDay_ = now.dayNumber();
    int secondsLeft = kSecondsPerDay - (now.hour * 3600 + now.minute * 60 + now.second);
    midnight_.start(secondsLeft * kMillisecondsPerSecond + kAfterMidnightMs);
}

void ControlDateColours::onTimer() {
    // A timer may fire early, or late after the computer slept: only a new day repaints.
    bool newDay = clock_->today().dayNumber() != scheduledDay_;
    scheduleMidnight();
    if (!newDay)
        return;
    for (DBGrid* grid : grids_)
        grid->viewport()->update();
    Q_EMIT dayChanged();
}

} // namespace docreg
