/*
 * Builds a throwaway btrfs file system for tests by running the system's own tools as child
 * processes. The constructor checks for root and the tools, then creates, formats and mounts the
 * image, stopping at the first failure with the reason in m_unavailable. Only a completed mount
 * sets m_mounted, which the subvolume methods and the destructor consult before doing anything.
 */
#include "platform/testing/BtrfsImage.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/testing/Superuser.h"

namespace sorvi::testing {
namespace {

constexpr const char* kMakeBtrfs = "/usr/sbin/mkfs.btrfs";
constexpr const char* kBtrfs = "/usr/bin/btrfs";
constexpr const char* kMount = "/usr/bin/mount";

// Runs a tool quietly and says whether it ended with status 0.
bool ran(std::vector<std::string> arguments) {
    // The pointers borrow from `arguments`, which must stay unchanged until execv. The list is
    // built before the fork, so the child need not allocate, and execv needs the closing null.
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    const pid_t child = ::fork();
    if (child < 0) return false;
    if (child == 0) {
        // O_CLOEXEC closes this descriptor at exec, while the copies made by dup2 stay open. If
        // the open fails, the tool still runs, on the inherited streams.
        const int quiet = ::open("/dev/null", O_RDWR | O_CLOEXEC);
        if (quiet >= 0) {
            ::dup2(quiet, STDIN_FILENO);
            ::dup2(quiet, STDOUT_FILENO);
            ::dup2(quiet, STDERR_FILENO);
        }
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    // A signal can interrupt the wait, so EINTR retries; giving up there would leave the child
    // unreaped. A failed exec (127) or death by signal counts as failure.
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

BtrfsImage::BtrfsImage(const std::string& image, const std::string& mountPoint) : m_mountPoint(mountPoint) {
    if (!actsAsRoot()) {
        m_unavailable = needsRoot("to mount a btrfs image");
        return;
    }
    if (::access(kMakeBtrfs, X_OK) != 0 || ::access(kBtrfs, X_OK) != 0 || ::access(kMount, X_OK) != 0) {
        m_unavailable = "needs the btrfs tools (btrfs-progs) and mount";
        return;
    }
    // O_EXCL refuses a path that already exists, so no earlier file is formatted over.
    const int fd = ::open(image.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    // Extends the empty file to 160 MiB without writing data.
    const bool sized = fd >= 0 && ::ftruncate(fd, 160LL << 20) == 0;
    if (fd >= 0) ::close(fd);
    if (!sized) {
        m_unavailable = std::string("cannot make the image: ") + std::strerror(errno);
        return;
    }
    if (!ran({kMakeBtrfs, "-q", "-f", image})) {
        m_unavailable = "mkfs.btrfs could not make a file system here";
        return;
    }
    if (!ran({kMount, "-t", "btrfs", "-o", "loop", image, mountPoint})) {
        m_unavailable = "cannot mount a btrfs image here (no loop device or no btrfs in this kernel)";
        return;
    }
    m_mounted = true;
}

BtrfsImage::~BtrfsImage() {
    // MNT_DETACH takes the mount out of the tree even while files on it are still open.
    if (m_mounted) (void)::umount2(m_mountPoint.c_str(), MNT_DETACH);
}

std::string BtrfsImage::makeSubvolume(const std::string& path) const {
    if (!m_mounted) return "no btrfs mounted";
    return ran({kBtrfs, "-q", "subvolume", "create", path}) ? "" : "btrfs could not make the subvolume " + path;
}

std::string BtrfsImage::rollBack(const std::string& path) const {
    if (!m_mounted) return "no btrfs mounted";
    // The order matters: the copy must exist before the original is deleted, and the path must be
    // free before the copy returns to it. For "/m/a" the copy is "/m/a.snapshot"; a failure
    // partway leaves the finished steps in place.
    const std::string snapshot = path + ".snapshot";
    if (!ran({kBtrfs, "-q", "subvolume", "snapshot", path, snapshot})) return "btrfs could not snapshot " + path;
    if (!ran({kBtrfs, "-q", "subvolume", "delete", path})) return "btrfs could not delete " + path;
    if (!ran({kBtrfs, "-q", "subvolume", "snapshot", snapshot, path})) return "btrfs could not put the snapshot at " + path;
    if (!ran({kBtrfs, "-q", "subvolume", "delete", snapshot})) return "btrfs could not delete " + snapshot;
    return "";
}

}  // namespace sorvi::testing
