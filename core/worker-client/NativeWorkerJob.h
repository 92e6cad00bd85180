#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <sys/types.h>

#include "core/worker-client/NativeWorkerEvent.h"

namespace sorvi::workerclient {

class NativeWorkerRuntime;
struct NativeWorkerClient;

// The events of one streaming run, for one consumer. Unbounded: every delivered event is kept
// until taken. At most one terminal event is delivered; it is the last one, and the stream
// finishes right after it. Thread-safe.
class NativeWorkerEventStream {
public:
    NativeWorkerEventStream() = default;
    NativeWorkerEventStream(const NativeWorkerEventStream&) = delete;
    NativeWorkerEventStream& operator=(const NativeWorkerEventStream&) = delete;

    // Blocks until the next event; nothing once the stream has finished and is drained.
    [[nodiscard]] std::optional<NativeWorkerEvent> next();
    // Like next(), but gives up after `timeout` (nothing then, with finished() still false).
    [[nodiscard]] std::optional<NativeWorkerEvent> next(std::chrono::milliseconds timeout);
    // True once the terminal event was delivered (it may not have been taken yet).
    [[nodiscard]] bool finished() const;
    // The consumer stops listening before the end: the run is cancelled. After the terminal
    // event this does nothing.
    void abandon();

private:
    friend class NativeWorkerRuntime;
    friend struct NativeWorkerClient;
    void push(NativeWorkerEvent event, bool finish);
    void setOnAbandon(std::function<void()> callback);

    mutable std::mutex m_mutex;
    std::condition_variable m_ready;
    std::deque<NativeWorkerEvent> m_queue;
    bool m_finished = false;
    std::function<void()> m_onAbandon;
};

// One folder analysis running in the scanning worker. Shared by the caller and the consumer;
// releasing it does not stop the worker (the run keeps itself alive until the worker has
// ended and its pipes are drained and closed).
class NativeWorkerJob {
public:
    NativeWorkerJob(std::string requestID, std::shared_ptr<NativeWorkerRuntime> runtime,
                    std::shared_ptr<NativeWorkerEventStream> events);

    [[nodiscard]] const std::string& requestID() const noexcept { return m_requestID; }
    [[nodiscard]] NativeWorkerEventStream& events() noexcept { return *m_events; }
    [[nodiscard]] pid_t processIdentifier() const;
    [[nodiscard]] bool isRunning() const;

    // Starts the cancel sequence: the cancel line now, SIGTERM after the client's grace when
    // the worker still runs, SIGKILL 0.2 s later. Any thread, any number of times; returns at
    // once; does nothing after the terminal event.
    void cancel();

    // Waits until the worker has ended, been reaped, and its pipes are closed. For callers that
    // must know the run left nothing behind (and for tests).
    bool waitUntilClosed(std::chrono::milliseconds timeout);

private:
    std::string m_requestID;
    std::shared_ptr<NativeWorkerRuntime> m_runtime;
    std::shared_ptr<NativeWorkerEventStream> m_events;
};

}  // namespace sorvi::workerclient
