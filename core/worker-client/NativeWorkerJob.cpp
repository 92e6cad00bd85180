#include "core/worker-client/NativeWorkerJob.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <thread>
#include <vector>

#include "core/worker-client/NativeWorkerClient.h"
#include "core/worker-client/NativeWorkerWire.h"
#include "platform/Paths.h"
#include "platform/WorkerProcess.h"

namespace sorvi::workerclient {

namespace {

constexpr std::chrono::milliseconds kTokenPollInterval{20};
constexpr std::chrono::milliseconds kKillDelay{200};

std::string trimmed(std::string_view text) {
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
    while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
    return std::string(text);
}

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
          m_grace(grace),
          m_stderrHandler(std::move(stderrHandler)) {}

    platform::WorkerProcess& process() { return *m_process; }

    // Starts the reader and, with a probe, the cancellation watch.
    void start(CancellationProbe probe) {
        std::thread([self = shared_from_this()] { self->readUntilEnd(); }).detach();
        if (probe) {
            std::thread([weak = weak_from_this(), probe = std::move(probe)] { watchCancellation(weak, probe); }).detach();
        }
    }

    void cancel() {
        {
            std::lock_guard guard(m_lock);
            if (m_terminalReceived || m_cancellationSent) return;
            m_cancellationSent = true;
        }
        if (auto line = wire::encodeCancel(m_requestID)) {
            (void)m_process->writeInput(*line + "\n");
        }
        std::thread([weak = weak_from_this()] { escalate(weak); }).detach();
    }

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

    static void escalate(const std::weak_ptr<NativeWorkerRuntime>& weak) {
        auto self = weak.lock();
        if (!self) return;
        if (self->waitForEnd(self->m_grace) || !self->m_process->isRunning()) return;
        self->m_process->signal(SIGTERM);
        if (self->waitForEnd(kKillDelay) || !self->m_process->isRunning()) return;
        self->m_process->signal(SIGKILL);
    }

