/*
 * Starts child processes through posix_spawn and collects their end through waitid. Pipe ends from
 * makePipe can serve as the descriptors of a ChildSpawn; spawnChild returns a pid, with a pidfd
 * where one could be opened, and both go on to reapChild. SigpipeBlock changes the signal mask of
 * the calling thread, so one object must be created and destroyed on the same thread.
 */
#include "platform/Spawn.h"

#include <fcntl.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "platform/Pidfd.h"

extern char** environ;  // NOLINT: the process environment, inherited when none is given

namespace sorvi::platform {
namespace {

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

// The system takes C strings, so an entry "ab\0c" would reach the child as just "ab"; spawnChild
// refuses it instead.
bool hasNulByte(const std::string& text) { return text.find('\0') != std::string::npos; }

sigset_t sigpipeSet() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGPIPE);
    return set;
}

}  // namespace

// pipe2 sets O_CLOEXEC as it creates the ends, leaving no moment in which another thread's exec
// could inherit them.
Result<Pipe> makePipe() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return Error::fromErrno(errno, "pipe2");
    return Pipe{UniqueFd(fds[0]), UniqueFd(fds[1])};
}

// The current flags are read first because F_SETFL replaces the whole set. The flag belongs to the
// open file description, so duplicates of `fd` become non-blocking too.
Status setNonBlocking(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) return Error::fromErrno(errno, "fcntl");
    return {};
}

Result<SpawnedChild> spawnChild(const ChildSpawn& request) {
    for (const std::string& argument : request.arguments) {
        if (hasNulByte(argument)) return Error{EINVAL, "spawn", request.program, "argument holds a NUL byte"};
    }
    if (request.environment) {
        for (const std::string& entry : *request.environment) {
            if (hasNulByte(entry)) return Error{EINVAL, "spawn", request.program, "environment holds a NUL byte"};
        }
    }

    // The child carries these actions out in the order they are added. The closing of everything
    // above 2 must stay last, since it would otherwise close the sources of the dup2 calls.
    SpawnActions actions;
    if (request.standardInput >= 0) {
        posix_spawn_file_actions_adddup2(&actions.value, request.standardInput, STDIN_FILENO);
    } else {
        posix_spawn_file_actions_addopen(&actions.value, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    }
    posix_spawn_file_actions_adddup2(&actions.value, request.standardOutput, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions.value, request.standardError, STDERR_FILENO);
    // Descriptors another thread opened without O_CLOEXEC must not leak into the child either.
    posix_spawn_file_actions_addclosefrom_np(&actions.value, STDERR_FILENO + 1);

    SpawnAttributes attributes;
    sigset_t noSignals;
    sigemptyset(&noSignals);
    sigset_t allSignals;
    sigfillset(&allSignals);
    posix_spawnattr_setsigmask(&attributes.value, &noSignals);
    posix_spawnattr_setsigdefault(&attributes.value, &allSignals);
    // The mask and default set stored above take effect only when their flags are named here.
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    if (request.ownProcessGroup) {
        posix_spawnattr_setpgroup(&attributes.value, 0);
        flags |= POSIX_SPAWN_SETPGROUP;
    }
    posix_spawnattr_setflags(&attributes.value, flags);

    // The pointers refer to the strings in `request`, which must stay unchanged until posix_spawn
    // returns. Two arguments need four slots: the program, both arguments and the final null.
    std::vector<char*> argv;
    argv.reserve(request.arguments.size() + 2);
    argv.push_back(const_cast<char*>(request.program.c_str()));
    for (const std::string& argument : request.arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    // An environment that is given but empty yields a lone null, so the child gets no variables
    // rather than this process's own.
    if (request.environment) {
        envp.reserve(request.environment->size() + 1);
        for (const std::string& entry : *request.environment) envp.push_back(const_cast<char*>(entry.c_str()));
        envp.push_back(nullptr);
    }

    SpawnedChild child;
    const int spawnError = ::posix_spawn(&child.pid, request.program.c_str(), &actions.value, &attributes.value,
                                         argv.data(), request.environment ? envp.data() : environ);
    // posix_spawn returns its error number; errno is not the place to read it.
    if (spawnError != 0) return Error::fromErrno(spawnError, "posix_spawn", request.program);
    const int pidfd = pidfdOpen(child.pid);
    if (pidfd >= 0) child.pidfd.reset(pidfd);  // without pidfds the unreaped pid is used instead
    return child;
}

std::optional<siginfo_t> reapChild(pid_t pid, int pidfd, bool block) {
    const int options = WEXITED | (block ? 0 : WNOHANG);
    for (;;) {
        // Zeroed on each pass: with WNOHANG, waitid also returns 0 when the child still runs, and
        // only a si_pid left at 0 tells that case apart.
        siginfo_t info{};
        const int rc = pidfd >= 0 ? ::waitid(P_PIDFD, static_cast<id_t>(pidfd), &info, options)
                                  : ::waitid(P_PID, static_cast<id_t>(pid), &info, options);
        if (rc == 0) {
            if (info.si_pid == 0) return std::nullopt;  // still running
            return info;
        }
        if (errno == EINTR) continue;
        // ECHILD: reaped elsewhere (SIGCHLD ignored); the child is gone either way.
        siginfo_t gone{};
        gone.si_code = CLD_KILLED;
        gone.si_status = 0;
        return gone;
    }
}

SigpipeBlock::SigpipeBlock() {
    const sigset_t set = sigpipeSet();
    sigset_t pending;
    sigpending(&pending);
    // A SIGPIPE already pending before this object belongs to someone else, so the destructor must
    // leave it pending.
    m_wasPending = sigismember(&pending, SIGPIPE) == 1;
    pthread_sigmask(SIG_BLOCK, &set, &m_previous);
}

SigpipeBlock::~SigpipeBlock() {
    // The pending signal is taken before the old mask returns; unblocking first would deliver it.
    // The zero timeout ends the loop as soon as none is left.
    if (m_raised && !m_wasPending) {
        const sigset_t set = sigpipeSet();
        timespec zero{0, 0};
        while (sigtimedwait(&set, nullptr, &zero) == SIGPIPE) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &m_previous, nullptr);
}

}  // namespace sorvi::platform
