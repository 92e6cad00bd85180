/*
 * Runs a plugin's task body in the background and brings its events and outcome back to the main
 * thread. runErased() first asks the coordinator for a token, then ties stream, handle and promise
 * together in one shared run. While the body works, wakes from the stream post apply(), which
 * empties the queue. When the body returns, the stream is closed and finish() is posted, which
 * applies the remaining events, ends the task and completes the future.
 */
#include "plugin-host/HostTasks.h"

#include <QPromise>

#include "core/scan-model/AppLocalization.h"
#include "plugin-host/HostTaskHandle.h"
#include "plugin-kit/Background.h"
#include "plugin-kit/ProgressThrottle.h"

namespace sorvi::pluginhost {

using pluginkit::TaskOutcome;

namespace {

std::string hostTasksResolve(const pluginkit::LocalizedText& text) {
    return scan::AppLocalization::currentText(text.zh, text.en);
}

// The main-thread side of one run.
struct HostTaskRun {
    QPointer<TaskCoordinator> coordinator;
    TaskToken token;
    pluginkit::PluginTasks::ErasedItemHandler onItem;
    std::shared_ptr<HostTaskEventStream> events;
    std::shared_ptr<HostTaskHandle> handle;
    QPromise<TaskOutcome<std::any>> promise;

    void apply() {
        for (auto& event : events->take()) {
            if (auto* item = std::get_if<std::any>(&event.payload)) {
                if (onItem) onItem(std::move(*item));
            } else if (const auto* progress = std::get_if<HostTaskEvent::Progress>(&event.payload)) {
                // Skips only this event: items later in the batch still reach the plugin's handler
                // after the coordinator is gone.
                if (!coordinator) continue;
                // Not limited to 1: a body that overshoots shows it.
                const std::optional<double> fraction =
                    progress->total < 1 ? std::nullopt
                                        : std::optional<double>(static_cast<double>(progress->done) /
                                                                static_cast<double>(progress->total));
                // 30 of 40 gives 0.75 and 50 of 40 gives 1.25, while a total of 0 gives no
                // fraction, which also avoids dividing by zero.
                coordinator->update(token, [fraction](scan::TaskState& state) { state.progress = fraction; });
            } else if (const auto* detail = std::get_if<pluginkit::LocalizedText>(&event.payload)) {
                if (!coordinator) continue;
                const std::string text = hostTasksResolve(*detail);  // the language of this moment
                coordinator->update(token, [&text](scan::TaskState& state) { state.detail = text; });
            }
        }
    }

    void finish(pluginkit::PluginResult<std::any> result) {
        // The stream was closed before this call was posted, so this takes the last events and
        // none can follow the outcome. A wake that runs later finds an empty queue.
        apply();
        const bool cancelled = handle->isCancelled();
        const auto problem = handle->reportedProblem();
        // A reported problem is shown even when the body succeeded, but not for a cancelled run.
        if (coordinator && problem && !cancelled) coordinator->status(token.plugin).setProblem(*problem);
        TaskOutcome<std::any> outcome = pluginkit::outcomeOf<std::any>(std::move(result), handle->isCancelled());
        // Ended before the promise completes, so whoever continues from the future finds the
        // coordinator already told.
        if (coordinator) coordinator->end(token);
        promise.addResult(std::move(outcome));
        promise.finish();
    }
};

}  // namespace

HostTasks::HostTasks(TaskCoordinator& coordinator, pluginkit::PluginID plugin)
    : m_coordinator(&coordinator), m_plugin(std::move(plugin)) {}

pluginkit::PluginTaskStatus& HostTasks::status() { return m_coordinator->status(m_plugin); }

void HostTasks::cancel() {
    if (m_coordinator) m_coordinator->cancel(m_plugin);
}

QFuture<TaskOutcome<std::any>> HostTasks::runErased(pluginkit::TaskSpec spec, ErasedItemHandler onItem,
                                                    ErasedBody body) {
    if (!m_coordinator) return QtFuture::makeReadyFuture(TaskOutcome<std::any>::failed(pluginkit::TaskFailure::busy()));
    scan::TaskState state;
    state.title = hostTasksResolve(spec.title);
    state.detail = spec.detail ? hostTasksResolve(*spec.detail) : std::string();
    state.canCancel = spec.canCancel;

    auto begun = m_coordinator->begin(m_plugin, std::move(state));
    if (auto* refused = std::get_if<pluginkit::TaskFailure>(&begun)) {
        if (m_coordinator->onRefused()) m_coordinator->onRefused()(refused->kind);
        return QtFuture::makeReadyFuture(TaskOutcome<std::any>::failed(*refused));
    }
    const TaskToken token = std::get<TaskToken>(begun);
    // Cleared only once the start is accepted; a refused start leaves the previous run's problem
    // in place.
    m_coordinator->status(m_plugin).setProblem(std::nullopt);

    // HostTasks keeps no reference to the run: the background closure owns it, then the posted
    // finish().
    auto run = std::make_shared<HostTaskRun>();
    run->coordinator = m_coordinator;
    run->token = token;
    run->onItem = std::move(onItem);
    // The run owns the stream and the stream owns its wake function, so a strong pointer there
    // would form a cycle and the run would never be freed.
    std::weak_ptr<HostTaskRun> weakRun = run;
    run->events = std::make_shared<HostTaskEventStream>([weakRun] {
        pluginkit::postToMainThread([weakRun] {
            if (auto live = weakRun.lock()) live->apply();
        });
    });
    run->handle = std::make_shared<HostTaskHandle>(run->events);
    run->promise.start();
    QFuture<TaskOutcome<std::any>> future = run->promise.future();

    // Captures the handle alone, so a callback the coordinator still holds does not keep the
    // promise and the item handler alive.
    m_coordinator->onCancel(token, [handle = run->handle] { handle->cancel(); });

    // Tasks start on the main thread, so the body gets a background thread of its own.
    (void)pluginkit::runInBackground([run, body = std::move(body)]() mutable {
        pluginkit::PluginResult<std::any> result = body(*run->handle);
        // Whatever work the body left behind sends from here on is dropped.
        run->events->close();
        pluginkit::postToMainThread([run, result = std::move(result)]() mutable { run->finish(std::move(result)); });
    });
    return future;
}

}  // namespace sorvi::pluginhost
