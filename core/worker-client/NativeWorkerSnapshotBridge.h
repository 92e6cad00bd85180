#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "core/scan-model/FileIdentity.h"
#include "core/worker-client/AnalysisReport.h"
#include "core/worker-client/NativeWorkerClient.h"
#include "core/worker-client/NativeWorkerWire.h"

// One-shot runs of the scanning worker: start it for one operation, block until it has ended,
// and hand back the operation's result payload, or nothing. Every failure — no worker, a
// worker that fails or breaks the protocol, a non-zero exit, a cancellation — gives nothing;
// callers go on without the worker's figures. Only progress counts are passed on while the
// worker runs; its warnings and standard error are dropped.
namespace sorvi::workerclient::NativeWorkerSnapshotBridge {

// Receives the count of scanned objects, in line order, on the calling thread.
using ProgressHandler = std::function<void(std::int64_t)>;

struct DirectorySummary {
    std::uint64_t bytes = 0;  // never negative
    std::int64_t items = 0;
    bool truncated = false;   // the worker stopped counting at the item limit
    std::int64_t inaccessibleItemCount = 0;
    // The path's own object (device, inode and mount) as the walk that measured it read it;
    // {0, 0}: not known.
    scan::WalkedIdentity walkedAs{};

    friend bool operator==(const DirectorySummary&, const DirectorySummary&) = default;
};

// Runs `operation` (a JSON object, the request's "operation" member) and returns the compact
// JSON of the result payload of kind `payloadKind` ("analysis", "summaries", "purge",
// "installer"). `environment` is the worker's whole environment. The cancellation probe is read
// before the start and every 0.02 s; once it answers true the cancel line is written, SIGTERM
// follows after 1 s and SIGKILL after 2 s, and the run gives nothing. Blocks the calling thread.
[[nodiscard]] std::optional<std::string> runOperation(const nlohmann::json& operation, std::string_view payloadKind,
                                                      const WorkerEnvironment& environment,
                                                      const CancellationProbe& cancellation = {},
                                                      const ProgressHandler& onProgress = {});

// Receives the result payload of a run, as parsed, on the thread that runs it; false refuses
// it, and the run then gives nothing. Called once for each result event of the run; only what
// the last call gave counts.
using PayloadReader = std::function<bool(const nlohmann::json& payload)>;

// Reads one whole output line straight from its text, before it is parsed: the envelope's head
// when the line is a result event whose payload it took, nothing to let the line be parsed and
// handed to the PayloadReader as usual. It must take only lines the parsed way accepts, with
// the payload of the expected kind, and must read the payload as the PayloadReader would.
using ItemsLineReader = std::function<std::optional<wire::EnvelopeHead>(std::string_view line)>;

// Like runOperation, but the payload is handed to `readPayload` as it was parsed from the
// worker's line, without being written out as text again; a line that `readLine` takes is not
// parsed at all. True when the run completed and its last payload was accepted; on false
// whatever the readers kept is to be dropped.
[[nodiscard]] bool runOperationReading(const nlohmann::json& operation, std::string_view payloadKind,
                                       const WorkerEnvironment& environment, const PayloadReader& readPayload,
                                       const CancellationProbe& cancellation = {},
                                       const ProgressHandler& onProgress = {},
                                       const ItemsLineReader& readLine = {});

// Sizes folders: {"kind":"summaries","paths":…,"itemLimit":…,"partition":false}. Nothing for an
// empty list (no worker is started); a later summary of the same path replaces an earlier one.
[[nodiscard]] std::optional<std::map<std::string, DirectorySummary>> directorySummaries(
    const std::vector<std::string>& paths, std::int64_t itemLimit, const WorkerEnvironment& environment,
    const CancellationProbe& cancellation = {}, const ProgressHandler& onProgress = {});

// Analyses one folder without writing an index: {"kind":"analysis","path":…}.
[[nodiscard]] std::optional<AnalysisReport> analysis(std::string_view path, const WorkerEnvironment& environment);

}  // namespace sorvi::workerclient::NativeWorkerSnapshotBridge
