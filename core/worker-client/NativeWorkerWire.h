#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json_fwd.hpp>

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

// The members every envelope carries, with its event object left to the caller.
struct EnvelopeHead {
    std::string schemaVersion;
    std::string requestID;
    std::uint64_t sequence = 0;
};

// Decodes one output line's envelope (without its newline) and hands its "event" member, of
// any kind, to `readEvent`, which may throw platform::json::ReadFailure to refuse it.
// Unknown members are ignored.
using EventReader = std::function<void(const nlohmann::json& event)>;
[[nodiscard]] platform::Result<EnvelopeHead> decodeEnvelope(std::string_view line, const EventReader& readEvent);

// Decodes one output line (without its newline) with its event object. Unknown members are
// ignored at every level; a missing required member, a wrong type or an invalid nested record
// fails.
[[nodiscard]] platform::Result<Envelope> decodeEnvelope(std::string_view line);

// Checks that each envelope of one run belongs to it: the schema version, the run's request
// ID, and a sequence that starts at 0 and goes up by one (and stays at the top once there).
// Not thread-safe.
class EnvelopeOrder {
public:
    explicit EnvelopeOrder(std::string requestID) : m_requestID(std::move(requestID)) {}
    // Nothing when the envelope is the next one of the run; else the protocol message.
    [[nodiscard]] std::optional<std::string> accept(const EnvelopeHead& head);

private:
    std::string m_requestID;
    std::uint64_t m_expectedSequence = 0;
};

// Cuts the worker's output into lines. Empty lines are skipped; bytes already searched are not
// searched again. Not thread-safe.
class LineBuffer {
public:
    // Appends `chunk` and moves every complete line (without its newline) to `lines`.
    void append(std::string_view chunk, std::vector<std::string>& lines);
    // Appends `chunk` and hands every complete line (without its newline) to `onLine`, in
    // order, as a view valid during that call only. A line that lies whole in `chunk` is not
    // copied at all, and one that spanned chunks is not copied out of the buffer again (a
    // worker's result line runs to tens of megabytes).
    void append(std::string_view chunk, const std::function<void(std::string_view)>& onLine);
    // The unterminated rest, which the buffer then forgets.
    [[nodiscard]] std::string takeRest();

private:
    // Bytes grown with realloc, which for a large block moves its pages instead of copying them
    // into new ones: a result line runs to tens of megabytes, and fresh memory is costly.
    class Bytes {
    public:
        void append(std::string_view text);  // throws std::bad_alloc when memory runs out
        void erasePrefix(std::size_t count);
        void clear() noexcept { m_size = 0; }
        void release() noexcept;
        [[nodiscard]] std::string_view view() const noexcept { return {m_data.get(), m_size}; }
        [[nodiscard]] bool empty() const noexcept { return m_size == 0; }
        [[nodiscard]] std::size_t size() const noexcept { return m_size; }
        [[nodiscard]] std::size_t capacity() const noexcept { return m_capacity; }

    private:
        struct Free {
            void operator()(char* data) const noexcept;
        };
        std::unique_ptr<char, Free> m_data;
        std::size_t m_size = 0;
        std::size_t m_capacity = 0;
    };

    Bytes m_buffer;
    std::size_t m_searched = 0;
};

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
