/*
 * Runs the worker process once per call and boils its line output down to a single result.
 * runOperationReading does the real work: it spawns the worker, writes one request line and lets a
 * child pump feed the output chunks to SnapshotStreamParser, which checks each line and hands the
 * payload to a reader. runOperation sits on top and keeps the payload as text, which
 * directorySummaries and analysis then decode into their own types. The result is judged only
 * after the process has ended: first cancellation, then the exit status, then the parser's
 * finish().
 */
#include "core/worker-client/NativeWorkerSnapshotBridge.h"

#include <signal.h>

#include <algorithm>
#include <cmath>
#include <chrono>

#include <nlohmann/json.hpp>

#include "core/worker-client/NativeWorkerWire.h"
#include "core/worker-client/SystemReportParser.h"
#include "core/worker-client/WorkerPayloads.h"
#include "platform/ChildPump.h"
#include "platform/Json.h"
#include "platform/Random.h"
#include "platform/Saturating.h"
#include "platform/WorkerProcess.h"

namespace sorvi::workerclient::NativeWorkerSnapshotBridge {

namespace {

using Json = nlohmann::json;

constexpr std::chrono::milliseconds kPollInterval{20};
constexpr std::chrono::milliseconds kTerminateAfter{1000};
// Also the limit given to the background reap when the request line could not be written.
constexpr std::chrono::milliseconds kKillAfter{2000};
constexpr std::chrono::milliseconds kDrainWait{2000};

// Reads one run's output: splits it into lines, checks every envelope and keeps the payload.
// Used by the run's pumping thread only.
class SnapshotStreamParser {
public:
    // Both readers are kept by reference, so they must outlive the parser.
    SnapshotStreamParser(std::string requestID, std::string expectedPayloadKind, const PayloadReader& readPayload,
                         const ItemsLineReader& readLine)
        : m_order(std::move(requestID)),
          m_expectedPayloadKind(std::move(expectedPayloadKind)),
          m_readPayload(readPayload),
          m_readLine(readLine) {}

    // Returns the progress counts of the complete lines, in line order.
    std::vector<std::int64_t> consume(std::string_view chunk) {
        // Counts are gathered first and returned together, so the progress handler runs after the
        // whole chunk is parsed. A line cut off at the end of the chunk gives its count with the
        // later chunk that completes it.
        std::vector<std::int64_t> counts;
        m_lines.append(chunk, [&](std::string_view line) {
            if (auto count = handleLine(line)) counts.push_back(*count);
        });
        return counts;
    }

    // True when the run completed, broke no rule and its last payload was accepted.
    bool finish() {
        // Call this only after the output has ended: the unterminated rest is treated as a whole
        // line, so a last "completed" event without a newline still counts.
        const std::string rest = m_lines.takeRest();
        if (!rest.empty()) (void)handleLine(rest);
        return m_completed && !m_invalid && m_payloadAccepted;
    }

private:
    // The flag is never reset, so one broken line fails the run whatever follows it. The empty
    // return lets handleLine pass it straight on.
    std::optional<std::int64_t> invalid() {
        m_invalid = true;
        return std::nullopt;
    }

    // The event's type, its progress count when it is a whole 64-bit number, and whether it
    // carried a payload that the reader accepted; `valid` false when the event breaks the
    // protocol.
    struct Event {
        bool valid = true;
        std::string type;
        std::optional<std::int64_t> count;
        bool payloadAccepted = false;
    };

    // Runs inside decodeEnvelope, before the request ID and sequence are checked. The payload
    // reader may therefore see a payload whose line is refused a moment later; m_invalid then
    // voids the run.
    Event readEvent(const Json& event) const {
        Event read;
        if (!event.is_object()) return Event{false, {}, {}, false};
        const auto type = event.find("type");
        if (type == event.end() || !type->is_string()) return Event{false, {}, {}, false};
        read.type = type->get<std::string>();
        if (read.type == "progress") {
            read.count = progressCount(event);
        } else if (read.type == "items") {
            const Json* value = nullptr;
            // An analysis sits in the event's "analysis" member without a kind tag. Any other
            // payload sits in "payload" and must name its kind, so a "purge" payload in a
            // "summaries" run breaks the protocol.
            if (m_expectedPayloadKind == "analysis") {
                const auto analysis = event.find("analysis");
                if (analysis != event.end()) value = &*analysis;
            } else {
                const auto payloadKind = event.find("payloadKind");
                if (payloadKind == event.end() || !payloadKind->is_string() ||
                    payloadKind->get<std::string>() != m_expectedPayloadKind) {
                    read.valid = false;
                    return read;
                }
                const auto payload = event.find("payload");
                if (payload != event.end()) value = &*payload;
            }
            if (value == nullptr || !(value->is_object() || value->is_array())) {
                read.valid = false;
                return read;
            }
            // A refusal by the reader counts as a protocol break, even when an earlier items event
            // of the run was accepted.
            if (!m_readPayload(*value)) {
                read.valid = false;
                return read;
            }
            read.payloadAccepted = true;
        }
        return read;
    }

