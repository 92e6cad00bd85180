#include "core/worker-client/NativeWorkerSnapshotBridge.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cerrno>
#include <chrono>
#include <mutex>

#include <nlohmann/json.hpp>

#include "core/worker-client/RandomId.h"
#include "core/worker-client/SystemReportParser.h"
#include "core/worker-client/WorkerPayloads.h"
#include "platform/Json.h"
#include "platform/WorkerProcess.h"

namespace sorvi::workerclient::NativeWorkerSnapshotBridge {

namespace {

using Clock = std::chrono::steady_clock;
using Json = nlohmann::json;

constexpr std::chrono::milliseconds kPollInterval{20};
constexpr std::chrono::milliseconds kTerminateAfter{1000};
constexpr std::chrono::milliseconds kKillAfter{2000};
constexpr std::chrono::milliseconds kDrainWait{2000};

// Reads one run's output: splits it into lines, checks every envelope and keeps the payload.
class SnapshotStreamParser {
public:
    SnapshotStreamParser(std::string requestID, std::string expectedPayloadKind)
        : m_requestID(std::move(requestID)), m_expectedPayloadKind(std::move(expectedPayloadKind)) {}

    // Returns the progress counts of the complete lines, in line order.
    std::vector<std::int64_t> consume(std::string_view chunk) {
        std::vector<std::int64_t> counts;
        std::lock_guard guard(m_lock);
        m_buffer.append(chunk);
        std::size_t start = 0;
        for (std::size_t newline = m_buffer.find('\n'); newline != std::string::npos;
             newline = m_buffer.find('\n', start)) {
            if (newline > start) {
                if (auto count = handleLine(std::string_view(m_buffer).substr(start, newline - start))) {
                    counts.push_back(*count);
                }
            }
            start = newline + 1;
        }
        m_buffer.erase(0, start);
        return counts;
    }

    std::optional<std::string> takeResult() {
        std::lock_guard guard(m_lock);
        if (!m_buffer.empty()) {
            (void)handleLine(m_buffer);
            m_buffer.clear();
        }
        if (m_completed && !m_invalid) {
            return m_payload;
        }
        return std::nullopt;
    }

private:
    std::optional<std::int64_t> invalid() {
        m_invalid = true;
        return std::nullopt;
    }

    std::optional<std::int64_t> handleLine(std::string_view line) {
        if (m_invalid) return std::nullopt;
        auto parsed = platform::json::parseStrict(line);
        if (!parsed || !parsed->is_object()) return invalid();
        const Json& o = parsed.value();
        const auto schema = o.find("schemaVersion");
        const auto id = o.find("requestID");
        const auto sequence = o.find("sequence");
        const auto event = o.find("event");
        if (schema == o.end() || !schema->is_string() || schema->get<std::string>() != "1") return invalid();
        if (id == o.end() || !id->is_string() || id->get<std::string>() != m_requestID) return invalid();
        if (sequence == o.end() || !sequence->is_number_unsigned() ||
            sequence->get<std::uint64_t>() != m_expectedSequence) {
            return invalid();
        }
        if (event == o.end() || !event->is_object()) return invalid();
        const auto type = event->find("type");
        if (type == event->end() || !type->is_string()) return invalid();
        if (m_expectedSequence != UINT64_MAX) ++m_expectedSequence;

        const std::string kind = type->get<std::string>();
        if (kind == "progress") {
            const auto objects = event->find("objectsScanned");
            if (objects == event->end() || !objects->is_number()) return std::nullopt;
            if (objects->is_number_unsigned()) {
                // The worker's counters saturate; so does the count passed on.
                return static_cast<std::int64_t>(std::min<std::uint64_t>(objects->get<std::uint64_t>(), INT64_MAX));
            }
            if (objects->is_number_integer()) return objects->get<std::int64_t>();
            // A fraction, or a number beyond the 64-bit range, is no count.
            const double value = objects->get<double>();
            if (!std::isfinite(value) || std::trunc(value) != value || value < -9223372036854775808.0 ||
                value >= 9223372036854775808.0) {
                return std::nullopt;
            }
            return static_cast<std::int64_t>(value);
        }
        if (kind == "items") {
            const Json* value = nullptr;
            if (m_expectedPayloadKind == "analysis") {
                const auto analysis = event->find("analysis");
                if (analysis != event->end()) value = &*analysis;
            } else {
                const auto payloadKind = event->find("payloadKind");
                if (payloadKind == event->end() || !payloadKind->is_string() ||
                    payloadKind->get<std::string>() != m_expectedPayloadKind) {
                    return invalid();
                }
                const auto payload = event->find("payload");
                if (payload != event->end()) value = &*payload;
            }
            if (value == nullptr || !(value->is_object() || value->is_array())) return invalid();
            auto encoded = platform::json::writeCanonical(*value);
            if (!encoded) return invalid();
            m_payload = std::move(encoded).value();
            return std::nullopt;
        }
        if (kind == "completed") {
            m_completed = true;
            return std::nullopt;
        }
        if (kind == "cancelled" || kind == "failed") return invalid();
        return std::nullopt;
    }

