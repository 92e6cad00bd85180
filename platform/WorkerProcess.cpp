#include "platform/WorkerProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

namespace sorvi::platform {
namespace {

using Clock = std::chrono::steady_clock;

// glibc 2.36 declares the pidfd functions without extern "C"; the system calls are made directly.
int pidfdOpen(pid_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0U)); }
int pidfdSendSignal(int pidfd, int signo) {
    return static_cast<int>(::syscall(SYS_pidfd_send_signal, pidfd, signo, nullptr, 0U));
}

struct Pipe {
    UniqueFd read;
    UniqueFd write;
};

Result<Pipe> makePipe() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        return Error::fromErrno(errno, "pipe2");
    }
    return Pipe{UniqueFd(fds[0]), UniqueFd(fds[1])};
}

void setNonBlocking(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) {
        (void)::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    }
}

struct SpawnActions {
    posix_spawn_file_actions_t value{};
    SpawnActions() { posix_spawn_file_actions_init(&value); }
    ~SpawnActions() { posix_spawn_file_actions_destroy(&value); }
    SpawnActions(const SpawnActions&) = delete;
    SpawnActions& operator=(const SpawnActions&) = delete;
};

struct SpawnAttributes {
    posix_spawnattr_t value{};
    SpawnAttributes() { posix_spawnattr_init(&value); }
    ~SpawnAttributes() { posix_spawnattr_destroy(&value); }
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;
};

// Blocks SIGPIPE on the calling thread for its lifetime and swallows one that a write raised,
// so writing to a child that has gone away is an EPIPE error and never kills the process.
class SigpipeBlock {
public:
    SigpipeBlock() {
        sigemptyset(&m_set);
        sigaddset(&m_set, SIGPIPE);
        sigset_t pending;
        sigpending(&pending);
        m_wasPending = sigismember(&pending, SIGPIPE) == 1;
        pthread_sigmask(SIG_BLOCK, &m_set, &m_previous);
    }
    ~SigpipeBlock() {
        if (m_raised && !m_wasPending) {
            timespec zero{0, 0};
            while (sigtimedwait(&m_set, nullptr, &zero) == SIGPIPE) {
            }
        }
        pthread_sigmask(SIG_SETMASK, &m_previous, nullptr);
    }
    SigpipeBlock(const SigpipeBlock&) = delete;
    SigpipeBlock& operator=(const SigpipeBlock&) = delete;
    void noteRaised() { m_raised = true; }

private:
    sigset_t m_set{};
    sigset_t m_previous{};
    bool m_wasPending = false;
    bool m_raised = false;
};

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
    for (const std::string& entry : environment) {
        if (entry.find('\0') != std::string::npos) {
            return Error{EINVAL, "spawn", program, "environment holds a NUL byte"};
        }
    }
    auto in = makePipe();
    if (!in) return in.error();
    auto out = makePipe();
    if (!out) return out.error();
    auto err = makePipe();
    if (!err) return err.error();

    SpawnActions actions;
    posix_spawn_file_actions_adddup2(&actions.value, in->read.get(), STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions.value, out->write.get(), STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions.value, err->write.get(), STDERR_FILENO);
    // Descriptors another thread opened without O_CLOEXEC must not leak into the child either.
    posix_spawn_file_actions_addclosefrom_np(&actions.value, STDERR_FILENO + 1);

    SpawnAttributes attributes;
    sigset_t noSignals;
    sigemptyset(&noSignals);
    sigset_t allSignals;
    sigfillset(&allSignals);
    posix_spawnattr_setsigmask(&attributes.value, &noSignals);
    posix_spawnattr_setsigdefault(&attributes.value, &allSignals);
    posix_spawnattr_setflags(&attributes.value, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::vector<char*> argv{const_cast<char*>(program.c_str()), nullptr};
    std::vector<char*> envp;
    envp.reserve(environment.size() + 1);
    for (const std::string& entry : environment) {
        envp.push_back(const_cast<char*>(entry.c_str()));
    }
    envp.push_back(nullptr);

    std::unique_ptr<WorkerProcess> process(new WorkerProcess());
    const int spawnError =
        ::posix_spawn(&process->m_pid, program.c_str(), &actions.value, &attributes.value, argv.data(), envp.data());
    if (spawnError != 0) {
        process->m_pid = -1;
        return Error::fromErrno(spawnError, "posix_spawn", program);
    }
    const int pidfd = pidfdOpen(process->m_pid);
    if (pidfd >= 0) {
        process->m_pidfd.reset(pidfd);
    }
    process->m_input = std::move(in->write);
    process->m_output = std::move(out->read);
    process->m_errors = std::move(err->read);
    setNonBlocking(process->m_input.get());
    setNonBlocking(process->m_output.get());
    setNonBlocking(process->m_errors.get());
    return process;
}

WorkerProcess::~WorkerProcess() {
    if (m_pid <= 0) {
        return;
    }
    closeInput();
    std::lock_guard guard(m_stateMutex);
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
    SigpipeBlock block;
    const auto deadline = Clock::now() + timeout;
    while (!bytes.empty()) {
        const ssize_t written = ::write(m_input.get(), bytes.data(), bytes.size());
        if (written > 0) {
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
            pollfd pfd{m_input.get(), POLLOUT, 0};
            (void)::poll(&pfd, 1, static_cast<int>(left.count()));
            continue;
        }
        const int code = errno;
        if (code == EPIPE) {
            block.noteRaised();
        }
        return Error::fromErrno(code, "write", "worker standard input");
    }
    return {};
}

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
    std::lock_guard guard(m_inputMutex);
    m_input.reset();
}

bool WorkerProcess::reapLocked(bool block) {
    if (m_exit) {
        return true;
    }
    for (;;) {
        siginfo_t info{};
        const int options = WEXITED | (block ? 0 : WNOHANG);
        const int rc = m_pidfd ? ::waitid(P_PIDFD, static_cast<id_t>(m_pidfd.get()), &info, options)
                               : ::waitid(P_PID, static_cast<id_t>(m_pid), &info, options);
        if (rc == 0) {
            if (info.si_pid == 0) {
                return false;  // still running
            }
            m_exit = exitFrom(info);
            return true;
        }
        if (errno == EINTR) {
            continue;
        }
        // ECHILD: reaped elsewhere (SIGCHLD ignored); the child is gone either way.
        m_exit = WorkerExit{WorkerExit::Kind::Signalled, 0};
        return true;
    }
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
    return !reapLocked(false);
}

void WorkerProcess::reapInBackground(std::unique_ptr<WorkerProcess> process, std::chrono::milliseconds grace) {
    if (!process) {
        return;
    }
    process->closeInput();
    process->closeOutput();
    process->closeErrors();
    std::thread([owned = std::shared_ptr<WorkerProcess>(std::move(process)), grace] {
        if (!owned->waitForExit(grace)) {
            owned->signal(SIGKILL);
            (void)owned->waitForExit();
        }
    }).detach();
}

void WorkerProcess::closeProcessHandle() {
    std::lock_guard guard(m_stateMutex);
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
        if (left.count() <= 0) {
            return std::nullopt;
        }
        if (m_pidfd) {
            pollfd pfd{m_pidfd.get(), POLLIN, 0};
            (void)::poll(&pfd, 1, static_cast<int>(left.count()));
        } else {
            std::this_thread::sleep_for(std::min(left, std::chrono::milliseconds(5)));
        }
    }
}

}  // namespace sorvi::platform