    // An unusable count does not make the event invalid: the line still takes its place in the
    // sequence and only the progress call is left out.
    static std::optional<std::int64_t> progressCount(const Json& event) {
        const auto objects = event.find("objectsScanned");
        if (objects == event.end() || !objects->is_number()) return std::nullopt;
        // This test must come before is_number_integer(), which is true for unsigned numbers too.
        // Otherwise a count above the signed range would be read as a signed one.
        if (objects->is_number_unsigned()) {
            // The worker's counters saturate; so does the count passed on.
            return platform::saturatingCast<std::int64_t>(objects->get<std::uint64_t>());
        }
        if (objects->is_number_integer()) return objects->get<std::int64_t>();
        // A fraction, or a number beyond the 64-bit range, is no count.
        const double value = objects->get<double>();
        // The upper bound is excluded because 2^63 is one more than the largest int64, while -2^63
        // fits exactly. So 1500.0 gives 1500, and 12.5 or 9223372036854775808.0 gives nothing; the
        // cast below is defined only inside this range.
        if (!std::isfinite(value) || std::trunc(value) != value || value < -9223372036854775808.0 ||
            value >= 9223372036854775808.0) {
            return std::nullopt;
        }
        return static_cast<std::int64_t>(value);
    }

    std::optional<std::int64_t> handleLine(std::string_view line) {
        if (m_invalid) return std::nullopt;
        if (m_readLine) {
            // A line the direct reader takes skips the JSON parser but not the order check, so the
            // sequence stays in step whichever way a line is read.
            if (auto head = m_readLine(line)) {
                // accept() returns a message when it refuses, so a value here means failure.
                if (m_order.accept(*head)) return invalid();
                m_payloadAccepted = true;
                return std::nullopt;
            }
        }
        Event event;
        auto head = wire::decodeEnvelope(line, [&](const Json& raw) { event = readEvent(raw); });
        // The order of the tests matters: event is filled in only when the line decoded, and the
        // expected sequence moves on only for a valid event.
        if (!head || !event.valid || m_order.accept(*head)) return invalid();
        if (event.type == "progress") return event.count;
        if (event.type == "items") {
            m_payloadAccepted = event.payloadAccepted;
            return std::nullopt;
        }
        // Lines after this one are still checked, so a bad line following "completed" fails the
        // run.
        if (event.type == "completed") {
            m_completed = true;
            return std::nullopt;
        }
        if (event.type == "cancelled" || event.type == "failed") return invalid();
        // Other types, such as "started" or "warning", are passed over once their envelope has
        // been accepted.
        return std::nullopt;
    }

