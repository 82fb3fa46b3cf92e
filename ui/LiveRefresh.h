// Other desks' changes shown in the open window without a reopen, when options.ini turns it on.
#pragma once

#include <QObject>

#include <cstdint>
#include <functional>
#include <optional>

class QSocketNotifier;
class QTimer;
class QWidget;

namespace docreg {

class TDM;

/// Watches the database for other desks' commits and has the data module merge them into its open datasets
/// (TDM::mergeOthersChanges), so that the grids update in place. On PostgreSQL the change log's notifications wake
/// it through a socket notifier on the data module's connection; a look once a second at what the connection holds
/// catches notifications that arrived during this desk's own statements. On SQLite it reads the database's data
/// version about once a second while `window` is active. A merge waits while a modal window is open (an action's
/// dialog, a question, the reference lists) and while a dataset holds a row being inserted or edited that stops
/// it; it is tried again a second later. A failure shows in the error box once and ends the watching, except a lost
/// connection to the server: said once, it is made again at a later tick, the socket watched anew, and what
/// changed meanwhile merged (see watchReconnections).
class LiveRefresh : public QObject {
    Q_OBJECT
public:
    /// Starts watching at once. The data module must be connected, and it and `window` must outlive this object.
    LiveRefresh(TDM& dm, QWidget& window);
    ~LiveRefresh() override;

    static constexpr int kIntervalMs = 1000;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onNotified();
    /// Reads the notifications that came, connecting again and watching the new socket after a loss.
    void takeNotifications();
    /// Runs a step of the watching in guard(). A lost connection is said once and the watching goes on; any other
    /// failure ends it. Returns whether the step ran to its end.
    bool runStep(const std::function<void()>& step);
    void onTick();
    void merge();
    void stop();

    TDM& dm_;
    QWidget& window_;
    QSocketNotifier* notifier_ = nullptr;
    QTimer* timer_;
    std::optional<int64_t> dataVersion_;
    bool pending_ = true; ///< a merge is due: at the start, and after one that had to wait
    bool lost_ = false;   ///< the connection to the server is lost, and that has been said
};

} // namespace docreg
