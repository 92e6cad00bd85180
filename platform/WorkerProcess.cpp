/*
 * Starts a worker program with pipes on its three standard streams, exchanges bytes with it and
 * collects its exit status. Reaping goes through reapLocked, which stores the result in m_exit
 * under m_stateMutex; signal takes the same mutex and does nothing once m_exit is set, so a reaped
 * pid is not signalled. The input pipe has its own mutex, so a slow write does not hold up signals
 * or exit checks.
 */
#include "platform/WorkerProcess.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "platform/Pidfd.h"
#include "platform/Spawn.h"

namespace sorvi::platform {
namespace {

using Clock = std::chrono::steady_clock;

// si_status holds the exit code after a normal exit and the signal number otherwise.
WorkerExit exitFrom(const siginfo_t& info) {
    if (info.si_code == CLD_EXITED) {
        return {WorkerExit::Kind::Exited, info.si_status};
    }
    return {WorkerExit::Kind::Signalled, info.si_status};
}

}  // namespace

Result<std::unique_ptr<WorkerProcess>> WorkerProcess::spawn(const std::string& program,
                                                            const std::vector<std::string>& environment) {
    if (program.empty() || program.front() != '/' || program.find('\0') != std::string::npos) {
        return Error{EINVAL, "spawn", program, "the worker program must be an absolute path"};
    }
    auto in = makePipe();
    if (!in) return in.error();
    auto out = makePipe();
    if (!out) return out.error();
    auto err = makePipe();
    if (!err) return err.error();

    ChildSpawn request;
    request.program = program;
    request.environment = &environment;
    request.standardInput = in->read.get();
    request.standardOutput = out->write.get();
    request.standardError = err->write.get();
    auto spawned = spawnChild(request);
    if (!spawned) return spawned.error();

    std::unique_ptr<WorkerProcess> process(new WorkerProcess());
    process->m_pid = spawned->pid;
    process->m_pidfd = std::move(spawned->pidfd);
    // Only the parent's ends are moved out. The child's ends stay in the local pipes and go with
    // them on return; if the parent kept a write end open, its reads would not reach end of file
    // after the worker exits.
    process->m_input = std::move(in->write);
    process->m_output = std::move(out->read);
    process->m_errors = std::move(err->read);
    (void)setNonBlocking(process->m_input.get());
    (void)setNonBlocking(process->m_output.get());
    (void)setNonBlocking(process->m_errors.get());
    return process;
}

WorkerProcess::~WorkerProcess() {
    // No child was started. The test also matters for kill, where 0 or -1 would address a whole
    // group or many processes.
    if (m_pid <= 0) {
        return;
    }
    closeInput();
    std::lock_guard guard(m_stateMutex);
    // A worker that is still running is killed at once, without a grace period, and then reaped
    // with a blocking wait so that no zombie remains. To give it time to finish, use
    // reapInBackground instead.
    if (!m_exit && !reapLocked(false)) {
        if (m_pidfd) {
            (void)pidfdSendSignal(m_pidfd.get(), SIGKILL);
        } else {
            ::kill(m_pid, SIGKILL);
        }
        (void)reapLocked(true);
    }
}

Status WorkerProcess::writeInput(std::string_view bytes, std::chrono::milliseconds timeout) {
    std::lock_guard guard(m_inputMutex);
    if (!m_input) {
        return Error::fromErrno(EBADF, "write", "worker standard input");
    }
    // Writing to a pipe without a reader raises SIGPIPE, whose default action ends this process,
    // so the guard covers the whole loop.
    SigpipeBlock block;
    // One deadline covers all the bytes, and partial writes do not extend it. It is checked only
    // when the pipe is full, so even a zero timeout writes what fits.
    const auto deadline = Clock::now() + timeout;
    while (!bytes.empty()) {
        const ssize_t written = ::write(m_input.get(), bytes.data(), bytes.size());
        if (written > 0) {
            // If a later write fails, these bytes have already gone to the worker, and the error
            // does not tell how many.
            bytes.remove_prefix(static_cast<std::size_t>(written));
            continue;
        }
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0) {
                return Error::fromErrno(ETIMEDOUT, "write", "worker standard input");
            }
            // The result of poll can be ignored: the next write shows whether there is room, and
            // the deadline is checked again if there is none.
            pollfd pfd{m_input.get(), POLLOUT, 0};
            (void)::poll(&pfd, 1, static_cast<int>(left.count()));
            continue;
        }
        // errno is saved first because later calls may change it.
        const int code = errno;
        if (code == EPIPE) {
            block.noteRaised();
        }
        return Error::fromErrno(code, "write", "worker standard input");
    }
    return {};
}

