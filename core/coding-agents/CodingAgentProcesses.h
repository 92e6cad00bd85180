#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sorvi::platform {
class CommandRunner;
class OpenFileScanner;
}  // namespace sorvi::platform

// The outside tools of the coding-agent data (git) and the open-file check.
namespace sorvi::codingagents::CodingAgentProcesses {

enum class ExitStatus {
    MustBeZero,  // any other status gives nothing
    Ignored,     // the output counts whatever the status
};

struct CommandLimits {
    std::chrono::milliseconds timeout{60'000};
};

// Runs `executable` with `arguments` (never through a shell) and returns its whole standard
// output, invalid UTF-8 replaced by U+FFFD; "" for no output. The child gets exactly the
// environment PATH=/usr/bin:/bin, GIT_OPTIONAL_LOCKS=0, LC_ALL=C, reads /dev/null and inherits
// no descriptor of ours; its standard error is dropped. Nothing when it cannot start, when the
// status counts and is not 0, and — whatever `status` says — when it ran out of time or ended
// by a signal: a child that was killed or crashed has not answered, and callers read "nothing"
// as doubt. Blocks until the child has gone; thread-safe.
[[nodiscard]] std::optional<std::string> runCommand(platform::CommandRunner& runner, const std::string& executable,
                                                    const std::vector<std::string>& arguments, ExitStatus status,
                                                    const CommandLimits& limits = {});

// True when a process other than `ownPid` holds one of the existing `paths` open, or when that
// cannot be told (doubt means open). No path exists: false, and nothing is asked.
[[nodiscard]] bool hasOpen(const std::vector<std::string>& paths, platform::OpenFileScanner& scanner,
                           std::int64_t ownPid);

// How long the check of this process waits for its answer.
inline constexpr std::chrono::milliseconds kOpenCheckDeadline{5000};

// The same for this process, looking through /proc, answered within `deadline`: a check that
// has not answered by then (a file on a share that stopped answering) is "open", and goes on by
// itself on a thread of its own until the share answers. Checks of other files never wait for
// it, and neither does the end of the process. Thread-safe.
[[nodiscard]] bool hasOpen(const std::vector<std::string>& paths,
                           std::chrono::milliseconds deadline = kOpenCheckDeadline);

}  // namespace sorvi::codingagents::CodingAgentProcesses
