#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/worker-client/AnalysisIndexRecord.h"
#include "core/worker-client/AnalysisReport.h"
#include "core/worker-client/NativeWorkerEvent.h"
#include "platform/Result.h"

// The newline-delimited JSON the streaming client writes to and reads from the scanning
// worker: the request and cancel lines, the envelope of every output line and the mapping of
// its event object to a NativeWorkerEvent. Pure functions; thread-safe.
namespace sorvi::workerclient::wire {

inline constexpr std::string_view kSchemaVersion = "1";

// {"operation":{"indexPath":…,"kind":"analysis","path":…},"requestID":…,"schemaVersion":"1"}
// on one line, without the newline. "indexPath" is left out when absent. Fails when a text is
// not valid UTF-8.
[[nodiscard]] platform::Result<std::string> encodeAnalysisRequest(std::string_view requestID, std::string_view path,
                                                                  const std::optional<std::string>& indexPath);
// {"control":"cancel","requestID":…,"schemaVersion":"1"}, without the newline.
[[nodiscard]] platform::Result<std::string> encodeCancel(std::string_view requestID);

struct Message {
    std::string code;
    std::string message;
};

struct Failure {
    std::string code;
    std::string message;
    std::optional<bool> retryable;
};

// The event object of an envelope; only `type` is required.
struct Payload {
    std::string type;
    std::optional<std::string> operation;
    std::optional<std::int64_t> objectsScanned;
    std::optional<std::int64_t> bytesScanned;
    std::optional<std::vector<AnalysisIndexRecord>> records;
    std::optional<std::int64_t> indexedRecords;
    std::optional<AnalysisReport> analysis;
    std::optional<Message> warning;
    std::optional<Failure> error;
    std::optional<bool> partial;
};

struct Envelope {
    std::string schemaVersion;
    std::string requestID;
    std::uint64_t sequence = 0;
    Payload event;
};

// Decodes one output line (without its newline). Unknown members are ignored at every level;
// a missing required member, a wrong type or an invalid nested record fails.
[[nodiscard]] platform::Result<Envelope> decodeEnvelope(std::string_view line);

// Index rows for the caller's sink (an "analysis_index" event while a sink is set).
struct IndexRows {
    std::vector<AnalysisIndexRecord> records;
};
// A protocol message: the event object lacks what its type needs, or its type is unknown.
struct ProtocolViolation {
    std::string message;
};

using MappedEvent = std::variant<NativeWorkerEvent, IndexRows, ProtocolViolation>;

// Maps an event object by its exact, case-sensitive type.
[[nodiscard]] MappedEvent mapEvent(Payload payload, bool hasIndexSink);

}  // namespace sorvi::workerclient::wire
