/*
 * Runs one analysis in a child process and turns its output lines into a queue of events.
 * startAnalysis() encodes the request, spawns the worker, writes the request line and then starts
 * a runtime whose reader thread pumps both pipes. Each output line is decoded, checked for order
 * and mapped, then goes to the index sink or the event stream; the first terminal event closes the
 * stream. Cancelling, whether by the job, the probe, an abandoned stream or a protocol error, ends
 * up in the runtime's cancel(), and the reader closes the worker's pipes last.
 */
#include "core/worker-client/NativeWorkerJob.h"

#include <signal.h>
#include <unistd.h>

#include <thread>
#include <vector>

#include "core/worker-client/NativeWorkerClient.h"
#include "core/worker-client/NativeWorkerWire.h"
#include "platform/ChildPump.h"
#include "platform/Paths.h"
#include "platform/TextFields.h"
#include "platform/WorkerProcess.h"

namespace sorvi::workerclient {

namespace {

constexpr std::chrono::milliseconds kTokenPollInterval{20};
constexpr std::chrono::milliseconds kKillDelay{200};

}  // namespace

// The state of one run. The reader thread holds it strongly until the worker has ended and its
// pipes are closed; the cancellation watch and the escalation hold it for as long as they wait.
//
// Two locks: m_ioLock (outer) serialises the handling of output chunks, error chunks and the
// worker's end; m_lock (inner) guards the buffers and flags and is held only briefly — never
// while decoding, calling the index sink or the standard-error handler, delivering an event or
// writing to the worker.
class NativeWorkerRuntime : public std::enable_shared_from_this<NativeWorkerRuntime> {
public:
    NativeWorkerRuntime(std::unique_ptr<platform::WorkerProcess> process, std::string requestID,
                        std::shared_ptr<NativeWorkerEventStream> events, IndexSink indexSink,
                        std::chrono::milliseconds grace, StderrHandler stderrHandler)
        : m_process(std::move(process)),
          m_requestID(std::move(requestID)),
          m_events(std::move(events)),
          m_indexSink(std::move(indexSink)),
          m_stderrHandler(std::move(stderrHandler)),
          m_order(m_requestID),
          m_pump(pumpOptions(grace)) {}

    platform::WorkerProcess& process() { return *m_process; }

    // After the cancel line, SIGTERM once the grace has passed, SIGKILL 0.2 s later; the
    // output is read up to the worker's end.
    static platform::ChildPumpOptions pumpOptions(std::chrono::milliseconds grace) {
        platform::ChildPumpOptions options;
        // Both times share one starting point: the default grace of 750 ms gives SIGTERM at 750 ms
        // and SIGKILL at 950 ms.
        options.escalation = platform::ChildEscalation{grace, grace + kKillDelay};
        options.drainAfterEnd = std::chrono::milliseconds(0);
        return options;
    }

    // Starts the reader and, with a probe, the cancellation watch.
    void start(CancellationProbe probe) {
        // The thread owns a strong reference, so the raw `this` in the pump hooks stays valid
        // until readUntilEnd() returns. shared_from_this() needs an owning shared_ptr, so this
        // cannot move into the constructor.
        std::thread([self = shared_from_this()] { self->readUntilEnd(); }).detach();
        if (probe) {
            std::thread([weak = weak_from_this(), probe = std::move(probe)] { watchCancellation(weak, probe); }).detach();
        }
    }

    // Takes effect at most once per run, from any thread, and does nothing after a terminal event.
    // It queues no event itself, so the stream stays open until the reader thread emits a terminal
    // one.
    void cancel() {
        {
            std::lock_guard guard(m_lock);
            if (m_terminalReceived || m_cancellationSent) return;
            m_cancellationSent = true;
        }
        if (auto line = wire::encodeCancel(m_requestID)) {
            // A worker that cannot take the line is ended by the pump's stop and its grace signal.
            (void)m_process->writeInput(*line + "\n");
        }
        m_pump.requestStop();
    }