    static void watchCancellation(const std::weak_ptr<NativeWorkerRuntime>& weak, const CancellationProbe& probe) {
        for (;;) {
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
        bool outputOpen = true;
        bool errorsOpen = true;
        for (;;) {
            std::array<pollfd, 3> fds{};
            nfds_t count = 0;
            int outputIndex = -1;
            int errorsIndex = -1;
            if (outputOpen) {
                outputIndex = static_cast<int>(count);
                fds[count++] = pollfd{m_process->outputFd(), POLLIN, 0};
            }
            if (errorsOpen) {
                errorsIndex = static_cast<int>(count);
                fds[count++] = pollfd{m_process->errorsFd(), POLLIN, 0};
            }
            const int pidfd = m_process->pidFd();
            int pidIndex = -1;
            if (pidfd >= 0) {
                pidIndex = static_cast<int>(count);
                fds[count++] = pollfd{pidfd, POLLIN, 0};
            }
            const int timeout = pidfd >= 0 ? -1 : static_cast<int>(kTokenPollInterval.count());
            const int ready = ::poll(fds.data(), count, timeout);
            if (ready < 0 && errno != EINTR) {
                break;  // cannot wait any more; treat as the end below
            }
            if (outputIndex >= 0 && fds[outputIndex].revents != 0) {
                std::string chunk;
                outputOpen = m_process->readOutput(chunk);
                std::lock_guard io(m_ioLock);
                handleStdout(chunk);
            }
            if (errorsIndex >= 0 && fds[errorsIndex].revents != 0) {
                std::string chunk;
                errorsOpen = m_process->readErrors(chunk);
                std::lock_guard io(m_ioLock);
                handleStderr(chunk);
            }
            const bool ended = pidIndex >= 0 ? fds[pidIndex].revents != 0 : !m_process->isRunning();
            if (ended) break;
        }
        const platform::WorkerExit exit = m_process->waitForExit();
        {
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
        std::vector<std::string> lines;
        {
            std::lock_guard guard(m_lock);
            m_stdoutBuffer.append(chunk);
            splitLines(lines);
        }
        for (std::string& line : lines) {
            handleLine(line);
        }
    }

    // Cuts complete lines out of the buffer. Bytes already searched are not searched again.
    void splitLines(std::vector<std::string>& lines) {
        std::size_t lineStart = 0;
        std::size_t searchFrom = std::min(m_stdoutSearchedCount, m_stdoutBuffer.size());
        for (;;) {
            const std::size_t newline = m_stdoutBuffer.find('\n', searchFrom);
            if (newline == std::string::npos) break;
            if (newline != lineStart) {
                lines.emplace_back(m_stdoutBuffer, lineStart, newline - lineStart);
            }
            lineStart = newline + 1;
            searchFrom = lineStart;
        }
        m_stdoutBuffer.erase(0, lineStart);
        m_stdoutSearchedCount = m_stdoutBuffer.size();
    }

    void protocolFailure(std::string message) {
        cancel();
        emit(worker_events::Failed{NativeWorkerFailure::protocolError(std::move(message))});
    }

    void handleLine(std::string_view line) {
        auto envelope = wire::decodeEnvelope(line);
        if (!envelope) {
            protocolFailure("Malformed worker event: " + envelope.error().describe());
            return;
        }
        if (envelope->schemaVersion != wire::kSchemaVersion) {
            protocolFailure("Unsupported worker schema version " + envelope->schemaVersion + ".");
            return;
        }
        if (envelope->requestID != m_requestID) {
            protocolFailure("Worker response requestID did not match the active request.");
            return;
        }
        {
            std::unique_lock guard(m_lock);
            if (envelope->sequence != m_expectedSequence) {
                guard.unlock();
                protocolFailure("Worker event sequence was not contiguous.");
                return;
            }
            if (m_expectedSequence != UINT64_MAX) ++m_expectedSequence;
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
            if (m_terminalReceived) return;
            if (terminal) m_terminalReceived = true;
        }
        m_events->push(std::move(event), terminal);
    }

    void handleStderr(std::string_view chunk) {
        if (chunk.empty()) return;
        {
            std::lock_guard guard(m_lock);
            m_stderrBuffer.append(chunk);
        }
        if (m_stderrHandler && platform::isValidUtf8(chunk)) {
            m_stderrHandler(chunk);
        }
    }

    void handleTermination(int status) {
        std::string restOut;
        std::string restErr;
        (void)m_process->readOutput(restOut);
        (void)m_process->readErrors(restErr);
        handleStdout(restOut);
        handleStderr(restErr);
        std::string lastLine;
        bool terminalBefore = false;
        std::string stderrText;
        {
            std::lock_guard guard(m_lock);
            lastLine.swap(m_stdoutBuffer);
            m_stdoutSearchedCount = 0;
            terminalBefore = m_terminalReceived;
            if (platform::isValidUtf8(m_stderrBuffer)) stderrText = trimmed(m_stderrBuffer);
        }
        if (!lastLine.empty()) handleLine(lastLine);
        bool terminalAfter = false;
        {
            std::lock_guard guard(m_lock);
            terminalAfter = m_terminalReceived;
        }
        if (!terminalBefore && !terminalAfter) {
            emit(worker_events::Failed{NativeWorkerFailure::workerExited(status, stderrText)});
        }
        closeHandles();
    }

    void closeHandles() {
        m_process->closeInput();
        m_process->closeOutput();
        m_process->closeErrors();
        m_process->closeProcessHandle();
    }

    std::unique_ptr<platform::WorkerProcess> m_process;
    const std::string m_requestID;
    std::shared_ptr<NativeWorkerEventStream> m_events;
    const IndexSink m_indexSink;
    const std::chrono::milliseconds m_grace;
    const StderrHandler m_stderrHandler;

    std::mutex m_lock;
    std::mutex m_ioLock;
    std::string m_stdoutBuffer;
    std::string m_stderrBuffer;
    std::size_t m_stdoutSearchedCount = 0;
    std::uint64_t m_expectedSequence = 0;
    bool m_terminalReceived = false;
    bool m_cancellationSent = false;

    std::mutex m_endMutex;
    std::condition_variable m_endChanged;
    bool m_ended = false;   // the worker has ended and been reaped
    bool m_closed = false;  // its end has been handled and its pipes closed
};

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

bool NativeWorkerEventStream::finished() const {
    std::lock_guard guard(m_mutex);
    return m_finished;
}

void NativeWorkerEventStream::abandon() {
    std::function<void()> callback;
    {
        std::lock_guard guard(m_mutex);
        if (m_finished) return;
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
    events->setOnAbandon([weak = std::weak_ptr<NativeWorkerRuntime>(runtime)] {
        if (auto strong = weak.lock()) strong->cancel();
    });
    runtime->start(std::move(cancellation));
    return {std::make_shared<NativeWorkerJob>(std::move(requestID), runtime, events), std::nullopt, std::nullopt};
}

}  // namespace sorvi::workerclient
