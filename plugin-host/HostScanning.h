#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "plugin-kit/EngineScanOutcome.h"

namespace sorvi::engine {
class SorviEngine;
}

namespace sorvi::pluginhost {

// The engine as plugins reach it inside a task. Each call starts one scan job (backend
// automatic), ties the task's cancellation to the engine's cancel of that job (which only marks
// the job, so the cancelling thread never waits for the engine), turns failures and
// authorisation needs into the task's problem, and either folds the job's events into an
// EngineScanOutcome (with at most one progress line per 0.25 s in the task's detail, for the
// kinds that show one) or hands each event to the caller's handler. Both run the job, and an
// application scan's operation with it, on the caller's thread, which is a task body's, and
// return when the job has ended, which follows a cancel shortly. `forEachEvent` refuses a call
// on the main thread without starting a job.
class HostScanning final : public pluginkit::PluginScanning {
public:
    using Now = std::function<std::chrono::steady_clock::time_point()>;

    // `now`: the clock of the progress-line throttle; none: the steady clock.
    explicit HostScanning(std::shared_ptr<engine::SorviEngine> engine, Now now = nullptr);

    [[nodiscard]] QFuture<pluginkit::EngineScanOutcome> scan(const pluginkit::ScanKind& kind,
                                                             pluginkit::TaskControl& task) override;
    [[nodiscard]] pluginkit::PluginStatus forEachEvent(const pluginkit::ScanKind& kind, pluginkit::TaskControl& task,
                                                       const EventHandler& onEvent) override;

    // "Checked S items" / "Checked S items · found D" (and the Chinese text) for a progress.
    [[nodiscard]] static pluginkit::LocalizedText progressDetail(const scan::ScanProgress& progress);

private:
    // Runs one job here, handing each event to `onEvent` after the cancel tie and the problem
    // report; the engine's refusal to start, reported as the task's problem, when there is none.
    std::optional<engine::SorviError> runJob(const pluginkit::ScanKind& kind, pluginkit::TaskControl& task,
                                             const EventHandler& onEvent);

    std::shared_ptr<engine::SorviEngine> m_engine;
    Now m_now;
};

}  // namespace sorvi::pluginhost
