#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>

namespace sorvi::testing {

// A FUSE file system standing in for a network share (sshfs and the like): bindfs showing
// `source` at `mountPoint`, run by this object in the foreground, with the kernel's caches of its
// answers off, so every look at a path reaches the daemon. stop() stops the daemon
// (SIGSTOP), after which every call that reaches the share waits, as calls to a share whose
// server went away do; resume() lets it answer again. The destructor always resumes it,
// unmounts and reaps it, so a failed check leaves nothing waiting; the daemon is also killed
// when the process that made it ends. A second share may be mounted at the same point while the
// first is there (the share mounted again, with another device number): it is shown there until
// it goes, then the first again.
//
// Mounting needs root: use it in a child of runInChild that entered a private mount namespace
// (enterPrivateMountNamespace), so that nobody else ever sees the share. unavailable() says why
// there is none (no bindfs, no FUSE, not root); a test then skips with that text.
class StoppableShare {
public:
    StoppableShare(const std::string& source, const std::string& mountPoint);
    StoppableShare(const StoppableShare&) = delete;
    StoppableShare& operator=(const StoppableShare&) = delete;
    ~StoppableShare();

    // "" once the share is mounted, else why it is not.
    [[nodiscard]] const std::string& unavailable() const noexcept { return m_unavailable; }

    void stop();
    void resume();

    // The share's daemon, for a program this test starts that stops and resumes it itself
    // (SIGSTOP, SIGCONT); -1 when there is none.
    [[nodiscard]] pid_t daemon() const noexcept { return m_mounted ? m_daemon : -1; }

    // The number of requests the share's daemon has not answered yet, as the FUSE control file
    // system tells it (mounted for this in the private mount namespace); -1 when it cannot tell.
    [[nodiscard]] long waitingRequests() const;

private:
    std::string m_mountPoint;
    std::string m_unavailable;
    std::string m_control;  // the FUSE control folder of this share; "" when none
    pid_t m_daemon = -1;
    bool m_mounted = false;
};

}  // namespace sorvi::testing
