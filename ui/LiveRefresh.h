// Other desks' changes shown in the open windows without a reopen: the registers' rows when options.ini turns it
// on, the documents' files always.
#pragma once

#include <QObject>

#include <cstdint>
#include <functional>
#include <optional>

class QSocketNotifier;
class QTimer;
class QWindow;

namespace docreg {

class TDM;

/// Watches the database for other desks' commits and has the data module merge them into its open datasets
/// (TDM::mergeOthersChanges), so that the grids update in place, and read which documents' files changed
/// (TDM::fileChanges), so that an open card shows them. On PostgreSQL the change log's notifications wake it through
/// a socket notifier on the data module's connection; a look once a second at what the connection holds catches
/// notifications that arrived during this desk's own statements. On SQLite it reads the database's data version
/// about once a second while one of the program's windows is the active one. Nothing else is read while nothing
/// changes. A merge waits while a modal window is open (an action's dialog, a question, the reference lists) and
/// while a dataset holds a row being inserted or edited that stops it; it is tried again a second later. A failure
/// shows in the error box once and ends the watching, except a lost connection to the server: said once, it is
/// made again at a later tick, the socket watched anew, and what changed meanwhile merged (see
/// watchReconnections).
class LiveRefresh : public QObject {
    Q_OBJECT
public:
    /// Starts watching at once. The data module must be connected and outlive this object. Without
    /// `mergeRegisters` (LiveRefresh off in options.ini) the registers keep what they read, and only the
    /// documents' files are followed.
    LiveRefresh(TDM& dm, bool mergeRegisters);
    ~LiveRefresh() override;

    static constexpr int kIntervalMs = 1000;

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
    /// Polls on SQLite while `focused` is one of the program's windows.
    void onFocusWindow(QWindow* focused);

    TDM& dm_;
    bool mergeRegisters_;
    QSocketNotifier* notifier_ = nullptr;
    QTimer* timer_;
    std::optional<int64_t> dataVersion_;
    bool pending_ = true;       ///< a merge is due: at the start, and after one that had to wait
    bool filesPending_ = false; ///< the documents' files may have changed since TDM::fileChanges last read
    QMetaObject::Connection focusWatch_;
    bool lost_ = false; ///< the connection to the server is lost, and that has been said
};

} // namespace docreg
