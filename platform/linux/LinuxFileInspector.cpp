/*
 * Answers questions about single paths on Linux with system calls that leave a final symbolic link
 * unfollowed. A status query reads a raw entry through statusWithBirthAt, and fileStatusOf
 * reshapes it into the FileStatus that callers share across platforms. Failures of these calls
 * come back as Error values, not exceptions. The class adds no fields of its own, so one const
 * instance serves the whole process.
 */
#include "platform/linux/LinuxFileInspector.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "platform/FileTimes.h"
#include "platform/TreeWalker.h"

namespace sorvi::platform {
namespace {

FileType typeOf(mode_t mode) {
    // The mask drops the permission bits: mode 0100644 becomes 0100000, which is S_IFREG. Devices,
    // sockets and pipes end up as Other.
    switch (mode & S_IFMT) {
    case S_IFREG: return FileType::Regular;
    case S_IFDIR: return FileType::Directory;
    case S_IFLNK: return FileType::SymbolicLink;
    default: return FileType::Other;
    }
}

}  // namespace

FileStatus fileStatusOf(const TreeEntryStat& st) {
    FileStatus status;
    status.device = st.device;
    status.inode = st.inode;
    status.type = typeOf(static_cast<mode_t>(st.mode));
    status.linkCount = st.linkCount;
    status.size = st.logicalBytes;
    // Converts bytes to 512-byte units, so 4096 allocated bytes give 8.
    status.blocks512 = static_cast<std::uint64_t>(st.allocatedBytes) / 512;
    status.modifiedSeconds = static_cast<std::int64_t>(st.modified.tv_sec);
    status.modifiedNanoseconds = static_cast<std::int64_t>(st.modified.tv_nsec);
    status.changedSeconds = static_cast<std::int64_t>(st.changed.tv_sec);
    status.changedNanoseconds = static_cast<std::int64_t>(st.changed.tv_nsec);
    // Without a birth time, the born fields keep their defaults.
    if (st.born) {
        status.bornSeconds = static_cast<std::int64_t>(st.born->tv_sec);
        status.bornNanoseconds = static_cast<std::int64_t>(st.born->tv_nsec);
    }
    status.mount = st.mount;
    return status;
}

Result<FileStatus> LinuxFileInspector::statNoFollow(const std::string& path) const {
    // A C string ends at the first NUL, so "/a\0b" would otherwise answer for "/a".
    if (path.find('\0') != std::string::npos) {
        return Error::fromErrno(EINVAL, "lstat", path);
    }
    auto read = statusWithBirthAt(AT_FDCWD, path.c_str(), AT_NO_AUTOMOUNT, "lstat", path);
    if (!read) return read.error();
    return fileStatusOf(read->stat);
}

Result<std::string> LinuxFileInspector::linkTarget(const std::string& path) const { return readLinkAt(AT_FDCWD, path); }

std::optional<CloneEvidence> LinuxFileInspector::cloneEvidence(const std::string& /*path*/) const {
    return std::nullopt;
}

Result<std::string> LinuxFileInspector::currentDirectory() const {
    std::vector<char> buffer(PATH_MAX);
    // ERANGE means the buffer is too short, so it doubles from PATH_MAX; a failure at 1 MiB or
    // more is final.
    while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE || buffer.size() >= (1u << 20)) {
            return Error::fromErrno(errno, "getcwd");
        }
        buffer.resize(buffer.size() * 2);
    }
    return std::string(buffer.data());
}

const FileInspector& systemFileInspector() {
    static const LinuxFileInspector inspector;
    return inspector;
}

}  // namespace sorvi::platform
