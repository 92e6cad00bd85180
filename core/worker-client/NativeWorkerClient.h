#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/scan-model/ScanCancellationToken.h"
#include "core/worker-client/AnalysisIndexRecord.h"
#include "core/worker-client/NativeWorkerFailure.h"
#include "platform/Result.h"

namespace sorvi::workerclient {

class NativeWorkerJob;

// The child's complete environment, name to value.
using WorkerEnvironment = std::map<std::string, std::string>;
// Answers true once the caller's cancellation token is cancelled. Called from background
// threads; must be thread-safe and cheap. An empty function means "never cancelled".
using CancellationProbe = std::function<bool()>;
// A probe that reads `token` (under its own lock); empty for no token.
[[nodiscard]] inline CancellationProbe cancellationProbe(std::shared_ptr<const scan::ScanCancellationToken> token) {
    if (!token) return {};
    return [token = std::move(token)] { return token->isCancelled(); };
}
// Receives each standard-error chunk of the worker that is valid UTF-8 text on its own.
using StderrHandler = std::function<void(std::string_view)>;
// Receives the index rows the worker streams instead of writing them itself.
using IndexSink = std::function<void(std::vector<AnalysisIndexRecord>)>;

// The process environment as a map (read once per call).
[[nodiscard]] WorkerEnvironment currentEnvironment();
// The map as "NAME=value" entries, for starting a child.
[[nodiscard]] std::vector<std::string> environmentEntries(const WorkerEnvironment& environment);

// The outcome of NativeWorkerClient::startAnalysis; exactly one member is set: a running job,
// the failure that kept it from starting (no process is left running for it then), or the JSON
// writer's error when the request could not be encoded (a text that is not UTF-8; nothing was
// started, and trying again cannot help).
struct NativeWorkerStart {
    std::shared_ptr<NativeWorkerJob> job;
    std::optional<NativeWorkerFailure> failure;
    std::optional<platform::Error> requestError;

    explicit operator bool() const noexcept { return job != nullptr; }
};

// How to reach the scanning worker `sorvi-scanner-worker`: where it is, the environment it gets
// and how long a cancelled run waits before the worker is told to terminate. A plain value.
struct NativeWorkerClient {
    static constexpr std::string_view kExecutableName = "sorvi-scanner-worker";
    static constexpr std::chrono::milliseconds kDefaultCancellationGrace{750};

    std::string executablePath;
    WorkerEnvironment environment;
    std::chrono::milliseconds cancellationGrace = kDefaultCancellationGrace;
    StderrHandler stderrHandler;

    // A client for the worker that the search finds, or nothing when there is none. Starts nothing.
    [[nodiscard]] static std::optional<NativeWorkerClient> live(WorkerEnvironment environment,
                                                                StderrHandler onStderr = {});

    // Finds the worker executable (a regular file we may execute, links followed). With an
    // override set, only the override is considered. Otherwise, with D the folder of
    // `launchedExecutable` (default: this process's own executable, /proc/self/exe), in order:
    // D/sorvi-scanner-worker, D/libexec/…, D/../libexec/…, D/../worker/…, then the installed
    // location when the build names one. Never the working folder or $PATH. `environment` is not
    // consulted.
    [[nodiscard]] static std::optional<std::string> workerExecutablePath(
        const WorkerEnvironment& environment, const std::optional<std::string>& launchedExecutable = std::nullopt);

    // Sets (or, with nothing, clears) the process-wide worker location that replaces the search.
    // Used by the application when it knows its worker, by tests and by benchmarks. Thread-safe.
    static void useWorkerForBenchmarks(std::optional<std::string> location);

    // Starts one folder analysis in a new worker and returns its job once the request line has
    // been written. `path` is sent standardized. `indexPath` is the staging index the worker
    // fills; `indexSink`, when set, receives index rows the worker streams instead (on the
    // job's reader thread, before any later event is delivered). `cancellation` is polled
    // every 0.02 s while the worker runs. Failures: "worker_launch_failed" (retryable) when
    // the worker cannot be started or the request written; `requestError` when the request
    // cannot be encoded.
    [[nodiscard]] NativeWorkerStart startAnalysis(std::string_view path, std::string requestID,
                                                  CancellationProbe cancellation = {},
                                                  std::optional<std::string> indexPath = std::nullopt,
                                                  IndexSink indexSink = {}) const;
};

}  // namespace sorvi::workerclient