    // Waits for m_closed rather than m_ended, so on true the last event has already been queued.
    // False means the timeout passed first.
    bool waitUntilClosed(std::chrono::milliseconds timeout) {
        std::unique_lock guard(m_endMutex);
        return m_endChanged.wait_for(guard, timeout, [&] { return m_closed; });
    }

private:
    // Waits until the worker ended or `duration` passed; true when it ended.
    bool waitForEnd(std::chrono::milliseconds duration) {
        std::unique_lock guard(m_endMutex);
        return m_endChanged.wait_for(guard, duration, [&] { return m_ended; });
    }

    static void watchCancellation(const std::weak_ptr<NativeWorkerRuntime>& weak, const CancellationProbe& probe) {
        for (;;) {
            // The reference is renewed each round, so the watch keeps the runtime alive for about
            // one 20 ms interval at a time; waiting on m_endChanged lets it leave early when the
            // worker ends.
            auto self = weak.lock();
            if (!self || !self->m_process->isRunning()) return;
            if (probe()) {
                self->cancel();
                return;
            }
            if (self->waitForEnd(kTokenPollInterval)) return;
        }
    }

    void readUntilEnd() {
        platform::ChildPumpHooks hooks;
        hooks.output = m_process->outputFd();
        hooks.errors = m_process->errorsFd();
        hooks.pidfd = m_process->pidFd();
        hooks.onOutput = [this](std::string_view chunk) {
            std::lock_guard io(m_ioLock);
            handleStdout(chunk);
        };
        hooks.onErrors = [this](std::string_view chunk) {
            std::lock_guard io(m_ioLock);
            handleStderr(chunk);
        };
        hooks.reapIfEnded = [this] { return !m_process->isRunning(); };
        hooks.signal = [this](int signo) { m_process->signal(signo); };
        (void)m_pump.run(hooks);
        const platform::WorkerExit exit = m_process->waitForExit();
        {
            // The flag changes under m_endMutex so that a waiter between its check and its sleep
            // cannot miss the notification. It is announced before the last output is handled, so
            // the cancellation watch can stop without waiting for the index sink.
            std::lock_guard guard(m_endMutex);
            m_ended = true;
        }
        m_endChanged.notify_all();
        {
            std::lock_guard io(m_ioLock);
            handleTermination(exit.code);
        }
        {
            std::lock_guard guard(m_endMutex);
            m_closed = true;
        }
        m_endChanged.notify_all();
    }

    void handleStdout(std::string_view chunk) {
        if (chunk.empty()) return;
        // A chunk may hold several lines or only part of one. Complete lines are collected under
        // m_lock and handled after its release, because handleLine() takes the same non-recursive
        // mutex.
        std::vector<std::string> lines;
        {
            std::lock_guard guard(m_lock);
            m_stdoutLines.append(chunk, lines);
        }
        for (std::string& line : lines) {
            handleLine(line);
        }
    }

    void protocolFailure(std::string message) {
        // cancel() must come first: emit() marks the run as ended, after which cancel() returns
        // without stopping the worker.
        cancel();
        emit(worker_events::Failed{NativeWorkerFailure::protocolError(std::move(message))});
    }

    void handleLine(std::string_view line) {
        auto envelope = wire::decodeEnvelope(line);
        if (!envelope) {
            protocolFailure("Malformed worker event: " + envelope.error().describe());
            return;
        }
        // The verdict is kept in a local and acted on after m_lock is released, since
        // protocolFailure() locks it again in cancel() and emit().
        std::optional<std::string> outOfOrder;
        {
            std::lock_guard guard(m_lock);
            outOfOrder = m_order.accept(
                wire::EnvelopeHead{std::move(envelope->schemaVersion), std::move(envelope->requestID), envelope->sequence});
        }
        if (outOfOrder) {
            protocolFailure(std::move(*outOfOrder));
            return;
        }
        auto mapped = wire::mapEvent(std::move(envelope->event), static_cast<bool>(m_indexSink));
        if (auto* rows = std::get_if<wire::IndexRows>(&mapped)) {
            m_indexSink(std::move(rows->records));
        } else if (auto* violation = std::get_if<wire::ProtocolViolation>(&mapped)) {
            protocolFailure(std::move(violation->message));
        } else {
            emit(std::move(std::get<NativeWorkerEvent>(mapped)));
        }
    }

