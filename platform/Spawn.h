#pragma once

#include <signal.h>
#include <sys/types.h>

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/Result.h"
#include "platform/UniqueFd.h"

namespace sorvi::platform {

// The pieces CommandRunner (run to completion) and WorkerProcess (long-lived worker) share
// to start and watch a child process.

struct Pipe {
    UniqueFd read;
    UniqueFd write;
};

// A pipe whose both ends are O_CLOEXEC.
[[nodiscard]] Result<Pipe> makePipe();

[[nodiscard]] Status setNonBlocking(int fd);

struct ChildSpawn {
    std::string program;  // absolute path, already resolved
    std::span<const std::string> arguments{};  // after argv[0], which is the program itself
    // The child's complete environment ("NAME=value"); absent: this process's environment.
    const std::vector<std::string>* environment = nullptr;
    int standardInput = -1;  // -1: /dev/null
    int standardOutput = -1;
    int standardError = -1;
    bool ownProcessGroup = false;  // the child leads a new process group (its pid)
};

struct SpawnedChild {
    pid_t pid = -1;
    UniqueFd pidfd;  // empty when the kernel has no pidfds
};

// posix_spawn with exactly the three given descriptors as 0-2 (every other descriptor closed
// in the child, also one another thread opened without O_CLOEXEC), default dispositions for
// every signal and an empty signal mask. An argument or environment entry holding a NUL byte
// is refused with EINVAL before anything starts.
[[nodiscard]] Result<SpawnedChild> spawnChild(const ChildSpawn& request);

// Reaps the child when it has ended: through the pidfd when there is one, else by pid. Without
// `block`, nothing while it still runs. A child another party reaped (SIGCHLD ignored) counts
// as ended, with CLD_KILLED and status 0.
[[nodiscard]] std::optional<siginfo_t> reapChild(pid_t pid, int pidfd, bool block);

// Keeps SIGPIPE blocked on this thread while it writes to a child's standard input, and
// swallows a SIGPIPE that the writes raised, so a child that stops reading can never kill
// this process: its writes fail with EPIPE instead.
class SigpipeBlock {
public:
    SigpipeBlock();
    ~SigpipeBlock();
    SigpipeBlock(const SigpipeBlock&) = delete;
    SigpipeBlock& operator=(const SigpipeBlock&) = delete;
    void noteRaised() { m_raised = true; }

private:
    sigset_t m_previous{};
    bool m_wasPending = false;
    bool m_raised = false;
};

}  // namespace sorvi::platform
