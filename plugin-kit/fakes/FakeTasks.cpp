/*
 * Runs task bodies in the background against a recording handle and reports each result on the
 * main thread. runErased publishes the task state, starts the body and posts its result back,
 * where the recorded progress, details and items are collected before the future finishes. Items
 * therefore reach the handler together after the body returns, not as they are emitted. The handle
 * has its own mutex because the body and a cancel from the main thread can touch it at the same
 * time.
 */
#include "plugin-kit/fakes/FakeTasks.h"

#include <QPointer>
#include <QPromise>

#include "plugin-kit/Background.h"

namespace sorvi::pluginkit {

bool FakeTaskHandle::isCancelled() {
    std::lock_guard lock(m_mutex);
    ++m_checks;
    // With 3 primed and no cancel(), the first two checks return false and the third and later
    // ones true. A value of 0 or less cancels at the first check. Once set, the flag is never
    // reset.
    if (m_cancelAtCheck && m_checks >= *m_cancelAtCheck) m_cancelled = true;
    return m_cancelled;
}

void FakeTaskHandle::progress(std::int64_t done, std::int64_t total) {
    std::lock_guard lock(m_mutex);
    m_recorded.progress.emplace_back(done, total);
}

void FakeTaskHandle::detail(LocalizedText text) {
    std::lock_guard lock(m_mutex);
    m_recorded.details.push_back(std::move(text));
}

void FakeTaskHandle::onCancel(std::function<void()> handler) {
    bool run = false;
    {
        std::lock_guard lock(m_mutex);
        run = m_cancelled;
    }
    // Called outside the lock, so the handler may use this handle.
    if (run && handler) handler();
}

void FakeTaskHandle::emitAny(std::any item) {
    std::lock_guard lock(m_mutex);
    m_recorded.items.push_back(std::move(item));
}

void FakeTaskHandle::cancel() {
    std::lock_guard lock(m_mutex);
    m_cancelled = true;
}

bool FakeTaskHandle::cancelledFlag() const {
    std::lock_guard lock(m_mutex);
    return m_cancelled;
}

FakeTaskHandle::Recorded FakeTaskHandle::recorded() const {
    std::lock_guard lock(m_mutex);
    return m_recorded;
}

FakeTasks::FakeTasks() : m_status(std::make_unique<PluginTaskStatus>()), m_mainThreadContext(std::make_unique<QObject>()) {}

FakeTasks::~FakeTasks() = default;

void FakeTasks::setBlocked(bool blocked) {
    m_isBlocked = blocked;
    m_status->setBlockingPlugin(blocked ? std::optional<PluginID>(PluginID("otherPlugin")) : std::nullopt);
}

void FakeTasks::cancel() {
    // This only sets the flag: the body stops when it polls isCancelled() and acts on the answer.
    if (m_running) m_running->cancel();
}

QFuture<TaskOutcome<std::any>> FakeTasks::runErased(TaskSpec spec, ErasedItemHandler onItem, ErasedBody body) {
    // Allows one run at a time, as the current state stays set until a run has ended. A refused
    // run is not added to startedSpecs.
    if (m_isBlocked || m_status->current()) {
        return QtFuture::makeReadyFuture(TaskOutcome<std::any>::failed(TaskFailure::busy()));
    }
    m_startedSpecs.push_back(spec);
    TaskState state;
    state.title = scan::AppLocalization::currentText(spec.title.zh, spec.title.en);
    state.detail = spec.detail ? scan::AppLocalization::currentText(spec.detail->zh, spec.detail->en) : std::string();
    state.canCancel = spec.canCancel;
    m_status->setCurrent(state);

    // The primed check number is taken at the start, so changing it during a run affects only
    // later ones.
    auto handle = std::make_shared<FakeTaskHandle>(m_cancelAtCheck);
    m_running = handle;

    auto promise = std::make_shared<QPromise<TaskOutcome<std::any>>>();
    QFuture<TaskOutcome<std::any>> future = promise->future();
    promise->start();

    // The end of the run is handled on the main thread; a service destroyed meanwhile only
    // finishes the promise.
    QPointer<QObject> context = m_mainThreadContext.get();
    auto finish = [this, context, handle, promise, onItem = std::move(onItem)](PluginResult<std::any> result) {
        if (context) {
            // A copy, so the items can be moved out of it without changing the handle.
            FakeTaskHandle::Recorded recorded = handle->recorded();
            m_progressEvents.insert(m_progressEvents.end(), recorded.progress.begin(), recorded.progress.end());
            m_detailUpdates.insert(m_detailUpdates.end(), recorded.details.begin(), recorded.details.end());
            for (auto& item : recorded.items)
                if (onItem) onItem(std::move(item));
        }
        TaskOutcome<std::any> outcome = outcomeOf<std::any>(std::move(result), handle->cancelledFlag());
        if (context) {
            // Cleared before the promise finishes, so a continuation on the future can start the
            // next run without being refused as busy. While the item handler runs above, the state
            // is still set.
            m_status->setCurrent(std::nullopt);
            if (m_running == handle) m_running.reset();
        }
        promise->addResult(std::move(outcome));
        promise->finish();
    };
    (void)runInBackground([body = std::move(body), handle, finish = std::move(finish)]() mutable {
        PluginResult<std::any> result = body(*handle);
        // The application object lives on the main thread; `finish` checks there whether the
        // service still exists.
        postToMainThread([finish = std::move(finish), result = std::move(result)]() mutable { finish(std::move(result)); });
    });
    return future;
}

}  // namespace sorvi::pluginkit
