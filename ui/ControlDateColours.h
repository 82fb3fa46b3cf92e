// The registers' control dates at a glance: overdue rows red, rows due soon amber, each with a tool tip saying
// by how many days; decided whenever a row is painted, and repainted when the day changes at midnight.
#pragma once

#include <QObject>
#include <QTimer>

#include <cstdint>
#include <optional>
#include <vector>

namespace docreg {

// Declared only: moc cannot read the standard headers the workflow's pull in.
class Clock;
class DBGrid;
struct ControlDateStatus;
struct RowDecoration;

class ControlDateColours : public QObject {
    Q_OBJECT
public:
    explicit ControlDateColours(QObject* parent = nullptr);

    /// Today comes from `clock` from now on (a test fixes the date); it must outlive this object.
    void setClock(const Clock& clock);
    const Clock& clock() const { return *clock_; }

    /// Decorates the rows of a register grid by its fields `IsDo` and `date_control`.
    void watch(DBGrid* grid);

    /// The look of a row in that state: nothing for a clear one.
    static std::optional<RowDecoration> decoration(const ControlDateStatus& status);

Q_SIGNALS:
    /// The clock has passed midnight; the watched grids have been repainted.
    void dayChanged();

private:
    void scheduleMidnight();
    void onTimer();

    const Clock* clock_;
    int64_t scheduledDay_ = 0; ///< the day number whose end the timer waits for
    QTimer midnight_;
    std::vector<DBGrid*> grids_;
};

} // namespace docreg
