/*
 * Turns event JSON into numbered, newline-terminated envelopes on a file descriptor and limits how
 * often progress is reported. A line starts from the fixed prefix and the next sequence number,
 * takes the event text into a shared buffer, and leaves through one write loop. The first failed
 * write sets the shared disconnected flag, so later events are refused before they take a number.
 * The free functions build event bodies only and touch no writer state.
 */
#include "worker/src/worker/EventWriter.h"

#include <cerrno>
#include <limits>

#include <unistd.h>

#include "worker/src/lib/JsonText.h"

namespace sorvi::worker {

EventWriter::EventWriter(int fd, std::string requestID, WorkerFlags& flags) : m_fd(fd), m_flags(flags) {
    // Built once because only the number and the event differ between lines; the request ID is
    // escaped here.
    m_prefix = "{\"schemaVersion\":\"1\",\"requestID\":";
    appendJsonString(m_prefix, requestID);
    m_prefix += ",\"sequence\":";
}

bool EventWriter::beginLine(std::size_t eventBytes) {
    if (m_flags.disconnected.load()) return false;
    const std::uint64_t number = m_sequence;
    // At the maximum the number repeats instead of wrapping to 0. It advances before the write, so
    // a line that fails still uses up its number.
    if (m_sequence != std::numeric_limits<std::uint64_t>::max()) ++m_sequence;
    m_line.clear();
    // The 40 spare bytes cover up to 20 digits, 9 for the event key and 2 for the closing brace
    // and newline, 31 in all.
    m_line.reserve(m_prefix.size() + eventBytes + 40);
    m_line += m_prefix;
    appendUnsigned(m_line, number);
    m_line += ",\"event\":";
    return true;
}

bool EventWriter::finishLine() {
    m_line += "}\n";
    return writeAll(m_line);
}

bool EventWriter::writeAll(std::string_view text) {
    const char* data = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        const ssize_t n = ::write(m_fd, data, left);
        // Interrupted before any byte went out, so the same range is tried again.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            m_writeError = n < 0 ? errno : EIO;
            m_flags.disconnected.store(true);
            return false;
        }
        // A write may take only part of the text; the loop goes on with the rest.
        data += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

bool EventWriter::writeEvent(std::string_view eventJson) {
    if (!beginLine(eventJson.size())) return false;
    m_line += eventJson;
    return finishLine();
}

bool EventWriter::writeItemsEvent(std::string_view payloadKind, const std::function<void(std::string&)>& appendPayload) {
    if (!beginLine(0)) return false;
    m_line += "{\"payload\":";
    // The envelope's start is already in this string, so the callback must only append.
    appendPayload(m_line);
    return finishItemsLine(payloadKind);
}

bool EventWriter::finishItemsLine(std::string_view payloadKind) {
    m_line += ",\"payloadKind\":";
    appendJsonString(m_line, payloadKind);
    m_line += ",\"type\":\"items\"}";
    const bool written = finishLine();
    // Swapping with an empty string gives the memory back; clear() would keep the capacity.
    if (m_line.capacity() > (std::size_t{1} << 20)) std::string().swap(m_line);
    return written;
}

bool EventWriter::writeItemsEventInPieces(std::string_view payloadKind,
                                          const std::function<void(std::string&, const PayloadSpill&)>& appendPayload) {
    if (!beginLine(kSpillBytes)) return false;
    m_line += "{\"payload\":";
    bool broken = false;
    // After a spill the buffer holds only the unsent tail, without the prefix. A failure sticks,
    // so later calls write nothing.
    const PayloadSpill spill = [this, &broken] {
        if (broken) return false;
        if (m_line.size() < kSpillBytes) return true;
        if (!writeAll(m_line)) {
            broken = true;
            return false;
        }
        m_line.clear();
        return true;
    };
    appendPayload(m_line, spill);
    // writeAll does not check the disconnected flag, so closing the line here would try to write
    // again after the failure.
    if (broken) return false;
    // A piece that outgrew the spill size (one very large entry) is not kept either.
    return finishItemsLine(payloadKind);
}

bool EventWriter::writeTerminalEvent(std::string_view eventJson) {
    if (m_terminalWritten) return false;
    // Set before the write, so a failed attempt also counts as the one terminal event.
    m_terminalWritten = true;
    return writeEvent(eventJson);
}

std::string startedEvent(std::string_view operation) {
    return "{\"operation\":" + jsonString(operation) + ",\"type\":\"started\"}";
}

std::string progressEvent(std::int64_t bytesScanned, std::uint64_t objectsScanned) {
    std::string out = "{\"bytesScanned\":";
    appendSigned(out, bytesScanned);
    out += ",\"objectsScanned\":";
    appendUnsigned(out, objectsScanned);
    out += ",\"type\":\"progress\"}";
    return out;
}

std::string warningEvent(std::string_view code, std::string_view message) {
    return "{\"type\":\"warning\",\"warning\":{\"code\":" + jsonString(code) + ",\"message\":" + jsonString(message) + "}}";
}

std::string completedEvent(bool partial) {
    return partial ? "{\"partial\":true,\"type\":\"completed\"}" : "{\"partial\":false,\"type\":\"completed\"}";
}

std::string cancelledEvent() {
    return "{\"type\":\"cancelled\"}";
}

std::string failedEvent(std::string_view message) {
    return "{\"error\":{\"code\":\"invalid_request\",\"message\":" + jsonString(message) +
           ",\"retryable\":false},\"type\":\"failed\"}";
}

std::string itemsEvent(std::string_view payloadKind, std::string_view payloadJson) {
    std::string out = "{\"payload\":";
    out += payloadJson;
    out += ",\"payloadKind\":";
    appendJsonString(out, payloadKind);
    out += ",\"type\":\"items\"}";
    return out;
}

bool WalkProgressState::due(std::uint64_t objects, Clock::time_point now) const noexcept {
    // A count below the last one gives 0; unsigned 10 - 300 would wrap to a huge delta and always
    // be due.
    const std::uint64_t delta = objects >= m_lastObjects ? objects - m_lastObjects : 0;
    if (delta >= 256) return true;
    return now - m_lastTime >= std::chrono::milliseconds(250);
}

void WalkProgressState::markSent(std::uint64_t objects, Clock::time_point now) noexcept {
    m_lastObjects = objects;
    m_lastTime = now;
}

void WalkProgressState::emit(EventWriter& writer, std::uint64_t objects, std::int64_t bytes, bool alwaysFirst) {
    if (!(alwaysFirst && objects == 1) && !due(objects, Clock::now())) return;
    // A failed write sets `disconnected`, which ends the run; the reader is gone, nothing can be told.
    (void)writer.writeEvent(progressEvent(bytes, objects));
    // The clock is read again so that time spent in a slow write does not count towards the next
    // 250 ms.
    markSent(objects, Clock::now());
}

}  // namespace sorvi::worker
