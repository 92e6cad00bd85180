/*
 * Turns the worker's byte stream into checked events and builds the lines sent to it. On the way
 * in, LineBuffer cuts the chunks into lines, decodeEnvelope parses one line, EnvelopeOrder::accept
 * checks that it is the next of its run, and mapEvent turns the event object into what the client
 * delivers. Only LineBuffer and EnvelopeOrder carry state from one line to the next, so each run
 * needs its own pair and must feed them in output order. Bad input comes back as an error result
 * or a message; running out of buffer memory throws.
 */
#include "core/worker-client/NativeWorkerWire.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include <nlohmann/json.hpp>

#include "core/worker-client/SystemReportParser.h"
#include "platform/Json.h"
#include "platform/JsonReader.h"

namespace sorvi::workerclient::wire {

namespace {

using Json = nlohmann::json;

using platform::json::Reader;

// Members are read by name whatever the type says; whether a type has the members it needs is left
// to mapEvent. There is no error return: a failure raised here ends the decodeEnvelope call it
// runs in, and the whole line is refused.
Payload decodePayload(const Reader& o) {
    if (!o.value().is_object()) o.typeMismatch("Dictionary<String, Any>");
    Payload p;
    p.type = o.string("type");
    p.operation = o.optionalString("operation");
    p.objectsScanned = o.optionalInt64("objectsScanned");
    p.bytesScanned = o.optionalInt64("bytesScanned");
    if (auto records = o.optionalChildren("records")) {
        std::vector<AnalysisIndexRecord> list;
        list.reserve(records->size());
        for (const Reader& element : *records) {
            auto record = decodeAnalysisIndexRecord(element.value());
            if (!record) {
                // One bad record fails the whole event, so a shortened list is never passed on.
                element.fail(record.error().message);
            }
            list.push_back(std::move(record).value());
        }
        p.records = std::move(list);
    }
    p.indexedRecords = o.optionalInt64("indexedRecords");
    if (const auto* analysis = o.member("analysis")) {
        auto report = SystemReportParser::decodeAnalysis(*analysis);
        if (!report) {
            // The nested decoder returns its error as a result; it is raised again here under the
            // member's name.
            o.fail("analysis", report.error().message);
        }
        p.analysis = std::move(report).value();
    }
    p.warning = o.optionalObject("warning", [](const Reader& w) { return Message{w.string("code"), w.string("message")}; });
    p.error = o.optionalObject("error", [](const Reader& e) {
        // retryable stays optional here; mapEvent reads a missing one as false.
        return Failure{e.string("code"), e.string("message"), e.optionalBool("retryable")};
    });
    p.partial = o.optionalBool("partial");
    return p;
}

platform::Result<std::string> encode(const Json& value) { return platform::json::writeCanonical(value); }

}  // namespace

platform::Result<std::string> encodeAnalysisRequest(std::string_view requestID, std::string_view path,
                                                    const std::optional<std::string>& indexPath) {
    Json operation = {{"kind", "analysis"}, {"path", std::string(path)}};
    if (indexPath) {
        operation["indexPath"] = *indexPath;
    }
    return encode(Json{{"schemaVersion", std::string(kSchemaVersion)},
                       {"requestID", std::string(requestID)},
                       {"operation", std::move(operation)}});
}

platform::Result<std::string> encodeCancel(std::string_view requestID) {
    return encode(Json{{"schemaVersion", std::string(kSchemaVersion)},
                       {"requestID", std::string(requestID)},
                       {"control", "cancel"}});
}

platform::Result<EnvelopeHead> decodeEnvelope(std::string_view line, const EventReader& readEvent) {
    auto parsed = platform::json::parseStrict(line);
    if (!parsed) {
        return parsed.error();
    }
    return platform::json::read<EnvelopeHead>(
        parsed.value(),
        [&](const Reader& o) {
            if (!o.value().is_object()) o.typeMismatch("Dictionary<String, Any>");
            EnvelopeHead head;
            // The head is read before the event, so a line lacking one of these members fails
            // without readEvent being called. The values are not compared with the run here; that
            // is left to EnvelopeOrder.
            head.schemaVersion = o.string("schemaVersion");
            head.requestID = o.string("requestID");
            head.sequence = o.uint64("sequence");
            const Reader event = o.child("event");
            // Only null is refused here. Whether the event must be an object is for readEvent to
            // decide.
            if (event.value().is_null()) event.fail("missing event");
            readEvent(event.value());
            return head;
        },
        "decode");
}

platform::Result<Envelope> decodeEnvelope(std::string_view line) {
    Payload payload;
    // payload is filled in as a side effect of the callback and is used only when the whole
    // envelope decoded.
    auto head = decodeEnvelope(line, [&](const Json& event) { payload = decodePayload(Reader(event, "event")); });
    if (!head) {
        return head.error();
    }
    return Envelope{std::move(head->schemaVersion), std::move(head->requestID), head->sequence, std::move(payload)};
}

// The expected number moves on only when all three checks pass. If 3 is expected and 5 arrives,
// the envelope is refused and 3 is still expected.
std::optional<std::string> EnvelopeOrder::accept(const EnvelopeHead& head) {
    if (head.schemaVersion != kSchemaVersion) {
        return "Unsupported worker schema version " + head.schemaVersion + ".";
    }
    if (head.requestID != m_requestID) {
        return std::string("Worker response requestID did not match the active request.");
    }
    if (head.sequence != m_expectedSequence) {
        return std::string("Worker event sequence was not contiguous.");
    }
    // Stays at the top instead of wrapping round to 0.
    if (m_expectedSequence != UINT64_MAX) ++m_expectedSequence;
    return std::nullopt;
}

// The block comes from realloc, so it must go back through free, not delete.
void LineBuffer::Bytes::Free::operator()(char* data) const noexcept { std::free(data); }

// text must not point into this buffer, because growing may move the block it would be read from.
void LineBuffer::Bytes::append(std::string_view text) {
    if (text.empty()) return;
    // Written as a subtraction because m_size never exceeds m_capacity, while a sum could
    // overflow.
    if (text.size() > m_capacity - m_size) {
        std::size_t capacity = std::max<std::size_t>(m_capacity, 4096);
        // Doubles until the text fits: with 4000 of 4096 bytes used and 5000 to add, 8192 leaves
        // only 4192 free, so the capacity becomes 16384.
        while (capacity - m_size < text.size()) {
            if (capacity > SIZE_MAX / 2) throw std::bad_alloc();
            capacity *= 2;
        }
        void* grown = std::realloc(m_data.get(), capacity);
        // When realloc fails, the old block is untouched and still owned by m_data, so the buffer
        // keeps its content. When it succeeds, the old pointer is already dead and must be
        // released without being freed, before the new one is stored.
        if (grown == nullptr) throw std::bad_alloc();
        (void)m_data.release();
        m_data.reset(static_cast<char*>(grown));
        m_capacity = capacity;
    }
    std::memcpy(m_data.get() + m_size, text.data(), text.size());
    m_size += text.size();
}

void LineBuffer::Bytes::erasePrefix(std::size_t count) {
    count = std::min(count, m_size);
    if (count == 0) return;
    // The two ranges can overlap, which memmove allows and memcpy does not. The capacity is kept.
    std::memmove(m_data.get(), m_data.get() + count, m_size - count);
    m_size -= count;
}

// Unlike clear(), this gives the memory back; the capacity must drop to 0 too, so that the next
// append allocates again.
void LineBuffer::Bytes::release() noexcept {
    m_data.reset();
    m_size = 0;
    m_capacity = 0;
}

void LineBuffer::append(std::string_view chunk, std::vector<std::string>& lines) {
    m_buffer.append(chunk);
    // The view is taken after the append, which may have moved the block.
    const std::string_view buffer = m_buffer.view();
    std::size_t lineStart = 0;
    // Bytes before m_searched are known to hold no newline. With "ab" buffered and "c\nd"
    // arriving, the search starts at 2, finds the newline at 3, yields "abc" and leaves "d".
    std::size_t searchFrom = std::min(m_searched, buffer.size());
    for (;;) {
        const std::size_t newline = buffer.find('\n', searchFrom);
        if (newline == std::string_view::npos) break;
        if (newline != lineStart) lines.emplace_back(buffer.substr(lineStart, newline - lineStart));
        lineStart = newline + 1;
        searchFrom = lineStart;
    }
    // The prefix is erased once, after the loop, so the rest is moved once for the chunk and not
    // once for each line.
    m_buffer.erasePrefix(lineStart);
    m_searched = m_buffer.size();
}

void LineBuffer::append(std::string_view chunk, const std::function<void(std::string_view)>& onLine) {
    // The buffer only ever holds the start of a line: every complete line left it already.
    std::size_t lineStart = 0;
    // Finishes the line begun in earlier chunks. With "ab" buffered and "c\n\nde\nf" arriving,
    // this block yields "abc", the loop below skips the empty line and yields "de", and "f" is
    // buffered.
    if (!m_buffer.empty()) {
        const std::size_t newline = chunk.find('\n');
        // Only the new chunk is searched, so a line spread over many chunks is not scanned from
        // its start each time.
        if (newline == std::string_view::npos) {
            m_buffer.append(chunk);
            m_searched = m_buffer.size();
            return;
        }
        m_buffer.append(chunk.substr(0, newline));
        // No test for an empty line is needed, since the buffer already held at least one byte.
        onLine(m_buffer.view());
        // A line of tens of megabytes is not kept for the short ones that follow.
        if (m_buffer.capacity() > (std::size_t{1} << 20)) {
            m_buffer.release();
        } else {
            m_buffer.clear();
        }
        lineStart = newline + 1;
    }
    for (;;) {
        const std::size_t newline = chunk.find('\n', lineStart);
        if (newline == std::string_view::npos) break;
        if (newline != lineStart) onLine(chunk.substr(lineStart, newline - lineStart));
        lineStart = newline + 1;
    }
    // When the chunk ends in a newline, this is an empty view and nothing is stored.
    m_buffer.append(chunk.substr(lineStart));
    m_searched = m_buffer.size();
}

std::string LineBuffer::takeRest() {
    // The text is copied out before the release frees the bytes it is read from.
    std::string rest(m_buffer.view());
    m_buffer.release();
    m_searched = 0;
    return rest;
}

MappedEvent mapEvent(Payload p, bool hasIndexSink) {
    namespace ev = worker_events;
    // This refers into p, so the moves below must leave p.type alone: the last return still reads
    // it.
    const std::string& type = p.type;
    if (type == "started") {
        if (!p.operation) return ProtocolViolation{"Started event omitted operation."};
        return NativeWorkerEvent{ev::Started{std::move(*p.operation)}};
    }
    if (type == "progress") {
        if (!p.objectsScanned || !p.bytesScanned) return ProtocolViolation{"Progress event omitted counters."};
        return NativeWorkerEvent{ev::Progress{*p.objectsScanned, *p.bytesScanned}};
    }
    if (type == "analysis_index") {
        if (!p.records) return ProtocolViolation{"Analysis index event omitted records."};
        // With a sink the same rows leave as IndexRows, not as an event, so the caller can route
        // them away from the event stream.
        if (hasIndexSink) return IndexRows{std::move(*p.records)};
        return NativeWorkerEvent{ev::AnalysisIndex{std::move(*p.records)}};
    }
    if (type == "analysis_index_written") {
        if (!p.indexedRecords) return ProtocolViolation{"Index written event omitted its count."};
        return NativeWorkerEvent{ev::AnalysisIndexWritten{*p.indexedRecords}};
    }
    if (type == "items") {
        if (!p.analysis) return ProtocolViolation{"Items event omitted analysis payload."};
        return NativeWorkerEvent{ev::Analysis{std::move(*p.analysis)}};
    }
    if (type == "warning") {
        if (!p.warning) return ProtocolViolation{"Warning event omitted payload."};
        return NativeWorkerEvent{ev::Warning{std::move(p.warning->code), std::move(p.warning->message)}};
    }
    if (type == "completed") {
        // A missing partial counts as a full result.
        return NativeWorkerEvent{ev::Completed{p.partial.value_or(false)}};
    }
    if (type == "cancelled") {
        return NativeWorkerEvent{ev::Cancelled{}};
    }
    if (type == "failed") {
        if (!p.error) return ProtocolViolation{"Failed event omitted error payload."};
        return NativeWorkerEvent{ev::Failed{NativeWorkerFailure{std::move(p.error->code), std::move(p.error->message),
                                                                p.error->retryable.value_or(false)}}};
    }
    // The type is checked strictly here: a type not listed above is a violation and is not
    // skipped.
    return ProtocolViolation{"Unknown worker event type " + type + "."};
}

}  // namespace sorvi::workerclient::wire