    void emit(NativeWorkerEvent event) {
        const bool terminal = isTerminal(event);
        {
            std::lock_guard guard(m_lock);
            // Events after the terminal one are dropped, so a consumer sees a single end even if a
            // protocol error is followed by the worker's own failed event.
            if (m_terminalReceived) return;
            if (terminal) m_terminalReceived = true;
        }
        m_events->push(std::move(event), terminal);
    }

    void handleStderr(std::string_view chunk) {
        if (chunk.empty()) return;
        {
            std::lock_guard guard(m_lock);
            // The chunk is kept even if it is cut inside a multi-byte character; the handler skips
            // such a chunk, while handleTermination() checks the joined text.
            m_stderrBuffer.append(chunk);
        }
        if (m_stderrHandler && platform::isValidUtf8(chunk)) {
            m_stderrHandler(chunk);
        }
    }

    void handleTermination(int status) {
        std::string lastLine;
        bool terminalBefore = false;
        std::string stderrText;
        {
            std::lock_guard guard(m_lock);
            // Takes a final line that had no newline, which would otherwise be lost; it may hold
            // the terminal event.
            lastLine = m_stdoutLines.takeRest();
            terminalBefore = m_terminalReceived;
            if (platform::isValidUtf8(m_stderrBuffer)) stderrText = std::string(platform::trimmedAscii(m_stderrBuffer));
        }
        if (!lastLine.empty()) handleLine(lastLine);
        bool terminalAfter = false;
        {
            std::lock_guard guard(m_lock);
            terminalAfter = m_terminalReceived;
        }
        // Without a terminal event the run counts as failed whatever the status, so an exit with
        // status 0 still gives "Native scanner worker exited with status 0."
        if (!terminalBefore && !terminalAfter) {
            emit(worker_events::Failed{NativeWorkerFailure::workerExited(status, stderrText)});
        }
        // Comes after the last line, because a malformed one can still make cancel() write to the
        // worker's input.
        closeHandles();
    }

    void closeHandles() {
        m_process->closeInput();
        m_process->closeOutput();
        m_process->closeErrors();
        m_process->closeProcessHandle();
    }

    std::unique_ptr<platform::WorkerProcess> m_process;
    // Must stay declared before m_order, whose initialiser reads this member because the
    // constructor's parameter has already been moved from.
    const std::string m_requestID;
    std::shared_ptr<NativeWorkerEventStream> m_events;
    const IndexSink m_indexSink;
    const StderrHandler m_stderrHandler;

    std::mutex m_lock;
    std::mutex m_ioLock;
    wire::LineBuffer m_stdoutLines;
    std::string m_stderrBuffer;
    wire::EnvelopeOrder m_order;
    bool m_terminalReceived = false;
    bool m_cancellationSent = false;

    std::mutex m_endMutex;
    std::condition_variable m_endChanged;
    bool m_ended = false;   // the worker has ended and been reaped
    bool m_closed = false;  // its end has been handled and its pipes closed