    std::mutex m_lock;
    const std::string m_requestID;
    const std::string m_expectedPayloadKind;
    std::string m_buffer;
    std::uint64_t m_expectedSequence = 0;
    std::optional<std::string> m_payload;
    bool m_completed = false;
    bool m_invalid = false;
};

}  // namespace

std::optional<std::string> runOperation(const Json& operation, std::string_view payloadKind,
                                        const WorkerEnvironment& environment, const CancellationProbe& cancellation,
                                        const ProgressHandler& onProgress) {
    const auto cancelled = [&] { return cancellation && cancellation(); };
    if (cancelled()) return std::nullopt;
    const auto executable = NativeWorkerClient::workerExecutablePath(environment);
    if (!executable) return std::nullopt;
    if (!operation.is_object()) return std::nullopt;

    const std::string requestID = randomLowerCaseUuid();
    auto request = platform::json::writeCanonical(
        Json{{"schemaVersion", "1"}, {"requestID", requestID}, {"operation", operation}});
    auto cancelLine = platform::json::writeCanonical(
        Json{{"schemaVersion", "1"}, {"requestID", requestID}, {"control", "cancel"}});
    if (!request || !cancelLine) return std::nullopt;

    auto spawned = platform::WorkerProcess::spawn(*executable, environmentEntries(environment));
    if (!spawned) return std::nullopt;
    std::unique_ptr<platform::WorkerProcess> process = std::move(spawned).value();
    if (!process->writeInput(*request + "\n")) {
        process->signal(SIGTERM);
        platform::WorkerProcess::reapInBackground(std::move(process), kKillAfter);
        return std::nullopt;
    }

    SnapshotStreamParser parser(requestID, std::string(payloadKind));
    bool outputOpen = true;
    bool errorsOpen = true;
    const auto pump = [&](int timeoutMs) {
        std::array<pollfd, 2> fds{};
        nfds_t count = 0;
        if (outputOpen) fds[count++] = pollfd{process->outputFd(), POLLIN, 0};
        if (errorsOpen) fds[count++] = pollfd{process->errorsFd(), POLLIN, 0};
        if (count == 0) {
            ::poll(nullptr, 0, timeoutMs);
            return;
        }
        if (::poll(fds.data(), count, timeoutMs) <= 0) return;
        for (nfds_t i = 0; i < count; ++i) {
            if (fds[i].revents == 0) continue;
            std::string chunk;
            if (fds[i].fd == process->outputFd()) {
                outputOpen = process->readOutput(chunk);
                const auto counts = parser.consume(chunk);
                if (onProgress) {
                    for (std::int64_t c : counts) onProgress(c);
                }
            } else {
                errorsOpen = process->readErrors(chunk);  // read and dropped
            }
        }
    };

    std::optional<Clock::time_point> cancelledAt;
    while (process->isRunning()) {
        if (!cancelledAt && cancelled()) {
            cancelledAt = Clock::now();
            (void)process->writeInput(*cancelLine + "\n");
        }
        if (cancelledAt) {
            const auto elapsed = Clock::now() - *cancelledAt;
            if (elapsed > kKillAfter) {
                process->signal(SIGKILL);
            } else if (elapsed > kTerminateAfter) {
                process->signal(SIGTERM);
            }
        }
        pump(static_cast<int>(kPollInterval.count()));
    }
    // Drain what the worker left in its pipes; a grandchild holding them open is not waited
    // for longer than the drain limit.
    const auto drainUntil = Clock::now() + kDrainWait;
    while (outputOpen && Clock::now() < drainUntil) {
        pump(static_cast<int>(kPollInterval.count()));
    }
    const platform::WorkerExit exit = process->waitForExit();
    process->closeInput();
    process->closeOutput();
    process->closeErrors();

    if (cancelledAt || cancelled()) return std::nullopt;
    if (exit.kind != platform::WorkerExit::Kind::Exited || exit.code != 0) return std::nullopt;
    return parser.takeResult();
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
        summaries[summary.path] = DirectorySummary{
            static_cast<std::uint64_t>(std::max<std::int64_t>(summary.bytes, 0)), summary.items,
            summary.truncated.value_or(false), summary.inaccessibleItemCount.value_or(0)};
    }
    return summaries;
}

std::optional<AnalysisReport> analysis(std::string_view path, const WorkerEnvironment& environment) {
    const std::string standardized = standardizedIndexPath(path);
    const Json operation{{"kind", "analysis"}, {"path", standardized.empty() ? std::string(path) : standardized}};
    auto bytes = runOperation(operation, "analysis", environment);
    if (!bytes) return std::nullopt;
    auto report = SystemReportParser::parseAnalysis(*bytes);
    if (!report) return std::nullopt;
    return std::move(report).value();
}

}  // namespace sorvi::workerclient::NativeWorkerSnapshotBridge
