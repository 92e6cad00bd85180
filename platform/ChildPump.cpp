/*
 * Serves one child's pipes, timers and end from a single poll loop on the calling thread. Each
 * pass first asks whether the child has ended, then acts on whatever is due (signals, ticks, the
 * end of the drain) while noting the earliest time something falls due, then polls until that time
 * or until a descriptor is ready, and last moves the bytes. The stop time is the only state other
 * threads set: it is written under the mutex and announced through the eventfd, so the loop
 * rereads it at each pass. The hooks run inside the loop, so a slow one delays reading and
 * escalation alike.
 */
#include "platform/ChildPump.h"

#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <string>

#include "platform/Spawn.h"

namespace sorvi::platform {
namespace {

// Reads what `fd` holds, at most 16 blocks of 64 KiB. False at end of file or on an error
// that will not go away.
bool pumpReadAvailable(int fd, std::string& out, bool bounded) {
    std::array<char, 65536> buffer;
    // An unbounded read goes on until the pipe is empty or closed; a bounded one leaves the rest
    // to the next poll, which reports the stream again at once.
    for (int round = 0; !bounded || round < 16; ++round) {
        const ssize_t got = ::read(fd, buffer.data(), buffer.size());
        if (got > 0) {
            out.append(buffer.data(), static_cast<std::size_t>(got));
            continue;
        }
        if (got < 0 && errno == EINTR) continue;
        return got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
    return true;
}

}  // namespace

ChildPump::ChildPump(ChildPumpOptions options)
    : m_options(options), m_wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

void ChildPump::requestStop() { stopAt(Clock::now()); }

void ChildPump::stopAt(Clock::time_point when) {
    {
        std::lock_guard guard(m_mutex);
        // Escalation is counted from the first request: with `killAfter` at 500 ms, a stop at 1000
        // ms and another at 1400 ms still give SIGKILL at 1500 ms.
        if (m_stopAt) return;
        m_stopAt = when;
    }
    if (m_wake) {
        const std::uint64_t one = 1;
        // An eventfd counter: a write can fail only when it is already non-zero, so the wake is due.
        (void)!::write(m_wake.get(), &one, sizeof one);
    }
}

std::optional<ChildPump::Clock::time_point> ChildPump::stopTime() {
    std::lock_guard guard(m_mutex);
    return m_stopAt;
}

ChildPumpEnd ChildPump::run(ChildPumpHooks& hooks) {
    using std::chrono::milliseconds;
    enum class Step { Waiting, Terminated, Killed };

    ChildPumpEnd end;
    Step step = Step::Waiting;
    Clock::time_point killedAt{};
    Clock::time_point endedAt{};
    std::optional<Clock::time_point> nextTick;
    if (m_options.tickInterval.count() > 0) nextTick = Clock::now();
    int streams[2] = {hooks.output, hooks.errors};
    int input = hooks.input;
    // Only a view, so the caller's bytes must outlive the run.
    std::string_view pending = hooks.pendingInput;
    std::optional<SigpipeBlock> sigpipeGuard;
    if (input >= 0) sigpipeGuard.emplace();

    const auto finishInput = [&] {
        input = -1;
        if (hooks.onInputDone) hooks.onInputDone();
    };
    if (input >= 0 && pending.empty()) finishInput();

    // A stream at its end is no longer watched, but bytes read just before the end are still
    // handed over. The chunk lives only for the handler's call, and without a handler the bytes
    // are read and dropped.
    const auto drain = [&](int index, bool bounded) {
        std::string chunk;
        if (!pumpReadAvailable(streams[index], chunk, bounded)) streams[index] = -1;
        if (chunk.empty()) return;
        const auto& handler = index == 0 ? hooks.onOutput : hooks.onErrors;
        if (handler) handler(chunk);
    };

    for (;;) {
        // Comes before any signal in the pass, so a child found to have ended is not signalled.
        if (!end.ended && hooks.reapIfEnded()) {
            end.ended = true;
            endedAt = Clock::now();
        }
        if (end.ended && streams[0] < 0 && streams[1] < 0) break;

        const auto now = Clock::now();
        auto stop = stopTime();
        if (!end.ended && !stop && m_options.deadline && now >= *m_options.deadline) {
            // The stop time is the deadline itself, not the moment it was noticed: a deadline at
            // 10000 ms seen at 10003 ms still puts a `killAfter` of 500 ms at 10500 ms.
            stopAt(*m_options.deadline);
            stop = stopTime();
        }

        std::optional<Clock::time_point> wakeAt;
        const auto wakeBy = [&](Clock::time_point when) { wakeAt = wakeAt ? std::min(*wakeAt, when) : when; };

        if (!end.ended) {
            if (stop) {
                end.stopped = true;
                if (step == Step::Waiting && now >= *stop + m_options.escalation.terminateAfter) {
                    hooks.signal(SIGTERM);
                    end.lastSignal = SIGTERM;
                    step = Step::Terminated;
                }
                // Not an else: a pass that comes late, past both times, sends SIGTERM and SIGKILL
                // one after the other.
                if (step == Step::Terminated && now >= *stop + m_options.escalation.killAfter) {
                    hooks.signal(SIGKILL);
                    end.lastSignal = SIGKILL;
                    step = Step::Killed;
                    // Giving up is counted from the SIGKILL actually sent, not from the stop.
                    killedAt = now;
                }
                if (step == Step::Waiting) wakeBy(*stop + m_options.escalation.terminateAfter);
                if (step == Step::Terminated) wakeBy(*stop + m_options.escalation.killAfter);
                if (step == Step::Killed && m_options.abandonAfterKill) {
                    if (now >= killedAt + *m_options.abandonAfterKill) {
                        end.abandoned = true;
                        break;
                    }
                    wakeBy(killedAt + *m_options.abandonAfterKill);
                }
            } else if (m_options.deadline) {
                wakeBy(*m_options.deadline);
            }
            if (nextTick && now >= *nextTick) {
                if (hooks.onTick) hooks.onTick();
                // Counted from this pass, so ticks missed during a long pass are not made up.
                nextTick = now + m_options.tickInterval;
            }
            if (nextTick) wakeBy(*nextTick);
        } else {
            std::optional<Clock::time_point> drainUntil;
            if (m_options.drainAfterEnd) {
                drainUntil = endedAt + *m_options.drainAfterEnd;
            } else if (stop) {
                drainUntil = *stop + m_options.escalation.killAfter;
            } else if (m_options.deadline) {
                drainUntil = *m_options.deadline;
            }
            if (drainUntil && now >= *drainUntil) {
                // What the child wrote before it ended is taken; only later writers are dropped.
                for (int i = 0; i < 2; ++i) {
                    if (streams[i] >= 0) drain(i, false);
                }
                break;
            }
            if (drainUntil) wakeBy(*drainUntil);
        }

        std::array<pollfd, 5> fds{};
        nfds_t count = 0;
        int streamSlot[2] = {-1, -1};
        for (int i = 0; i < 2; ++i) {
            if (streams[i] < 0) continue;
            streamSlot[i] = static_cast<int>(count);
            fds[count++] = pollfd{streams[i], POLLIN, 0};
        }
        int inputSlot = -1;
        if (input >= 0) {
            inputSlot = static_cast<int>(count);
            fds[count++] = pollfd{input, POLLOUT, 0};
        }
        // Needs no slot, since its readiness only ends the wait and the next pass reaps. It is
        // left out after the end, when it would stay readable and make every poll return at once.
        if (!end.ended && hooks.pidfd >= 0) fds[count++] = pollfd{hooks.pidfd, POLLIN, 0};
        int wakeSlot = -1;
        if (m_wake && !stop) {
            wakeSlot = static_cast<int>(count);
            fds[count++] = pollfd{m_wake.get(), POLLIN, 0};
        }
        int waitMs = -1;
        if (wakeAt) {
            // The cast cuts fractions off, so one is added: 0.4 ms left waits 1 ms instead of
            // spinning on zero. The cap below only causes an extra pass.
            const auto remaining = std::chrono::duration_cast<milliseconds>(*wakeAt - now).count() + 1;
            waitMs = static_cast<int>(std::clamp<long long>(remaining, 0, 60'000));
        }
        // Without a pidfd the child's end is only seen by asking again.
        if (!end.ended && hooks.pidfd < 0) waitMs = waitMs < 0 ? 10 : std::min(waitMs, 10);

        const int ready = ::poll(fds.data(), count, waitMs);
        if (ready < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            // Any event counts, not just POLLIN: a closed pipe may report only a hangup, and the
            // read is what finds the end of file.
            if (streamSlot[i] >= 0 && fds[static_cast<std::size_t>(streamSlot[i])].revents != 0) drain(i, true);
        }
        if (inputSlot >= 0 && fds[static_cast<std::size_t>(inputSlot)].revents != 0) {
            while (!pending.empty()) {
                const ssize_t wrote = ::write(input, pending.data(), pending.size());
                if (wrote > 0) {
                    pending.remove_prefix(static_cast<std::size_t>(wrote));
                    continue;
                }
                if (wrote < 0 && errno == EINTR) continue;
                // The pipe is full: what is left stays in `pending` until poll reports room again.
                if (wrote < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
                if (wrote < 0 && errno == EPIPE) sigpipeGuard->noteRaised();
                pending = {};  // the child stopped reading: the rest is dropped
            }
            if (pending.empty()) finishInput();
        }
        if (wakeSlot >= 0 && fds[static_cast<std::size_t>(wakeSlot)].revents != 0) {
            std::uint64_t count64 = 0;
            // Only empties the wake counter; the loop checks its state itself.
            (void)!::read(m_wake.get(), &count64, sizeof count64);
        }
    }
    return end;
}

}  // namespace sorvi::platform
