#include "platform/testing/StoppableShare.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>

#include "platform/testing/Superuser.h"
#include "platform/testing/WaitUntil.h"

namespace sorvi::testing {
namespace {

constexpr const char* kBindfs = "/usr/bin/bindfs";
constexpr const char* kFuseControl = "/sys/fs/fuse/connections";
constexpr const char* kNoKernelCache = "attr_timeout=0,entry_timeout=0,negative_timeout=0";

bool isMountRoot(const std::string& path) {
    struct statx sx {};
    return ::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS, &sx) == 0 &&
           (sx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0 && (sx.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
}

}  // namespace

StoppableShare::StoppableShare(const std::string& source, const std::string& mountPoint) : m_mountPoint(mountPoint) {
    if (!actsAsRoot()) {
        m_unavailable = needsRoot("to mount a FUSE share in a private mount namespace");
        return;
    }
    if (::access(kBindfs, X_OK) != 0) {
        m_unavailable = "needs bindfs (a FUSE file system) to stand in for a share";
        return;
    }
    if (::access("/dev/fuse", R_OK | W_OK) != 0) {
        m_unavailable = std::string("no FUSE here: /dev/fuse: ") + std::strerror(errno);
        return;
    }
    // A share may be mounted over another at the same point: this one is there once the point
    // shows another file system than before.
    struct stat before {};
    const dev_t underneath = ::stat(mountPoint.c_str(), &before) == 0 ? before.st_dev : 0;
    // FUSE mounts only on an empty folder unless told that another mount there is meant.
    const std::string options = std::string(kNoKernelCache) + (isMountRoot(mountPoint) ? ",nonempty" : "");
    const pid_t parent = ::getpid();
    m_daemon = ::fork();
    if (m_daemon < 0) {
        m_unavailable = std::string("cannot start bindfs: ") + std::strerror(errno);
        return;
    }
    if (m_daemon == 0) {
        // Ends with the process that made it, even while stopped.
        if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent) ::_exit(127);
        const int quiet = ::open("/dev/null", O_RDWR | O_CLOEXEC);
        if (quiet >= 0) {
            ::dup2(quiet, STDIN_FILENO);
            ::dup2(quiet, STDOUT_FILENO);
            ::dup2(quiet, STDERR_FILENO);
        }
        // The kernel keeps no answer of the share's: with its attribute, entry and negative caches
        // on (a second by default), a look at a path soon after a use is answered without the
        // daemon, and a share stopped a moment ago would seem to answer where a real one, asked
        // seconds or minutes after it went away, does not.
        ::execl(kBindfs, kBindfs, "-f", "--no-allow-other", "-o", options.c_str(), source.c_str(), mountPoint.c_str(),
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    const bool mounted = waitUntil([&] {
        if (::waitpid(m_daemon, &status, WNOHANG) == m_daemon) {
            m_daemon = -1;
            return true;
        }
        struct stat now {};
        return isMountRoot(m_mountPoint) && ::stat(m_mountPoint.c_str(), &now) == 0 && now.st_dev != underneath;
    });
    if (m_daemon < 0 || !mounted) {
        m_unavailable = "bindfs did not mount the share (no FUSE here?)";
        return;
    }
    m_mounted = true;
    // The control file system tells how many requests wait on the share; a private namespace may
    // mount it where the system did not.
    struct stat share {};
    if (::stat(m_mountPoint.c_str(), &share) == 0) {
        const std::string control = std::string(kFuseControl) + "/" + std::to_string(share.st_dev);
        if (::access(control.c_str(), F_OK) != 0) (void)::mount("fusectl", kFuseControl, "fusectl", 0, nullptr);
        if (::access((control + "/waiting").c_str(), R_OK) == 0) m_control = control;
    }
}

StoppableShare::~StoppableShare() {
    if (m_daemon <= 0) return;
    resume();
    if (m_mounted) (void)::umount2(m_mountPoint.c_str(), MNT_DETACH);
    ::kill(m_daemon, SIGTERM);
    // bindfs ends once unmounted and told to; a daemon that does not is killed.
    int status = 0;
    if (!waitUntil([&] { return ::waitpid(m_daemon, &status, WNOHANG) == m_daemon; }, std::chrono::seconds(10))) {
        ::kill(m_daemon, SIGKILL);
        while (::waitpid(m_daemon, &status, 0) < 0 && errno == EINTR) {
        }
    }
}

void StoppableShare::stop() {
    if (m_daemon > 0) ::kill(m_daemon, SIGSTOP);
}

void StoppableShare::resume() {
    if (m_daemon > 0) ::kill(m_daemon, SIGCONT);
}

long StoppableShare::waitingRequests() const {
    if (m_control.empty()) return -1;
    std::ifstream waiting(m_control + "/waiting");
    long count = -1;
    if (!(waiting >> count)) return -1;
    return count;
}

}  // namespace sorvi::testing
