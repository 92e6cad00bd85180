/*
 * Runs test bodies in a forked child and carries their text back through a pipe, with helpers that
 * change the child's user or mount namespace. The helpers act on the calling process, so they
 * belong inside the body.
 */
#include "platform/testing/ChildRun.h"

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/WriteAll.h"

namespace sorvi::testing {

ChildOutcome runInChild(const std::function<std::string()>& body) {
    int fds[2];
    if (::pipe(fds) != 0) return {false, "pipe failed"};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        (void)platform::writeAll(fds[1], body(), "pipe");
        ::_exit(0);
    }
    ::close(fds[1]);
    // The pipe is drained before the wait, because a child blocked on a full pipe would never
    // exit. After a failed fork the read meets end of file at once and `exited` stays false.
    ChildOutcome outcome;
    char buffer[512];
    for (;;) {
        const ssize_t got = ::read(fds[0], buffer, sizeof buffer);
        if (got <= 0) break;
        outcome.text.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fds[0]);
    int status = 0;
    if (pid > 0 && ::waitpid(pid, &status, 0) == pid) outcome.exited = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return outcome;
}

std::string dropToUnprivilegedUser() {
    if (::geteuid() != 0) return {};
    // The group goes first: once the user is changed, the process may no longer change its group.
    if (::setgid(kUnprivilegedUser) != 0 || ::setuid(kUnprivilegedUser) != 0) return "SKIP:cannot drop privileges";
    return {};
}

bool handToUnprivilegedUser(const std::string& folder) {
    if (::chmod(folder.c_str(), 0755) != 0) return false;
    return ::geteuid() != 0 || ::chown(folder.c_str(), kUnprivilegedUser, kUnprivilegedUser) == 0;
}

std::string enterPrivateMountNamespace() {
    if (::unshare(CLONE_NEWNS) != 0) return std::string("SKIP:no private mount namespace here: ") + std::strerror(errno);
    // A new namespace can inherit shared propagation, which would carry mounts back to the parent,
    // so the whole tree is made private.
    if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        return std::string("SKIP:mounts cannot be made private: ") + std::strerror(errno);
    }
    return "";
}

}  // namespace sorvi::testing
