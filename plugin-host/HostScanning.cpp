#include "plugin-host/HostScanning.h"

#include <chrono>
#include <optional>

#include "engine/SorviEngine.h"
#include "platform/Random.h"
#include "plugin-kit/PluginTasks.h"

namespace sorvi::pluginhost {

using pluginkit::EngineEvent;
using pluginkit::EngineScanOutcome;
using pluginkit::TaskControl;

namespace {

constexpr std::chrono::milliseconds kDetailInterval{250};
constexpr const char* kEngineErrorDomain = "sorvi.engine";

// The engine's refusal to start, which is always one of its own errors.
engine::SorviError hostScanningStartError(const engine::EngineFailure& failure) {
    if (const auto* error = std::get_if<engine::SorviError>(&failure)) return *error;
    return engine::SorviError(engine::SorviErrorCode::InternalError, "The scan could not be started.", false,
                              std::nullopt);
}

// Cancelling the task cancels the job; the engine's cancel only marks the job and never waits
// for it. A handler that runs after the job ended finds it finished: the engine ignores it.
void hostScanningCancelWith(TaskControl& task, const std::shared_ptr<engine::SorviEngine>& engine,
                            const engine::JobID& job) {
    std::weak_ptr<engine::SorviEngine> weak = engine;
    task.onCancel([weak, job] {
        if (auto live = weak.lock()) live->cancel(job);
    });
}

void hostScanningReportProblem(const EngineEvent& event, TaskControl& task) {
    if (const auto* required = std::get_if<engine::event::AuthorizationRequired>(&event.kind)) {
        task.reportProblem(pluginkit::EngineProblem::message(required->requirement));
    } else if (const auto* failed = std::get_if<engine::event::Failed>(&event.kind)) {
        // The requirement event before it already gave the better text.
        if (failed->error.code() != engine::SorviErrorCode::AuthorizationRequired)
            task.reportProblem(pluginkit::EngineProblem::message(failed->error));
    }
}

}  // namespace

HostScanning::HostScanning(std::shared_ptr<engine::SorviEngine> engine, Now now)
    : m_engine(std::move(engine)), m_now(std::move(now)) {}

pluginkit::LocalizedText HostScanning::progressDetail(const scan::ScanProgress& progress) {
    const std::string scanned = std::to_string(progress.scannedItems());
    if (progress.discoveredItems() < 1) return {"已检查 " + scanned + " 项", "Checked " + scanned + " items"};
    const std::string discovered = std::to_string(progress.discoveredItems());
    return {"已检查 " + scanned + " 项 · 发现 " + discovered + " 项",
            "Checked " + scanned + " items · found " + discovered};
}

std::optional<engine::SorviError> HostScanning::runJob(const pluginkit::ScanKind& kind, TaskControl& task,
                                                      const EventHandler& onEvent) {
    const std::shared_ptr<engine::SorviEngine> engine = m_engine;
    // The job runs here, on the task body's thread: each event is handled as the job makes it.
    auto ran = engine->run(engine::ScanRequest{kind, engine::ScannerBackend::Automatic},
                           engine::RequestID(platform::makeUuid(platform::UuidLetters::Lower)),
                           [&](EngineEvent event) {
                               if (std::holds_alternative<engine::event::Accepted>(event.kind))
                                   hostScanningCancelWith(task, engine, event.jobID);
                               hostScanningReportProblem(event, task);
                               onEvent(event);
                           });
    if (ran.ok()) return std::nullopt;
    const engine::SorviError error = hostScanningStartError(ran.error());
    task.reportProblem(pluginkit::EngineProblem::message(error));
    return error;
}

QFuture<EngineScanOutcome> HostScanning::scan(const pluginkit::ScanKind& kind, TaskControl& task) {
    EngineScanOutcome outcome;
    const bool showsProgress = pluginkit::reportsProgressInStatusLine(kind);
    const auto clock = [this] { return m_now ? m_now() : std::chrono::steady_clock::now(); };
    // Never sent yet: the first progress always gives a line.
    std::optional<std::chrono::steady_clock::time_point> lastDetail;
    const auto refused = runJob(kind, task, [&](const EngineEvent& event) {
        outcome.reduce(event);
        const auto* progress = std::get_if<engine::event::Progress>(&event.kind);
        if (!showsProgress || progress == nullptr || task.isCancelled()) return;
        const auto now = clock();
        if (lastDetail && now - *lastDetail < kDetailInterval) return;
        lastDetail = clock();
        task.detail(progressDetail(progress->progress));
    });
    if (refused) outcome.errorMessage = refused->message();
    return QtFuture::makeReadyFuture(std::move(outcome));
}

pluginkit::PluginStatus HostScanning::forEachEvent(const pluginkit::ScanKind& kind, TaskControl& task,
                                                   const EventHandler& onEvent) {
    // Waiting for a job here would freeze the interface.
    if (pluginkit::PluginScanning::isOnMainThread()) return pluginkit::PluginScanning::mainThreadRefusal();
    if (const auto refused = runJob(kind, task, onEvent))
        return pluginkit::PluginError::failed(refused->message(), kEngineErrorDomain, static_cast<int>(refused->code()));
    return {};
}

}  // namespace sorvi::pluginhost
