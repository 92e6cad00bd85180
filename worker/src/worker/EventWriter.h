#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace sorvi::worker {

// The worker's two process-wide flags. A request counts as cancelled when either is set;
// while `disconnected` is set no event is written. Both are set once and never cleared.
struct WorkerFlags {
    std::atomic<bool> cancelRequested{false};
    std::atomic<bool> disconnected{false};

    [[nodiscard]] bool cancelled() const noexcept {
        return cancelRequested.load(std::memory_order_relaxed) || disconnected.load(std::memory_order_relaxed);
    }
};

// The single writer of envelopes:
//   {"schemaVersion":"1","requestID":<id>,"sequence":<n>,"event":<event object>}\n
// Each line is complete on the output before the call returns (no user-space buffering
// survives a call); a long items line may go out in pieces as it is built. Used by the request
// thread only.
class EventWriter {
public:
    // `fd` is the output (1 in the worker); `flags` must outlive the writer.
    EventWriter(int fd, std::string requestID, WorkerFlags& flags);

    // Writes one envelope around `eventJson` (an object whose members are already in byte
    // order). Returns false, without moving the sequence, when `disconnected` is set; on a
    // write failure sets `disconnected` and returns false.
    bool writeEvent(std::string_view eventJson);

    // Writes the "items" event of `payloadKind` whose payload `appendPayload` appends to the
    // line in place: the same bytes as writeEvent(itemsEvent(payloadKind, payload)), without
    // first building the payload and the event as texts of their own (a purge payload of a
    // large tree runs to tens of megabytes).
    bool writeItemsEvent(std::string_view payloadKind, const std::function<void(std::string&)>& appendPayload);

    // Between two pieces of a payload: writes out what the line holds so far once that has
    // reached the spill size; false once a write failed (the payload should stop there).
    using PayloadSpill = std::function<bool()>;
    static constexpr std::size_t kSpillBytes = std::size_t{256} << 10;

    // The same line as writeItemsEvent, for a payload appended in pieces with `spill` called
    // between them, so a line of tens of megabytes is never held whole and the reader takes
    // it in while it is built. False, with `disconnected` set, when a write failed.
    bool writeItemsEventInPieces(std::string_view payloadKind,
                                 const std::function<void(std::string&, const PayloadSpill&)>& appendPayload);

    // For "completed" and "cancelled": at most one terminal event per run; a later one is
    // discarded.
    bool writeTerminalEvent(std::string_view eventJson);

    [[nodiscard]] std::uint64_t sequence() const noexcept { return m_sequence; }

    // The errno of the write that failed (EIO when the system wrote nothing without saying
    // why); 0 while every write succeeded.
    [[nodiscard]] int writeError() const noexcept { return m_writeError; }

private:
    // Starts m_line with the envelope of the next event, up to its "event" member's value;
    // false when `disconnected` is set.
    bool beginLine(std::size_t eventBytes);
    // Ends m_line and writes it whole.
    bool finishLine();
    // Closes an items event after its payload, writes it out and drops a buffer that grew past
    // a megabyte, so a line of tens of megabytes is not kept for the small events that follow.
    bool finishItemsLine(std::string_view payloadKind);
    // Writes `text` with one write loop; on a failure records it and sets `disconnected`.
    bool writeAll(std::string_view text);

    int m_fd;
    std::string m_prefix;
    WorkerFlags& m_flags;
    std::uint64_t m_sequence = 0;
    bool m_terminalWritten = false;
    int m_writeError = 0;
    std::string m_line;
};

// Event bodies, members in byte order.
[[nodiscard]] std::string startedEvent(std::string_view operation);
[[nodiscard]] std::string progressEvent(std::int64_t bytesScanned, std::uint64_t objectsScanned);
[[nodiscard]] std::string warningEvent(std::string_view code, std::string_view message);
[[nodiscard]] std::string completedEvent(bool partial);
[[nodiscard]] std::string cancelledEvent();
[[nodiscard]] std::string failedEvent(std::string_view message);
[[nodiscard]] std::string itemsEvent(std::string_view payloadKind, std::string_view payloadJson);

// The rate limit on progress events: one goes out when at least 256 new objects were
// counted or 250 ms passed since the last one; otherwise the report is dropped.
class WalkProgressState {
public:
    using Clock = std::chrono::steady_clock;

    WalkProgressState() : m_lastTime(Clock::now()) {}

    // The throttle decision for `objects` at time `now`; when it says yes, the caller writes
    // the event and then calls markSent.
    [[nodiscard]] bool due(std::uint64_t objects, Clock::time_point now) const noexcept;
    void markSent(std::uint64_t objects, Clock::time_point now) noexcept;

    // emitWalkProgress: may write {"bytesScanned":bytes,"objectsScanned":objects,...}.
    // `alwaysFirst` makes objects == 1 always go out (the analysis variant).
    void emit(EventWriter& writer, std::uint64_t objects, std::int64_t bytes = 0, bool alwaysFirst = false);

private:
    std::uint64_t m_lastObjects = 0;
    Clock::time_point m_lastTime;
};

}  // namespace sorvi::worker
