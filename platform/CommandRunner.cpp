#include "platform/CommandRunner.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <thread>

#include "platform/ChildPump.h"
#include "platform/Pidfd.h"
#include "platform/Spawn.h"
#include "platform/UniqueFd.h"

namespace sorvi::platform {
namespace {

using Clock = std::chrono::steady_clock;

// How long a child that ignored SIGKILL (stuck in the kernel, e.g. on a dead network
// mount) is waited for before a background thread takes over its reaping.
constexpr std::chrono::milliseconds kKilledChildWait{2'000};
constexpr std::chrono::milliseconds kLeftoverWriterDrain{500};

bool containsNul(std::string_view text) { return text.find('\0') != std::string_view::npos; }


// Keeps the bytes of one stream up to the cap and drops the rest, so the child never blocks.
void keepUpTo(std::string& sink, std::size_t cap, bool& truncated, std::string_view chunk) {
    const std::size_t room = cap > sink.size() ? cap - sink.size() : 0;
    const std::size_t keep = std::min(room, chunk.size());
    sink.append(chunk.data(), keep);
    if (keep < chunk.size()) truncated = true;
}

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

namespace {

std::vector<std::string>& trustedFolderList() {
    static std::vector<std::string> folders{"/usr/bin", "/bin", "/usr/sbin", "/sbin"};
    return folders;
}

}  // namespace

const std::vector<std::string>& trustedProgramFolders() { return trustedFolderList(); }

void useTrustedProgramFoldersFirst(const std::vector<std::string>& folders) {
    std::vector<std::string> absolute;
    for (const auto& folder : folders) {
        if (!folder.empty() && folder.front() == '/' && !containsNul(folder)) absolute.push_back(folder);
    }
    auto& list = trustedFolderList();
    list.insert(list.begin(), absolute.begin(), absolute.end());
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

namespace {

// The three pipes of a child: its output, its errors and, when it is given input, its input.
struct ChildPipes {
    Pipe output;
    Pipe errors;
    std::optional<Pipe> input;
};

Result<ChildPipes> makeChildPipes(bool withInput) {
    auto output = makePipe();
    if (!output) return output.error();
    auto errors = makePipe();
    if (!errors) return errors.error();
    ChildPipes pipes{std::move(output).value(), std::move(errors).value(), std::nullopt};
    if (withInput) {
        auto input = makePipe();
        if (!input) return input.error();
        pipes.input = std::move(input).value();
    }
    return pipes;
}

// Starts `program` in a process group of its own on the pipes, then closes our copies of the
// child's ends: end of file never comes while they are open.
Result<ChildState> startChild(const std::string& program, const CommandRequest& request, ChildPipes& pipes) {
    ChildSpawn spawnRequest;
    spawnRequest.program = program;
    spawnRequest.arguments = request.arguments;
    spawnRequest.environment = request.environment ? &*request.environment : nullptr;
    spawnRequest.standardInput = pipes.input ? pipes.input->read.get() : -1;
    spawnRequest.standardOutput = pipes.output.write.get();
    spawnRequest.standardError = pipes.errors.write.get();
    spawnRequest.ownProcessGroup = true;
    auto spawned = spawnChild(spawnRequest);
    if (!spawned) return spawned.error();
    ChildState child;
    child.pid = spawned->pid;
    child.pidfd = std::move(spawned->pidfd);
    pipes.output.write.reset();
    pipes.errors.write.reset();
    if (pipes.input) pipes.input->read.reset();
    return child;
}

// Feeds the child its input and keeps its output and errors up to the request's caps until it
// ends, or until the deadline and the escalation to SIGKILL have run out.
ChildPumpEnd pumpChild(const CommandRequest& request, Clock::time_point start, ChildState& child, ChildPipes pipes,
                       CommandOutcome& outcome) {
    UniqueFd outputFd = std::move(pipes.output.read);
    UniqueFd errorFd = std::move(pipes.errors.read);
    (void)setNonBlocking(outputFd.get());
    (void)setNonBlocking(errorFd.get());
    UniqueFd stdinFd;
    if (pipes.input) {
        stdinFd = std::move(pipes.input->write);
        (void)setNonBlocking(stdinFd.get());
    }

    ChildPumpOptions options;
    options.escalation = ChildEscalation{std::chrono::milliseconds(0), request.terminateGrace};
    options.deadline = start + request.timeout;
    options.abandonAfterKill = kKilledChildWait;
    // A background process the command left running may keep the pipes open for as long as it
    // lives: once the command itself has ended, what is already in the pipes is read and the run
    // ends shortly after, instead of at the deadline.
    options.drainAfterEnd = kLeftoverWriterDrain;
    ChildPump pump(options);
    ChildPumpHooks hooks;
    hooks.output = outputFd.get();
    hooks.errors = errorFd.get();
    hooks.pidfd = child.pidfd.get();
    hooks.onOutput = [&](std::string_view chunk) {
        keepUpTo(outcome.standardOutput, request.maxOutputBytes, outcome.outputTruncated, chunk);
    };
    hooks.onErrors = [&](std::string_view chunk) {
        keepUpTo(outcome.standardError, request.maxErrorBytes, outcome.errorTruncated, chunk);
    };
    hooks.reapIfEnded = [&] {
        child.poll();
        return child.exited;
    };
    hooks.signal = [&](int signo) { child.signal(signo); };
    if (stdinFd) {
        hooks.input = stdinFd.get();
        hooks.pendingInput = *request.standardInput;
        hooks.onInputDone = [&] { stdinFd.reset(); };
    }
    return pump.run(hooks);
}

// How the child ended, from what the pump saw and the child's reaped status.
void recordEnding(const ChildPumpEnd& ended, ChildState& child, CommandOutcome& outcome) {
    if (ended.abandoned) {
        // SIGKILL is pending but the child has not died yet; a background thread reaps it so
        // that no zombie stays behind, and the caller is not held.
        std::thread([pid = child.pid, fd = std::move(child.pidfd)] {
            (void)reapChild(pid, fd.get(), true);
        }).detach();
        outcome.ending = CommandEnding::TimedOut;
        outcome.signal = ended.lastSignal;
        return;
    }
    if (child.info.si_code == CLD_EXITED) {
        outcome.ending = CommandEnding::Exited;
        outcome.exitCode = child.info.si_status;
    } else {
        outcome.ending = CommandEnding::Signalled;
        outcome.signal = child.info.si_status;
    }
    if (ended.stopped) {
        outcome.ending = CommandEnding::TimedOut;
        if (outcome.signal == 0) outcome.signal = ended.lastSignal;
    }
}

}  // namespace

Result<CommandOutcome> LinuxCommandRunner::run(const CommandRequest& request) {
    const auto start = Clock::now();
    auto program = resolveProgram(request.program, m_trustedFolders);
    if (!program) return program.error();
    auto pipes = makeChildPipes(request.standardInput.has_value());
    if (!pipes) return pipes.error();
    auto child = startChild(*program, request, *pipes);
    if (!child) return child.error();
    CommandOutcome outcome;
    const ChildPumpEnd ended = pumpChild(request, start, *child, std::move(*pipes), outcome);
    outcome.elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    recordEnding(ended, *child, outcome);
    return outcome;
}

}  // namespace sorvi::platform
