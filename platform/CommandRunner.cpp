#include "platform/CommandRunner.h"

#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <thread>

#include "platform/Pidfd.h"
#include "platform/Spawn.h"
#include "platform/UniqueFd.h"

namespace sorvi::platform {
namespace {

using Clock = std::chrono::steady_clock;

// How long a child that ignored SIGKILL (stuck in the kernel, e.g. on a dead network
// mount) is waited for before a background thread takes over its reaping.
constexpr std::chrono::milliseconds kKilledChildWait{2'000};

bool containsNul(std::string_view text) { return text.find('\0') != std::string_view::npos; }


// One output stream being drained: bytes up to the cap are kept, the rest read and dropped.
struct Drain {
    UniqueFd fd;
    std::string* sink = nullptr;
    std::size_t cap = 0;
    bool* truncated = nullptr;

    // Reads what is available, at most 1 MiB per call so that a child that writes without end
    // cannot keep the caller from its deadline checks; closes the descriptor at end of file or
    // on a hard error.
    void readAvailable() {
        std::array<char, 65536> buffer;
        for (int round = 0; round < 16; ++round) {
            ssize_t got = ::read(fd.get(), buffer.data(), buffer.size());
            if (got > 0) {
                std::size_t room = cap > sink->size() ? cap - sink->size() : 0;
                std::size_t keep = std::min(room, static_cast<std::size_t>(got));
                sink->append(buffer.data(), keep);
                if (keep < static_cast<std::size_t>(got)) *truncated = true;
                continue;
            }
            if (got < 0 && errno == EINTR) continue;
            if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
            fd.reset();  // end of file or an error that will not go away
            return;
        }
    }
};

struct ChildState {
    pid_t pid = -1;
    UniqueFd pidfd;
    bool exited = false;
    siginfo_t info{};

    // Sends a signal to the child and to its process group. The group id is the child's pid,
    // which cannot be handed to another process while the child is unreaped.
    void signal(int signo) {
        if (exited) return;
        if (pidfd) {
            (void)pidfdSendSignal(pidfd.get(), signo);
        } else {
            ::kill(pid, signo);
        }
        ::killpg(pid, signo);
    }

    // Reaps the child if it has ended; never blocks.
    void poll() {
        if (exited) return;
        if (auto ended = reapChild(pid, pidfd.get(), false)) {
            info = *ended;
            exited = true;
        }
    }
};

}  // namespace

bool isExecutableFile(const std::string& path) {
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0) return false;
    return S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

const std::vector<std::string>& trustedProgramFolders() {
    static const std::vector<std::string> folders{"/usr/bin", "/bin", "/usr/sbin", "/sbin"};
    return folders;
}

Result<std::string> resolveProgram(std::string_view program, const std::vector<std::string>& folders) {
    if (program.empty() || containsNul(program)) {
        return Error{EINVAL, "resolve program", std::string(program), "not a program name"};
    }
    if (program.front() == '/') return std::string(program);
    if (program.find('/') != std::string_view::npos) {
        return Error{EINVAL, "resolve program", std::string(program),
                     "a relative program path is never run"};
    }
    for (const std::string& folder : folders) {
        if (folder.empty() || folder.front() != '/') continue;
        std::string candidate = folder + "/" + std::string(program);
        if (isExecutableFile(candidate)) return candidate;
    }
    return Error{ENOENT, "resolve program", std::string(program), "not found in the trusted folders"};
}

LinuxCommandRunner::LinuxCommandRunner() : m_trustedFolders(trustedProgramFolders()) {}

LinuxCommandRunner::LinuxCommandRunner(std::vector<std::string> trustedFolders)
    : m_trustedFolders(std::move(trustedFolders)) {}

Result<CommandOutcome> LinuxCommandRunner::run(const CommandRequest& request) {
    const auto start = Clock::now();
    auto program = resolveProgram(request.program, m_trustedFolders);
    if (!program) return program.error();
    auto outPipe = makePipe();
    if (!outPipe) return outPipe.error();
    auto errPipe = makePipe();
    if (!errPipe) return errPipe.error();
    std::optional<Pipe> inPipe;
    if (request.standardInput) {
        auto made = makePipe();
        if (!made) return made.error();
        inPipe = std::move(made).value();
    }

    ChildSpawn spawnRequest;
    spawnRequest.program = *program;
    spawnRequest.arguments = request.arguments;
    spawnRequest.environment = request.environment ? &*request.environment : nullptr;
    spawnRequest.standardInput = inPipe ? inPipe->read.get() : -1;
    spawnRequest.standardOutput = outPipe->write.get();
    spawnRequest.standardError = errPipe->write.get();
    spawnRequest.ownProcessGroup = true;
    auto spawned = spawnChild(spawnRequest);
    if (!spawned) return spawned.error();
    ChildState child;
    child.pid = spawned->pid;
    child.pidfd = std::move(spawned->pidfd);

    // Our copies of the child's ends must go, or end of file never comes.
    outPipe->write.reset();
    errPipe->write.reset();
    if (inPipe) inPipe->read.reset();

    CommandOutcome outcome;
    Drain drains[2] = {
        Drain{std::move(outPipe->read), &outcome.standardOutput, request.maxOutputBytes, &outcome.outputTruncated},
        Drain{std::move(errPipe->read), &outcome.standardError, request.maxErrorBytes, &outcome.errorTruncated},
    };
    for (Drain& drain : drains) (void)setNonBlocking(drain.fd.get());

    SigpipeBlock sigpipeGuard;
    UniqueFd stdinFd;
    std::string_view pendingInput;
    if (inPipe) {
        stdinFd = std::move(inPipe->write);
        (void)setNonBlocking(stdinFd.get());
        pendingInput = *request.standardInput;
        if (pendingInput.empty()) stdinFd.reset();
    }

    const auto deadline = start + request.timeout;
    enum class Phase { Running, Terminating, Killed } phase = Phase::Running;
    Clock::time_point phaseSince = start;
    int lastSignal = 0;
    bool abandoned = false;

    for (;;) {
        child.poll();
        const bool outputOpen = drains[0].fd || drains[1].fd;
        if (child.exited && !outputOpen) break;

        const auto now = Clock::now();
        if (!child.exited) {
            if (phase == Phase::Running && now >= deadline) {
                child.signal(SIGTERM);
                lastSignal = SIGTERM;
                phase = Phase::Terminating;
                phaseSince = now;
            } else if (phase == Phase::Terminating && now >= phaseSince + request.terminateGrace) {
                child.signal(SIGKILL);
                lastSignal = SIGKILL;
                phase = Phase::Killed;
                phaseSince = now;
            } else if (phase == Phase::Killed && now >= phaseSince + kKilledChildWait) {
                abandoned = true;
                break;
            }
        } else if (now >= deadline + (phase == Phase::Running ? std::chrono::milliseconds(0) : request.terminateGrace)) {
            // The child is gone but something it left behind still holds the pipes open.
            break;
        }

        Clock::time_point wakeAt = deadline;
        if (phase == Phase::Terminating) wakeAt = phaseSince + request.terminateGrace;
        if (phase == Phase::Killed) wakeAt = phaseSince + kKilledChildWait;
        if (child.exited && phase != Phase::Running) wakeAt = deadline + request.terminateGrace;

        std::array<pollfd, 4> fds{};
        std::size_t count = 0;
        int drainSlot[2] = {-1, -1};
        for (int i = 0; i < 2; ++i) {
            if (drains[i].fd) {
                drainSlot[i] = static_cast<int>(count);
                fds[count++] = pollfd{drains[i].fd.get(), POLLIN, 0};
            }
        }
        int stdinSlot = -1;
        if (stdinFd) {
            stdinSlot = static_cast<int>(count);
            fds[count++] = pollfd{stdinFd.get(), POLLOUT, 0};
        }
        int waitMs;
        if (!child.exited && child.pidfd) {
            fds[count++] = pollfd{child.pidfd.get(), POLLIN, 0};
        }
        auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(wakeAt - now).count() + 1;
        waitMs = static_cast<int>(std::clamp<long long>(remaining, 0, 60'000));
        // Without a pidfd the child's end is only seen by polling waitid.
        if (!child.exited && !child.pidfd) waitMs = std::min(waitMs, 10);

        int ready = ::poll(fds.data(), count, waitMs);
        if (ready < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            if (drainSlot[i] >= 0 && fds[static_cast<std::size_t>(drainSlot[i])].revents != 0) drains[i].readAvailable();
        }
        if (stdinSlot >= 0 && fds[static_cast<std::size_t>(stdinSlot)].revents != 0) {
            while (!pendingInput.empty()) {
                ssize_t wrote = ::write(stdinFd.get(), pendingInput.data(), pendingInput.size());
                if (wrote > 0) {
                    pendingInput.remove_prefix(static_cast<std::size_t>(wrote));
                    continue;
                }
                if (wrote < 0 && errno == EINTR) continue;
                if (wrote < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
                if (wrote < 0 && errno == EPIPE) sigpipeGuard.noteRaised();
                pendingInput = {};  // the child stopped reading: the rest is dropped
            }
            if (pendingInput.empty()) stdinFd.reset();
        }
    }

    outcome.elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    if (abandoned) {
        // SIGKILL is pending but the child has not died yet; a background thread reaps it so
        // that no zombie stays behind, and the caller is not held.
        std::thread([pid = child.pid, fd = std::move(child.pidfd)] {
            (void)reapChild(pid, fd.get(), true);
        }).detach();
        outcome.ending = CommandEnding::TimedOut;
        outcome.signal = lastSignal;
        return outcome;
    }

    if (child.info.si_code == CLD_EXITED) {
        outcome.ending = CommandEnding::Exited;
        outcome.exitCode = child.info.si_status;
    } else {
        outcome.ending = CommandEnding::Signalled;
        outcome.signal = child.info.si_status;
    }
    if (phase != Phase::Running) {
        outcome.ending = CommandEnding::TimedOut;
        if (outcome.signal == 0) outcome.signal = lastSignal;
    }
    return outcome;
}

}  // namespace sorvi::platform
