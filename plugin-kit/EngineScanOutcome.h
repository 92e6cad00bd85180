#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/EngineCommand.h"
#include "engine/EngineEvent.h"
#include "engine/EngineResult.h"
#include "engine/SorviError.h"
#include "plugin-kit/PluginResult.h"

namespace sorvi::pluginkit {

using engine::AppScanResult;
using engine::AuthorizationRequirement;
using engine::EngineEvent;
using engine::ScanKind;
using engine::ScannerBackend;
using engine::SorviError;
using engine::SorviErrorCode;

// Every event of one scan job folded into one record. Nothing is ever reset: a later event
// only adds to or replaces what it concerns.
struct EngineScanOutcome {
    std::optional<AppScanResult> result;
    scan::ScanProgress progress;
    std::vector<std::string> warnings;
    bool partial = false;
    bool cancelled = false;
    std::optional<std::string> errorMessage;
    std::optional<status::SystemReport> statusReport;
    std::vector<status::SystemReport::ProcessInfo> processes;

    void reduce(const EngineEvent& event);
    friend bool operator==(const EngineScanOutcome&, const EngineScanOutcome&) = default;

    // A scan that ended without an outcome (the engine went away): cancelled, nothing found.
    [[nodiscard]] static EngineScanOutcome stopped() {
        EngineScanOutcome outcome;
        outcome.cancelled = true;
        return outcome;
    }
};

// Waits for a scan's outcome inside a task body, never on the main thread (the process stops
// there with the reason); a scan that ended without one is `stopped()`.
[[nodiscard]] inline EngineScanOutcome awaitOutcome(QFuture<EngineScanOutcome> future) {
    return await_detail::wait(std::move(future), EngineScanOutcome::stopped(), "awaitOutcome");
}

// An analysis job folded for the storage view. A terminal event replaces the earlier one.
struct AnalysisScanProjection {
    struct Terminal {
        enum class Case { Completed, Failed, AuthorizationRequired, Cancelled };
        Case kind = Case::Completed;
        bool partial = false;   // Completed
        std::string message;    // Failed, AuthorizationRequired
        friend bool operator==(const Terminal&, const Terminal&) = default;
    };

    std::optional<workerclient::AnalysisReport> report;
    scan::ScanProgress progress;
    std::vector<std::string> warningMessages;
    std::optional<ScannerBackend> backend;
    std::optional<Terminal> terminal;

    void reduce(const EngineEvent& event);
};

// Whether progress of this kind of scan is written into the task's detail line.
[[nodiscard]] bool reportsProgressInStatusLine(const ScanKind& kind) noexcept;

// The user texts of engine failures and authorisation needs.
struct EngineProblem {
    EngineProblem() = delete;
    [[nodiscard]] static LocalizedText message(const PluginError& error);
    [[nodiscard]] static LocalizedText message(const SorviError& error);
    [[nodiscard]] static LocalizedText message(const AuthorizationRequirement& requirement);
};

class TaskControl;

// The engine as a plugin reaches it, inside a task. `scan` never fails: failures are in the
// outcome.
//
// `forEachEvent` is the blocking form for a body that handles the job's events itself: it starts
// one job of `kind`, hands every event of it to `onEvent` on the calling thread, in order and
// as the job makes it, and returns once the job has ended (its terminal event was handed over).
// Cancelling the task cancels the job, which then ends with `cancelled` shortly; engine failures
// and authorisation needs become the task's problem, as with `scan`. A job the engine refuses
// to start (busy) hands over no event: the call reports the problem and returns the engine's
// error. It is meant for a task body, which runs off the main thread; called on the main thread
// it starts nothing and returns `mainThreadRefusal()` at once, so the interface never waits.
class PluginScanning {
public:
    using EventHandler = std::function<void(const EngineEvent&)>;

    virtual ~PluginScanning() = default;
    [[nodiscard]] virtual QFuture<EngineScanOutcome> scan(const ScanKind& kind, TaskControl& task) = 0;
    [[nodiscard]] virtual PluginStatus forEachEvent(const ScanKind& kind, TaskControl& task,
                                                    const EventHandler& onEvent) = 0;

    // The answer of `forEachEvent` on the main thread (domain `refusalDomain`).
    static constexpr const char* refusalDomain = "sorvi.scanning";
    [[nodiscard]] static PluginError mainThreadRefusal();
    // True on the application's main thread (false while there is no application object).
    [[nodiscard]] static bool isOnMainThread();
};

}  // namespace sorvi::pluginkit