// Appends what is there now. True means the pipe is drained but still open; false means end of
// file, a read error or a closed descriptor, and out may still have gained bytes. The descriptor
// must be non-blocking, or the last read would wait.
bool WorkerProcess::readAvailable(int fd, std::string& out) {
    if (fd < 0) {
        return false;
    }
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got > 0) {
            out.append(buffer, static_cast<std::size_t>(got));
            continue;
        }
        if (got < 0 && errno == EINTR) {
            continue;
        }
        return got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
}

void WorkerProcess::closeInput() {
    // Waits for a running writeInput to finish, so the descriptor is not closed, and its number
    // perhaps reused, in the middle of a write.
    std::lock_guard guard(m_inputMutex);
    m_input.reset();
}

// The caller must hold m_stateMutex. A child can be reaped only once, so the stored m_exit answers
// later calls.
bool WorkerProcess::reapLocked(bool block) {
    if (m_exit) {
        return true;
    }
    const auto info = reapChild(m_pid, m_pidfd.get(), block);
    if (!info) {
        return false;  // still running
    }
    m_exit = exitFrom(*info);
    return true;
}

void WorkerProcess::signal(int signo) {
    std::lock_guard guard(m_stateMutex);
    if (m_exit) {
        return;
    }
    if (m_pidfd) {
        (void)pidfdSendSignal(m_pidfd.get(), signo);
    } else {
        // The pid cannot belong to anyone else while the child is unreaped, and reaping
        // happens under the same mutex.
        ::kill(m_pid, signo);
    }
}

bool WorkerProcess::isRunning() {
    std::lock_guard guard(m_stateMutex);
    // This may reap the child; the status stays in m_exit for exit and waitForExit.
    return !reapLocked(false);
}

void WorkerProcess::reapInBackground(std::unique_ptr<WorkerProcess> process, std::chrono::milliseconds grace) {
    if (!process) {
        return;
    }
    // The pipes are closed before the wait, so a worker reading its input meets end of file and
    // one blocked on a full output pipe is released.
    process->closeInput();
    process->closeOutput();
    process->closeErrors();
    // The detached thread owns the object and destroys it when done. After the grace period it
    // sends SIGKILL and waits without limit, so the child is reaped.
    std::thread([owned = std::shared_ptr<WorkerProcess>(std::move(process)), grace] {
        if (!owned->waitForExit(grace)) {
            owned->signal(SIGKILL);
            (void)owned->waitForExit();
        }
    }).detach();
}

void WorkerProcess::closeProcessHandle() {
    std::lock_guard guard(m_stateMutex);
    // Before the exit is known, signalling and waiting still need the handle, so the call then
    // does nothing.
    if (m_exit) {
        m_pidfd.reset();
    }
}

std::optional<WorkerExit> WorkerProcess::exit() {
    std::lock_guard guard(m_stateMutex);
    (void)reapLocked(false);
    return m_exit;
}

WorkerExit WorkerProcess::waitForExit() {
    for (;;) {
        // Repeats the timed wait in rounds of one second until the child has been reaped.
        if (auto status = waitForExit(std::chrono::milliseconds(1000))) {
            return *status;
        }
    }
}

std::optional<WorkerExit> WorkerProcess::waitForExit(std::chrono::milliseconds timeout) {
    // Never block inside waitid while holding the mutex: signal() must stay usable meanwhile.
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        {
            std::lock_guard guard(m_stateMutex);
            if (reapLocked(false)) {
                return m_exit;
            }
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        // The check comes after a reap attempt, so a zero timeout still tests once.
        if (left.count() <= 0) {
            return std::nullopt;
        }
        if (m_pidfd) {
            // A pidfd becomes readable when its process ends, which wakes poll early; the next
            // round then reaps the child.
            pollfd pfd{m_pidfd.get(), POLLIN, 0};
            (void)::poll(&pfd, 1, static_cast<int>(left.count()));
        } else {
            // Without a pidfd there is nothing to poll, so the child is checked about every 5 ms.
            std::this_thread::sleep_for(std::min(left, std::chrono::milliseconds(5)));
        }
    }
}

}  // namespace sorvi::platform
