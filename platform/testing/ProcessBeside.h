#pragma once

#include <sys/types.h>

#include <string>

namespace sorvi::testing {

// A process of the caller's own user running beside a test, as the agents of a desktop session
// do: forked, holding `heldFile` open when one is given, then made dumpable or not (prctl
// PR_SET_DUMPABLE; ssh-agent and keyring daemons make themselves non-dumpable, which closes their
// /proc/<pid>/fd to every other process of the user), and waiting until the object goes away,
// which kills and reaps it. Its start is awaited through a pipe. With Lease::Write it also takes
// a write lease on `heldFile` (F_SETLEASE, F_WRLCK; it must be the file's owner) before it hides,
// as a program that wants to know of every other open of its file does.
class ProcessBeside {
public:
    enum class Dumpable { No, Yes };
    enum class Lease { None, Write };

    explicit ProcessBeside(Dumpable dumpable, const std::string& heldFile = {}, Lease lease = Lease::None);
    ProcessBeside(const ProcessBeside&) = delete;
    ProcessBeside& operator=(const ProcessBeside&) = delete;
    ~ProcessBeside();

    // The process's identifier once it runs and holds what it was given; -1 when it did not start.
    [[nodiscard]] pid_t pid() const noexcept { return m_ready ? m_pid : -1; }

    // Whether its open descriptors are closed to the calling process (/proc/<pid>/fd cannot be
    // listed for lack of permission).
    [[nodiscard]] bool descriptorsClosedToUs() const;

    // Whether the write lease it took is still whole, as the process itself reads it
    // (F_GETLEASE): false once another open of the file started breaking it, or without a lease.
    [[nodiscard]] bool holdsWholeWriteLease() const;

private:
    pid_t m_pid = -1;
    bool m_ready = false;
    int m_talk = -1;  // a question to the process, a byte, and its answer: the lease it holds
};

}  // namespace sorvi::testing
