#pragma once

#include <QFuture>
#include <QPromise>

#include <memory>
#include <thread>
#include <utility>

namespace sorvi::pluginhost {

// Runs `work` on a thread of its own and finishes the returned future with its result. The
// caller never waits; a caller that stops listening does not stop the work. `work` must own
// everything it uses.
template <typename T, typename Work>
[[nodiscard]] QFuture<T> runInBackground(Work work) {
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
