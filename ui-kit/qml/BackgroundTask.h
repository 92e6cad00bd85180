#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThreadPool>
#include <utility>

namespace sorvi::kit {

// Runs `work` on the global thread pool and hands its result to `done` on the main thread,
// unless `receiver` was destroyed by then (the result is then dropped). `work` must not touch
// `receiver`. Used for file reads and picture decodes that must never block the interface.
template <typename Work, typename Done>
void runInBackground(QObject* receiver, Work work, Done done) {
    QPointer<QObject> guard(receiver);
    QThreadPool::globalInstance()->start([guard, work = std::move(work), done = std::move(done)]() mutable {
        auto result = work();
        // The application object outlives every receiver, so the queued call always has a live
        // context; the receiver is checked on the main thread, where it is destroyed.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [guard, done = std::move(done), result = std::move(result)]() mutable {
                if (guard) {
                    done(std::move(result));
                }
            },
            Qt::QueuedConnection);
    });
}

}  // namespace sorvi::kit
