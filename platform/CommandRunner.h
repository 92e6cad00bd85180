#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Result.h"

namespace sorvi::platform {

// One child process to run to completion. The program is started directly from an
// argument vector (never through a shell), so no argument is ever interpreted.
struct CommandRequest {
    // An absolute path, or a bare name that is looked up only in the runner's trusted
    // folders (never $PATH, never the working folder). A relative path with a slash is refused.
    std::string program;
    std::vector<std::string> arguments;
    // Bytes written to the child's standard input, which is then closed. Absent: the
    // child reads /dev/null.
    std::optional<std::string> standardInput;
    // Complete environment of the child ("NAME=value"). Absent: the caller's environment.
    std::optional<std::vector<std::string>> environment;
    // The whole run, start to reaping. When it passes, the child gets SIGTERM, then SIGKILL
    // after `terminateGrace`.
    std::chrono::milliseconds timeout{10'000};
    std::chrono::milliseconds terminateGrace{500};
    // Bytes kept per stream; anything beyond is read and dropped so the child never blocks.
    std::size_t maxOutputBytes = 16u * 1024u * 1024u;
    std::size_t maxErrorBytes = 64u * 1024u;
};

enum class CommandEnding {
    Exited,      // the child called exit; `exitCode` holds its status
    Signalled,   // a signal ended the child; `signal` holds it
    TimedOut,    // the deadline passed and the runner ended the child; `signal` is the last one sent
};

struct CommandOutcome {
    CommandEnding ending = CommandEnding::Exited;
    int exitCode = -1;
    int signal = 0;
    std::string standardOutput;
    std::string standardError;
    bool outputTruncated = false;
    bool errorTruncated = false;
    std::chrono::milliseconds elapsed{0};

    // True when the child exited on its own with status 0.
    [[nodiscard]] bool succeeded() const noexcept {
        return ending == CommandEnding::Exited && exitCode == 0;
    }
};

// Starts child processes. Implementations are safe to call from several threads at once;
// each call blocks its thread until the child is gone (or handed to a reaper after a
// timeout). A failure to start (program not found, not executable, refused) is an Error;
// anything the child does once started is reported in the CommandOutcome.
class CommandRunner {
public:
    virtual ~CommandRunner() = default;
    [[nodiscard]] virtual Result<CommandOutcome> run(const CommandRequest& request) = 0;
};

// The folders a bare program name is looked up in: /usr/bin, /bin, /usr/sbin, /sbin.
[[nodiscard]] const std::vector<std::string>& trustedProgramFolders();
// Puts `folders` (absolute ones only) before the trusted folders, for the whole process. Only the
// automation mode of the application calls it, once at start before any other thread runs, so
// that end-to-end tests run recording stand-ins of system programs without touching /usr/bin.
void useTrustedProgramFoldersFirst(const std::vector<std::string>& folders);

// True for a regular file (links followed) that this process may execute.
[[nodiscard]] bool isExecutableFile(const std::string& path);

// Turns a request's program into the absolute path to execute: an absolute path is kept as
// it is; a bare name is searched in `folders` for an executable regular file; anything else
// (relative path with a slash, empty, NUL byte, not found) is an Error.
[[nodiscard]] Result<std::string> resolveProgram(std::string_view program,
                                                 const std::vector<std::string>& folders);

// The Linux runner: posix_spawn with every inherited descriptor closed, pipes made
// with O_CLOEXEC and drained with poll while the child runs, a pidfd for waiting and
// signalling (a recycled pid is never hit), its own process group so a timeout also ends
// grandchildren, and a reaper thread for a child that survives SIGKILL's grace period.
class LinuxCommandRunner final : public CommandRunner {
public:
    LinuxCommandRunner();
    explicit LinuxCommandRunner(std::vector<std::string> trustedFolders);

    [[nodiscard]] Result<CommandOutcome> run(const CommandRequest& request) override;

private:
    std::vector<std::string> m_trustedFolders;
};

}  // namespace sorvi::platform