    // Declared last: a stop request may come from any thread while the reader pumps.
    platform::ChildPump m_pump;
};

// Blocks until an event is queued or the stream has finished. Queued events are delivered before
// the end shows, so nothing means finished and drained.
std::optional<NativeWorkerEvent> NativeWorkerEventStream::next() {
    std::unique_lock guard(m_mutex);
    m_ready.wait(guard, [&] { return !m_queue.empty() || m_finished; });
    if (m_queue.empty()) return std::nullopt;
    NativeWorkerEvent event = std::move(m_queue.front());
    m_queue.pop_front();
    return event;
}

std::optional<NativeWorkerEvent> NativeWorkerEventStream::next(std::chrono::milliseconds timeout) {
    std::unique_lock guard(m_mutex);
    if (!m_ready.wait_for(guard, timeout, [&] { return !m_queue.empty() || m_finished; }) || m_queue.empty()) {
        return std::nullopt;
    }
    NativeWorkerEvent event = std::move(m_queue.front());
    m_queue.pop_front();
    return event;
}

// May be true while events are still queued, so a consumer should go on calling next() until it
// gives nothing.
bool NativeWorkerEventStream::finished() const {
    std::lock_guard guard(m_mutex);
    return m_finished;
}

void NativeWorkerEventStream::abandon() {
    std::function<void()> callback;
    {
        std::lock_guard guard(m_mutex);
        if (m_finished) return;
        // The callback is copied and run after the lock is released, because it reaches cancel(),
        // which writes to the worker; holding m_mutex meanwhile would block push() and next().
        callback = m_onAbandon;
    }
    if (callback) callback();
}

void NativeWorkerEventStream::push(NativeWorkerEvent event, bool finish) {
    {
        std::lock_guard guard(m_mutex);
        if (m_finished) return;
        m_queue.push_back(std::move(event));
        if (finish) {
            m_finished = true;
            m_onAbandon = nullptr;
        }
    }
    m_ready.notify_all();
}

void NativeWorkerEventStream::setOnAbandon(std::function<void()> callback) {
    std::lock_guard guard(m_mutex);
    m_onAbandon = std::move(callback);
}

NativeWorkerJob::NativeWorkerJob(std::string requestID, std::shared_ptr<NativeWorkerRuntime> runtime,
                                 std::shared_ptr<NativeWorkerEventStream> events)
    : m_requestID(std::move(requestID)), m_runtime(std::move(runtime)), m_events(std::move(events)) {}

pid_t NativeWorkerJob::processIdentifier() const { return m_runtime->process().pid(); }

bool NativeWorkerJob::isRunning() const { return m_runtime->process().isRunning(); }

void NativeWorkerJob::cancel() { m_runtime->cancel(); }

bool NativeWorkerJob::waitUntilClosed(std::chrono::milliseconds timeout) { return m_runtime->waitUntilClosed(timeout); }

NativeWorkerStart NativeWorkerClient::startAnalysis(std::string_view path, std::string requestID,
                                                    CancellationProbe cancellation, std::optional<std::string> indexPath,
                                                    IndexSink indexSink) const {
    const std::string standardized = standardizedIndexPath(path);
    // Encoding comes before spawning, so a request that cannot be encoded leaves no process
    // behind. The path is sent as given when standardizing yields an empty text.
    auto request = wire::encodeAnalysisRequest(requestID, standardized.empty() ? path : standardized, indexPath);
    if (!request) {
        return {nullptr, std::nullopt, request.error()};
    }
    auto spawned = platform::WorkerProcess::spawn(executablePath, environmentEntries(environment));
    if (!spawned) {
        return {nullptr, NativeWorkerFailure::launchFailed(spawned.error().describe()), std::nullopt};
    }
    std::unique_ptr<platform::WorkerProcess> process = std::move(spawned).value();
    if (auto written = process->writeInput(*request + "\n"); !written) {
        // Closing its input makes the worker end by itself; a reaper waits for it so that no
        // zombie is left, and kills it if it does not go.
        platform::WorkerProcess::reapInBackground(std::move(process), std::chrono::milliseconds(2000));
        return {nullptr, NativeWorkerFailure::launchFailed(written.error().describe()), std::nullopt};
    }
    auto events = std::make_shared<NativeWorkerEventStream>();
    auto runtime = std::make_shared<NativeWorkerRuntime>(std::move(process), requestID, events, std::move(indexSink),
                                                         cancellationGrace, stderrHandler);
    // The reference is weak because the runtime already owns the stream, and a strong one would
    // form a cycle. The callback is installed before start(), since the reader may finish the
    // stream at once and push() then clears it.
    events->setOnAbandon([weak = std::weak_ptr<NativeWorkerRuntime>(runtime)] {
        if (auto strong = weak.lock()) strong->cancel();
    });
    runtime->start(std::move(cancellation));
    return {std::make_shared<NativeWorkerJob>(std::move(requestID), runtime, events), std::nullopt, std::nullopt};
}

}  // namespace sorvi::workerclient
