#include "plugin-host/HostScanning.h"

#include <QPromise>

#include <chrono>
#include <optional>
#include <thread>

#include "engine/SorviEngine.h"
#include "platform/Random.h"
#include "plugin-host/HostTaskHandle.h"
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

engine::OperationResult<engine::SorviJob> hostScanningStart(engine::SorviEngine& engine, const pluginkit::ScanKind& kind) {
    return engine.start(engine::ScanRequest{kind, engine::ScannerBackend::Automatic},
                        engine::RequestID(platform::makeUuid(platform::UuidLetters::Lower)));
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

QFuture<EngineScanOutcome> HostScanning::scan(const pluginkit::ScanKind& kind, TaskControl& task) {
    EngineScanOutcome outcome;
    const bool showsProgress = pluginkit::reportsProgressInStatusLine(kind);
    const auto clock = [this] { return m_now ? m_now() : std::chrono::steady_clock::now(); };
    // Never sent yet: the first progress always gives a line.
    std::optional<std::chrono::steady_clock::time_point> lastDetail;
    const std::shared_ptr<engine::SorviEngine> engine = m_engine;
    // The job runs here, on the task body's thread: each event is handled as the job makes it.
    auto ran = engine->run(engine::ScanRequest{kind, engine::ScannerBackend::Automatic},
                           engine::RequestID(platform::makeUuid(platform::UuidLetters::Lower)),
                           [&](EngineEvent event) {
                               if (std::holds_alternative<engine::event::Accepted>(event.kind))
                                   hostScanningCancelWith(task, engine, event.jobID);
                               outcome.reduce(event);
                               hostScanningReportProblem(event, task);
                               const auto* progress = std::get_if<engine::event::Progress>(&event.kind);
                               if (!showsProgress || progress == nullptr || task.isCancelled()) return;
                               const auto now = clock();
                               if (lastDetail && now - *lastDetail < kDetailInterval) return;
                               lastDetail = clock();
                               task.detail(progressDetail(progress->progress));
                           });
    if (!ran.ok()) {
        const engine::SorviError error = hostScanningStartError(ran.error());
        outcome.errorMessage = error.message();
        task.reportProblem(pluginkit::EngineProblem::message(error));
    }
    return QtFuture::makeReadyFuture(std::move(outcome));
}

pluginkit::PluginFuture<QFuture<EngineEvent>> HostScanning::events(const pluginkit::ScanKind& kind, TaskControl& task) {
    auto started = hostScanningStart(*m_engine, kind);
    if (!started.ok()) {
        const engine::SorviError error = hostScanningStartError(started.error());
        task.reportProblem(pluginkit::EngineProblem::message(error));
        return pluginkit::readyFuture<QFuture<EngineEvent>>(
            pluginkit::PluginError::failed(error.message(), kEngineErrorDomain, static_cast<int>(error.code())));
    }
    auto job = std::make_shared<engine::SorviJob>(std::move(started.value()));
    hostScanningCancelWith(task, m_engine, job->id());

    auto promise = std::make_shared<QPromise<EngineEvent>>();
    promise->start();
    QFuture<EngineEvent> stream = promise->future();
    // Problems are reported through the task's handle while events are forwarded, possibly
    // after the body returned: the forwarding keeps the host's handle alive. (Another handle
    // must outlive the stream, as the in-memory ones do in tests.)
    std::shared_ptr<TaskControl> handle;
    if (auto* host = dynamic_cast<HostTaskHandle*>(&task)) {
        handle = host->shared_from_this();
    } else {
        handle = std::shared_ptr<TaskControl>(&task, [](TaskControl*) {});
    }
    std::thread([job, promise, handle] {
        while (auto event = job->events().next()) {
            // A consumer that stopped listening stops the forwarding, not the job: its events
            // are still read to the end, so the job is not abandoned.
            if (promise->isCanceled()) continue;
            hostScanningReportProblem(*event, *handle);
            promise->addResult(std::move(*event));
        }
        promise->finish();
    }).detach();
    return pluginkit::readyFuture<QFuture<EngineEvent>>(std::move(stream));
}

}  // namespace sorvi::pluginhost
