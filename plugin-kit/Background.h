#pragma once

#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QPromise>

#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

// The Qt layers' one way of running work off the main thread: the host's services, the kit,
// the plugins and the application all use it. The main thread never waits for the work. A
// caller already off the main thread (a task body, which may wait) runs normal-priority work
// on its own thread before the call returns, so an operation takes no second thread. `work`
// runs on a thread of its own choosing, so it must own everything it uses (copies, shared
// pointers) and never touch a QObject of the main thread; a caller that stops listening does
// not stop it.
namespace sorvi::pluginkit {

enum class BackgroundPriority {
    Normal,
    // Utility work that yields to the interface, the scans and everything else: it runs on a
    // thread at a lowered scheduling priority (nice 10), which the threads it starts inherit,
    // even when called off the main thread, since a thread cannot be given its priority back
    // without privileges.
    Low,
};

namespace background_detail {

// Whether the calling thread is the application's main thread; without an application object
// no thread is.
[[nodiscard]] bool onMainThread();

// Runs `job` on one of the background threads of `priority`.
void start(BackgroundPriority priority, std::function<void()> job);

// Queues `call` to the main thread through the application object, which outlives every
// receiver, so the receiver is checked on the main thread, where it is destroyed. Without an
// application object the call is dropped.
void post(std::function<void()> call);

template <typename Work>
using ResultOf = std::invoke_result_t<Work&>;

// A copyable job around a callable that may be move-only.
template <typename Work>
std::function<void()> shared(Work work) {
    return [owned = std::make_shared<Work>(std::move(work))] { (*owned)(); };
}

}  // namespace background_detail

// Queues `call` (which may be move-only) to the main thread through the application object, the
// one object that outlives every receiver: a call that must reach a QObject checks it there,
// where it is destroyed. Without an application object the call is dropped.
template <typename Call>
void postToMainThread(Call call) {
    background_detail::post(background_detail::shared(std::move(call)));
}

// Runs `work` and returns a future of its result. Work started on the main thread finishes its
// future on the main thread (through the application object, as a task's future does): Qt reads
// the context object of a continuation (`.then(this, ...)`) on the thread that finishes the
// future and posts the call to it from there, which is safe only on the thread where that object
// is destroyed. Attach continuations on the main thread with a context object, and never wait on
// the future there: it finishes only while the main thread's event loop runs (an owner that must
// see its work end waits for a BackgroundWorkGroup; the kit's waits, awaitResult and its kin, stop
// the process there with the reason). Work started off the main thread finishes its
// future on the thread that ran it, so a task body can wait for it.
template <typename Work>
[[nodiscard]] QFuture<background_detail::ResultOf<Work>> runInBackground(
    Work work, BackgroundPriority priority = BackgroundPriority::Normal) {
    using T = background_detail::ResultOf<Work>;
    if (priority == BackgroundPriority::Normal && !background_detail::onMainThread()) {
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
    const bool startedOnMainThread = background_detail::onMainThread();
    background_detail::start(priority, background_detail::shared([promise, work = std::move(work),
                                                                  startedOnMainThread]() mutable {
        if constexpr (std::is_void_v<T>) {
            work();
        } else {
            promise->addResult(work());
        }
        if (startedOnMainThread) {
            // The posted call then holds the promise alone: dropped with the application
            // object, it ends the future cancelled.
            background_detail::post([promise = std::move(promise)] { promise->finish(); });
        } else {
            promise->finish();
        }
    }));
    return future;
}

// Runs `work` and hands its result to `done` on the main thread, unless `receiver` was
// destroyed by then: the result is then dropped. `work` must not touch `receiver`; `done` may.
template <typename Work, typename Done>
void runInBackground(QObject* receiver, Work work, Done done,
                     BackgroundPriority priority = BackgroundPriority::Normal) {
    using T = background_detail::ResultOf<Work>;
    QPointer<QObject> guard(receiver);
    auto job = [guard, work = std::move(work), done = std::move(done)]() mutable {
        if constexpr (std::is_void_v<T>) {
            work();
            background_detail::post(background_detail::shared([guard, done = std::move(done)]() mutable {
                if (guard) done();
            }));
        } else {
            auto result = work();
            background_detail::post(background_detail::shared(
                [guard, done = std::move(done), result = std::move(result)]() mutable {
                    if (guard) done(std::move(result));
                }));
        }
    };
    if (priority == BackgroundPriority::Normal && !background_detail::onMainThread()) {
        job();
    } else {
        background_detail::start(priority, background_detail::shared(std::move(job)));
    }
}

// Background work that lends from its owner (a clock, a service a test owns) and that the owner
// waits for when it goes. The wait covers the work alone, never the delivery of its result,
// which needs the main thread's event loop: the main thread may wait here, and a destructor
// should. Copies share the count. Thread-safe.
class BackgroundWorkGroup {
public:
    BackgroundWorkGroup();

    // `work`, counted in this group from now until it has returned, or until it is dropped
    // without having run.
    template <typename Work>
    [[nodiscard]] auto counted(Work work) {
        return [entry = enter(), work = std::move(work)]() mutable {
            const std::shared_ptr<void> leaving = std::move(entry);
            return work();
        };
    }

    // Blocks until no counted work runs or waits to run.
    void waitForEnd() const;

private:
    struct State;
    // A token that counts as one piece of work while it lives.
    [[nodiscard]] std::shared_ptr<void> enter() const;

    std::shared_ptr<State> m_state;
};

// Waits up to `msecs` milliseconds (no limit when negative) until no background work runs or
// waits to run; true when none does. For tools that must see work in flight end before they
// tear down what it reports to. The application object waits for it a few seconds when destroyed.
bool waitForBackgroundWork(int msecs);

// True once the application has begun to quit (its object is being destroyed and waits for the
// work below): a removal that asked to (RemovalAtQuit::StopBetweenItems) then stops between its
// items and records what it did, so that the quit waits for one item rather than for every item
// left. Safe from any thread.
[[nodiscard]] bool applicationQuitting() noexcept;

// Work that must run to its end even when the application quits meanwhile (a removal and its
// cleanup-history record): while any hold lives, the application object's destruction waits for
// it, however long it takes, before the few seconds it grants other background work. Create the
// hold where the work starts, on any thread, and let it go when the work is done.
class ExitHold {
public:
    ExitHold();
    ~ExitHold();
    ExitHold(const ExitHold&) = delete;
    ExitHold& operator=(const ExitHold&) = delete;

    // The holds alive now.
    [[nodiscard]] static int count();
};

}  // namespace sorvi::pluginkit