    wire::EnvelopeOrder m_order;
    const std::string m_expectedPayloadKind;
    const PayloadReader& m_readPayload;
    const ItemsLineReader& m_readLine;
    wire::LineBuffer m_lines;
    bool m_payloadAccepted = false;
    bool m_completed = false;
    bool m_invalid = false;
};

}  // namespace

std::optional<std::string> runOperation(const Json& operation, std::string_view payloadKind,
                                        const WorkerEnvironment& environment, const CancellationProbe& cancellation,
                                        const ProgressHandler& onProgress) {
    std::optional<std::string> payload;
    // Each result event overwrites the text, so the last one wins. Text that cannot be written
    // refuses the payload and with it the run.
    const PayloadReader keepText = [&payload](const Json& value) {
        auto encoded = platform::json::writeCanonical(value);
        if (!encoded) return false;
        payload = std::move(encoded).value();
        return true;
    };
    // payload may already hold text when the run fails later, for example on a non-zero exit, so
    // it must not be returned here.
    if (!runOperationReading(operation, payloadKind, environment, keepText, cancellation, onProgress)) {
        return std::nullopt;
    }
    return payload;
}

bool runOperationReading(const Json& operation, std::string_view payloadKind, const WorkerEnvironment& environment,
                         const PayloadReader& readPayload, const CancellationProbe& cancellation,
                         const ProgressHandler& onProgress, const ItemsLineReader& readLine) {
    // An empty probe means the run cannot be cancelled.
    const auto cancelled = [&] { return cancellation && cancellation(); };
    if (cancelled()) return false;
    const auto executable = NativeWorkerClient::workerExecutablePath(environment);
    if (!executable) return false;
    if (!operation.is_object()) return false;

    const std::string requestID = platform::makeUuid(platform::UuidLetters::Lower);
    auto request = platform::json::writeCanonical(
        Json{{"schemaVersion", "1"}, {"requestID", requestID}, {"operation", operation}});
    // The cancel line is built before the spawn, so a failure to encode either line leaves no
    // process to clean up.
    auto cancelLine = platform::json::writeCanonical(
        Json{{"schemaVersion", "1"}, {"requestID", requestID}, {"control", "cancel"}});
    if (!request || !cancelLine) return false;

    auto spawned = platform::WorkerProcess::spawn(*executable, environmentEntries(environment));
    if (!spawned) return false;
    std::unique_ptr<platform::WorkerProcess> process = std::move(spawned).value();
    if (!process->writeInput(*request + "\n")) {
        // The child is already running here. It is told to stop and its ownership passes to the
        // background reaper, so the caller does not wait for its end.
        process->signal(SIGTERM);
        platform::WorkerProcess::reapInBackground(std::move(process), kKillAfter);
        return false;
    }

    SnapshotStreamParser parser(requestID, std::string(payloadKind), readPayload, readLine);
    platform::ChildPumpOptions pumpOptions;
    pumpOptions.escalation = platform::ChildEscalation{kTerminateAfter, kKillAfter};
    pumpOptions.tickInterval = kPollInterval;
    pumpOptions.drainAfterEnd = kDrainWait;
    platform::ChildPump pump(pumpOptions);
    bool cancelSent = false;
    platform::ChildPumpHooks hooks;
    hooks.output = process->outputFd();
    hooks.errors = process->errorsFd();
    hooks.pidfd = process->pidFd();
    // The hooks capture the parser, the process and cancelSent by reference; all of them are
    // locals that outlive pump.run().
    hooks.onOutput = [&](std::string_view chunk) {
        const auto counts = parser.consume(chunk);
        if (onProgress) {
            for (std::int64_t c : counts) onProgress(c);
        }
    };
    // Standard error is read and dropped.
    hooks.reapIfEnded = [&] { return !process->isRunning(); };
    hooks.signal = [&](int signo) { process->signal(signo); };
    hooks.onTick = [&] {
        // cancelSent makes the cancel line and the stop request happen once, although the probe
        // may go on answering true at later ticks.
        if (cancelSent || !cancelled()) return;
        cancelSent = true;
        // A worker that cannot take the line is ended by the pump's stop and its grace signal.
        (void)process->writeInput(*cancelLine + "\n");
        pump.requestStop();
    };
    (void)pump.run(hooks);
    const platform::WorkerExit exit = process->waitForExit();
    process->closeInput();
    process->closeOutput();
    process->closeErrors();

    // The probe is asked once more, so a cancellation that came after the last tick also voids a
    // run that ended well.
    if (cancelSent || cancelled()) return false;
    if (exit.kind != platform::WorkerExit::Kind::Exited || exit.code != 0) return false;
    return parser.finish();
}

std::optional<std::map<std::string, DirectorySummary>> directorySummaries(const std::vector<std::string>& paths,
                                                                          std::int64_t itemLimit,
                                                                          const WorkerEnvironment& environment,
                                                                          const CancellationProbe& cancellation,
                                                                          const ProgressHandler& onProgress) {
    if (paths.empty()) return std::nullopt;
    const Json operation{{"kind", "summaries"}, {"paths", paths}, {"itemLimit", itemLimit}, {"partition", false}};
    auto bytes = runOperation(operation, "summaries", environment, cancellation, onProgress);
    if (!bytes) return std::nullopt;
    auto report = decodeSummaryReport(*bytes);
    if (!report) return std::nullopt;
    std::map<std::string, DirectorySummary> summaries;
    for (const auto& summary : report->summaries) {
        // The clamp comes before the cast: -5 bytes becomes 0 instead of a huge unsigned number. A
        // missing truncated reads as false and a missing inaccessible count as 0. A path the
        // worker did not report has no entry in the map.
        summaries[summary.path] = DirectorySummary{
            static_cast<std::uint64_t>(std::max<std::int64_t>(summary.bytes, 0)), summary.items,
            summary.truncated.value_or(false), summary.inaccessibleItemCount.value_or(0), summary.walkedAs};
    }
    return summaries;
}

std::optional<AnalysisReport> analysis(std::string_view path, const WorkerEnvironment& environment) {
    const std::string standardized = standardizedIndexPath(path);
    // When standardizing gives an empty text, the path is sent as the caller wrote it.
    const Json operation{{"kind", "analysis"}, {"path", standardized.empty() ? std::string(path) : standardized}};
    // No cancellation probe is passed, so this blocks until the worker ends by itself.
    auto bytes = runOperation(operation, "analysis", environment);
    if (!bytes) return std::nullopt;
    auto report = SystemReportParser::parseAnalysis(*bytes);
    if (!report) return std::nullopt;
    return std::move(report).value();
}

}  // namespace sorvi::workerclient::NativeWorkerSnapshotBridge
