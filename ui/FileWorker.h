// The documents' files read and written away from the window's thread: a thread and a connection of its own.
#pragma once

#include "db/Connection.h"

#include <QObject>
#include <QThread>

#include <exception>
#include <functional>
#include <memory>
#include <string>

namespace docreg {

/// Runs jobs one at a time, in the order given, on its own thread with its own connection (opened at the first job
/// from the connection string `connectionString` gives then), so that a large file never holds the window up.
class FileWorker : public QObject {
    Q_OBJECT
public:
    explicit FileWorker(std::function<std::string()> connectionString, QObject* parent = nullptr);
    /// Waits for the job running to end; jobs not started yet are dropped.
    ~FileWorker() override;

    /// Runs `job` on the worker's thread, then `done` on this object's thread with the job's failure (null when it
    /// succeeded). `done` is not called once the worker is destroyed.
    void run(std::function<void(Connection&)> job, std::function<void(std::exception_ptr)> done);
    /// Jobs given and not yet done.
    int pending() const { return pending_; }

signals:
    /// After each job's `done`.
    void jobDone();

private:
    std::function<std::string()> connectionString_;
    std::unique_ptr<Connection> connection_; ///< used on the worker's thread only
    QThread thread_;
    QObject* inThread_;
    int pending_ = 0;
};

} // namespace docreg
