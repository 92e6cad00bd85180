#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

#include "platform/Result.h"
#include "platform/UniqueFd.h"

namespace sorvi::platform {

// How a child process ended.
struct WorkerExit {
    enum class Kind { Exited, Signalled };
    Kind kind = Kind::Exited;
    int code = 0;  // the exit status, or the number of the signal that ended the child

    friend bool operator==(const WorkerExit&, const WorkerExit&) = default;
};

// A long-lived child process whose standard input, output and error are pipes held by this
// object, for request/response conversations (the scanning worker). Unlike CommandRunner it
// does not run the child to completion: the caller writes, reads and waits as it needs.
//
// The child gets exactly the three pipe ends as descriptors 0-2 (every other descriptor is
// closed in it), no arguments besides its own path, the given environment only, default
// signal dispositions and an empty signal mask. Every descriptor of ours is O_CLOEXEC.
// Signals go through a pidfd, so a pid that was reaped and handed to another process is
// never hit; without pidfd support the pid is signalled only while the child is unreaped.
//
// Thread-safety: writeInput/closeInput, signal, isRunning, exit and waitForExit may be called
// from any thread at once. The output and error descriptors belong to one reader at a time.
// Destroying the object kills a child that still runs and reaps it, so no zombie is left.
class WorkerProcess {
public:
    // `program` must be an absolute path; `environment` holds "NAME=value" entries and is the
    // child's complete environment (an empty list gives an empty environment).
    [[nodiscard]] static Result<std::unique_ptr<WorkerProcess>> spawn(const std::string& program,
                                                                      const std::vector<std::string>& environment);

    WorkerProcess(const WorkerProcess&) = delete;
    WorkerProcess& operator=(const WorkerProcess&) = delete;
    ~WorkerProcess();

    [[nodiscard]] pid_t pid() const noexcept { return m_pid; }
    // Read ends, non-blocking; -1 once closed.
    [[nodiscard]] int outputFd() const noexcept { return m_output.get(); }
    [[nodiscard]] int errorsFd() const noexcept { return m_errors.get(); }
    // Readable once the child has ended; -1 when the kernel has no pidfds.
    [[nodiscard]] int pidFd() const noexcept { return m_pidfd.get(); }

    // Writes all of `bytes` to the child's standard input. A child that has gone away gives
    // EPIPE (SIGPIPE never reaches this process); a child that stops reading for `timeout`
    // gives ETIMEDOUT. Fails with EBADF once the input is closed.
    [[nodiscard]] Status writeInput(std::string_view bytes,
                                    std::chrono::milliseconds timeout = std::chrono::milliseconds(2000));
    void closeInput();
    // Append what the child's standard output / error holds right now to `out`. False once the
    // stream has ended (or failed for good); the descriptor stays open until closed.
    bool readOutput(std::string& out) { return readAvailable(m_output.get(), out); }
    bool readErrors(std::string& out) { return readAvailable(m_errors.get(), out); }
    void closeOutput() noexcept { m_output.reset(); }
    void closeErrors() noexcept { m_errors.reset(); }

    // Sends `signo`; does nothing once the child has been reaped.
    void signal(int signo);
    // False once the child has ended (it is then reaped and its status kept).
    [[nodiscard]] bool isRunning();
    // The status, once the child has ended and been reaped.
    [[nodiscard]] std::optional<WorkerExit> exit();
    // Blocks until the child has ended, then reaps it.
    WorkerExit waitForExit();
    // Waits at most `timeout`; nothing when the child still runs.
    std::optional<WorkerExit> waitForExit(std::chrono::milliseconds timeout);
    // Once the child has been reaped, closes the pidfd early (it is of no further use). Must
    // not run while another thread is inside waitForExit.
    void closeProcessHandle();

    // Gives up on a child: closes our ends of its pipes and lets a background thread wait up to
    // `grace` for it to end, then kill it; either way it is reaped, so no zombie is left.
    static void reapInBackground(std::unique_ptr<WorkerProcess> process, std::chrono::milliseconds grace);

private:
    WorkerProcess() = default;
    static bool readAvailable(int fd, std::string& out);
    bool reapLocked(bool block);

    pid_t m_pid = -1;
    UniqueFd m_pidfd;
    std::mutex m_inputMutex;
    UniqueFd m_input;
    UniqueFd m_output;
    UniqueFd m_errors;
    std::mutex m_stateMutex;
    std::optional<WorkerExit> m_exit;
};

}  // namespace sorvi::platform
