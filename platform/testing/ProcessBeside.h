#pragma once

#include <sys/types.h>

#include <string>

namespace sorvi::testing {

// A process of the caller's own user running beside a test, as the agents of a desktop session
// do: forked, holding `heldFile` open when one is given, then made dumpable or not (prctl
// PR_SET_DUMPABLE; ssh-agent and keyring daemons make themselves non-dumpable, which closes their
// /proc/<pid>/fd to every other process of the user), and waiting until the object goes away,
// which kills and reaps it. Its start is awaited through a pipe.
class ProcessBeside {
public:
    enum class Dumpable { No, Yes };

    explicit ProcessBeside(Dumpable dumpable, const std::string& heldFile = {});
    ProcessBeside(const ProcessBeside&) = delete;
    ProcessBeside& operator=(const ProcessBeside&) = delete;
    ~ProcessBeside();

    // The process's identifier once it runs and holds what it was given; -1 when it did not start.
    [[nodiscard]] pid_t pid() const noexcept { return m_ready ? m_pid : -1; }

    // Whether its open descriptors are closed to the calling process (/proc/<pid>/fd cannot be
    // listed for lack of permission).
    [[nodiscard]] bool descriptorsClosedToUs() const;

private:
    pid_t m_pid = -1;
    bool m_ready = false;
};

}  // namespace sorvi::testing
