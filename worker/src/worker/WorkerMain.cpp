#include "worker/src/worker/WorkerMain.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include "platform/WriteAll.h"
#include "worker/src/lib/JsonText.h"
#include "worker/src/worker/EventWriter.h"
#include "worker/src/worker/RequestExecution.h"
#include "worker/src/worker/WorkerRequest.h"

namespace sorvi::worker {

namespace {

// Lines of standard input. Bytes read past the request line stay here for the control
// reader, so a cancel line sent in the same write as the request is honoured.
class LineReader {
public:
    explicit LineReader(int fd) : m_fd(fd) {}

    // The next line without its newline; the rest of the input when it ends without one.
    // Empty optional at the end of input (or on a read error, `failed` then set).
    std::optional<std::string> readLine(bool& failed) {
        failed = false;
        while (true) {
            const std::size_t newline = m_buffer.find('\n', m_scanned);
            if (newline != std::string::npos) {
                std::string line = m_buffer.substr(0, newline);
                m_buffer.erase(0, newline + 1);
                m_scanned = 0;
                return line;
            }
            m_scanned = m_buffer.size();
            char chunk[65536];
            const ssize_t n = ::read(m_fd, chunk, sizeof chunk);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                failed = true;
                m_error = std::strerror(errno);
                return std::nullopt;
            }
            if (n == 0) {
                if (m_buffer.empty()) return std::nullopt;
                std::string line = std::move(m_buffer);
                m_buffer.clear();
                m_scanned = 0;
                return line;
            }
            m_buffer.append(chunk, static_cast<std::size_t>(n));
        }
    }

    [[nodiscard]] const std::string& error() const { return m_error; }

    // The whole lines already read past the last one returned, in order, left in place.
    [[nodiscard]] std::vector<std::string_view> bufferedLines() const {
        std::vector<std::string_view> lines;
        const std::string_view rest(m_buffer);
        std::size_t start = 0;
        for (std::size_t newline = rest.find('\n'); newline != std::string_view::npos; newline = rest.find('\n', start)) {
            lines.push_back(rest.substr(start, newline - start));
            start = newline + 1;
        }
        return lines;
    }

private:
    int m_fd;
    std::string m_buffer;
    std::size_t m_scanned = 0;
    std::string m_error;
};

int failWith(int errFd, std::string_view message) {
    // The last resort before exiting with a failure status, which the client reads either way.
    (void)platform::writeAll(errFd, "sorvi-scanner-worker: " + std::string(message) + "\n", "standard error");
    return 1;
}

// readWorkerControl: a matching cancel line sets `cancelRequested` and ends the reader; the
// end of input, a read error or a line that is not UTF-8 sets `disconnected` and then
// `cancelRequested`. Lines that do not parse or do not match are ignored.
void readWorkerControl(const std::shared_ptr<LineReader>& reader, const std::string& requestID,
                       const std::shared_ptr<WorkerFlags>& flags) {
    while (true) {
        bool failed = false;
        const std::optional<std::string> line = reader->readLine(failed);
        if (!line || !isValidUtf8(*line)) {
            flags->disconnected.store(true);
            flags->cancelRequested.store(true);
            return;
        }
        if (isMatchingCancelLine(*line, requestID)) {
            flags->cancelRequested.store(true);
            return;
        }
    }
}

// Deep trees keep one directory handle open per pending level and thread.
void raiseOpenFileLimit() {
    struct rlimit limit;
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        (void)::setrlimit(RLIMIT_NOFILE, &limit);
    }
}

}  // namespace

int runWorker(const std::vector<std::string_view>& /*arguments*/, int inFd, int outFd, int errFd) {
    std::signal(SIGPIPE, SIG_IGN);
    auto reader = std::make_shared<LineReader>(inFd);
    bool failed = false;
    std::string line = reader->readLine(failed).value_or(std::string());
    if (failed) return failWith(errFd, "could not read worker request: " + reader->error());
    if (!isValidUtf8(line)) return failWith(errFd, "could not read worker request: stream did not contain valid UTF-8");

    auto flags = std::make_shared<WorkerFlags>();
    RequestIntake intake = readWorkerRequest(line);
    if (!intake.request) {
        EventWriter writer(outFd, replyRequestID(line), *flags);
        // The reply could not be delivered: the write error's own text is the message.
        if (!writer.writeEvent(failedEvent(intake.errorMessage))) return failWith(errFd, std::strerror(writer.writeError()));
        return 0;
    }
    const WorkerRequest& request = *intake.request;
    raiseOpenFileLimit();
    // A cancel line that arrived with the request is honoured before any work starts, however
    // late the control reader gets to run on a busy machine. The reader reads it again.
    for (const std::string_view buffered : reader->bufferedLines()) {
        if (!isValidUtf8(buffered)) break;
        if (isMatchingCancelLine(buffered, request.requestID)) {
            flags->cancelRequested.store(true);
            break;
        }
    }
    // Detached on purpose: it may block on standard input until the process ends. Named so
    // that a look at the process's threads tells whether it is still listening.
    std::thread control(readWorkerControl, reader, request.requestID, flags);
    (void)::pthread_setname_np(control.native_handle(), kControlThreadName);
    control.detach();

    EventWriter writer(outFd, request.requestID, *flags);
    ExecutionOptions options;
    if (const char* home = std::getenv("HOME")) options.home = std::string(home);
    const std::optional<std::string> error = runRequest(request, writer, *flags, options);
    if (error) return failWith(errFd, *error);
    return 0;
}

}  // namespace sorvi::worker
