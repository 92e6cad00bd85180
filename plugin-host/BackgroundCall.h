#pragma once

#include <QCoreApplication>
#include <QFuture>
#include <QPromise>
#include <QThread>

#include <memory>
#include <thread>
#include <type_traits>
#include <utility>

namespace sorvi::pluginhost {

// The host services' one way of running their work off the main thread. Called off the main
// thread (a task body, which may wait), `work` runs on the calling thread before the call
// returns: an operation takes no second thread. Called on the main thread, it runs on a thread
// of its own, so the main thread never waits, and a caller that stops listening does not stop
// it. Either way the returned future holds its result. `work` must own everything it uses.
template <typename T, typename Work>
[[nodiscard]] QFuture<T> runOffMainThread(Work work) {
    const QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr || QThread::currentThread() != application->thread()) {
        if constexpr (std::is_void_v<T>) {
            work();
            return QtFuture::makeReadyFuture();
        } else {
            return QtFuture::makeReadyFuture(T(work()));
        }
    }
    auto promise = std::make_shared<QPromise<T>>();
    promise->start();
    QFuture<T> future = promise->future();
    std::thread([promise, work = std::move(work)]() mutable {
        if constexpr (std::is_void_v<T>) {
            work();
        } else {
            promise->addResult(work());
        }
        promise->finish();
    }).detach();
    return future;
}

}  // namespace sorvi::pluginhost
