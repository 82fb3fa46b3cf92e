// The file worker's thread, and each job's result handed back to the window's thread.
#include "ui/FileWorker.h"

#include "db/ConnectionFactory.h"

namespace docreg {

// Carries jobs to a second thread and their outcomes back through two queued calls. run() posts to
// inThread_, whose event loop takes jobs in order; the outcome is posted to this object, which
// lowers pending_ before calling `done`, so pending_ stays on one thread and `done` may queue
// another job.
FileWorker::FileWorker(std::function<std::string()> connectionString, QObject* parent)
    : QObject(parent), connectionString_(std::move(connectionString)), inThread_(new QObject) {
    inThread_->moveToThread(&thread_);
    thread_.start();
}

FileWorker::~FileWorker() {
    thread_.requestInterruption();
    thread_.quit();
    // The helper object may be deleted from here only once its thread has ended.
    thread_.wait();
    delete inThread_;
}

void FileWorker::run(std::function<void(Connection&)> job, std::function<void(std::exception_ptr)> done) {
    ++pending_;
    QMetaObject::invokeMethod(
        inThread_,
        [this, connectionString = connectionString_(), job = std::move(job), done = std::move(done)] {
            std::exception_ptr failure;
            try {
                // A failed opening leaves connection_ null, so the next job tries again with its
                // own string.
                if (!connection_)
                    connection_ = openConnection(connectionString);
                job(*connection_);
            } catch (...) {
                failure = std::current_exception();
            }
            QMetaObject::invokeMethod(
                this,
                [this, done, failure] {
                    --pending_;
                    done(failure);
                    emit jobDone();
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

} // namespace docreg
