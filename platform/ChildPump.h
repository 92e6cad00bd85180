#pragma once

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string_view>

#include "platform/UniqueFd.h"

namespace sorvi::platform {

// Which signal a child that was asked to stop gets, and when, counted from the stop request.
// A child that ends on its own before a step is never signalled again.
struct ChildEscalation {
    std::chrono::milliseconds terminateAfter{0};  // SIGTERM
    std::chrono::milliseconds killAfter{0};       // SIGKILL
};

struct ChildPumpOptions {
    ChildEscalation escalation;
    // The stop is requested by itself at this time when the child still runs (a run's deadline).
    std::optional<std::chrono::steady_clock::time_point> deadline;
    // How often `onTick` runs while the child lives; zero: never.
    std::chrono::milliseconds tickInterval{0};
    // Once the child has ended, output that something it left behind still holds open is
    // waited for this long. Absent: until the deadline, or the kill time once stopped (forever
    // without either).
    std::optional<std::chrono::milliseconds> drainAfterEnd;
    // After SIGKILL the child is waited for this long before the pump gives up on it (a child
    // stuck in the kernel). Absent: for as long as it takes.
    std::optional<std::chrono::milliseconds> abandonAfterKill;
};

// The child as the pump sees it. The descriptors stay owned by the caller and must be
// non-blocking; the pump never closes them, it only stops watching one at its end of file.
struct ChildPumpHooks {
    int output = -1;  // -1: none
    int errors = -1;
    int pidfd = -1;   // readable once the child has ended; -1: the end is polled every 10 ms
    std::function<void(std::string_view)> onOutput;
    std::function<void(std::string_view)> onErrors;
    // Reaps the child when it has ended, without blocking; true once it has.
    std::function<bool()> reapIfEnded;
    std::function<void(int signo)> signal;
    std::function<void()> onTick;
    // Bytes written to the child's standard input as it reads them; `onInputDone` runs once
    // they are all written or the child stopped reading (the caller then closes `input`).
    // SIGPIPE never reaches this process.
    int input = -1;
    std::string_view pendingInput;
    std::function<void()> onInputDone;
};

struct ChildPumpEnd {
    bool ended = false;      // the child has ended and been reaped
    bool stopped = false;    // a stop was requested (or the deadline passed) while it ran
    int lastSignal = 0;      // the last escalation signal sent, 0 for none
    bool abandoned = false;  // SIGKILL did not end it within `abandonAfterKill`
};

// Runs the conversation with one child process on the calling thread: drains its standard
// output and error with poll (at most 1 MiB per stream per wake, so endless output cannot hold
// off the escalation), feeds its standard input, and, once a stop is requested, escalates with
// SIGTERM and SIGKILL at the configured times. Returns when the child has ended and its output
// is closed (or the drain limit passed), or when it was abandoned.
class ChildPump {
public:
    explicit ChildPump(ChildPumpOptions options);
    ChildPump(const ChildPump&) = delete;
    ChildPump& operator=(const ChildPump&) = delete;

    // Any thread, any time (also before or after run); the first request counts.
    void requestStop();

    ChildPumpEnd run(ChildPumpHooks& hooks);

private:
    using Clock = std::chrono::steady_clock;
    std::optional<Clock::time_point> stopTime();
    void stopAt(Clock::time_point when);

    const ChildPumpOptions m_options;
    UniqueFd m_wake;  // eventfd that a stop request from another thread makes readable
    std::mutex m_mutex;
    std::optional<Clock::time_point> m_stopAt;
};

}  // namespace sorvi::platform
