#include "platform/linux/LinuxFileInspector.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <vector>

namespace sorvi::platform {
namespace {

FileType typeOf(mode_t mode) {
    switch (mode & S_IFMT) {
    case S_IFREG: return FileType::Regular;
    case S_IFDIR: return FileType::Directory;
    case S_IFLNK: return FileType::SymbolicLink;
    default: return FileType::Other;
    }
}

}  // namespace

Result<FileStatus> LinuxFileInspector::statNoFollow(const std::string& path) const {
    if (path.find('\0') != std::string::npos) {
        return Error::fromErrno(EINVAL, "lstat", path);
    }
    struct statx sx {};
    if (::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) {
        return Error::fromErrno(errno, "lstat", path);
    }
    FileStatus status;
    status.device = static_cast<std::uint64_t>(makedev(sx.stx_dev_major, sx.stx_dev_minor));
    status.inode = static_cast<std::uint64_t>(sx.stx_ino);
    status.type = typeOf(sx.stx_mode);
    status.linkCount = static_cast<std::uint64_t>(sx.stx_nlink);
    status.size = static_cast<std::int64_t>(sx.stx_size);
    status.blocks512 = static_cast<std::uint64_t>(sx.stx_blocks);
    status.modifiedSeconds = static_cast<std::int64_t>(sx.stx_mtime.tv_sec);
    status.modifiedNanoseconds = static_cast<std::int64_t>(sx.stx_mtime.tv_nsec);
    if ((sx.stx_mask & STATX_BTIME) != 0) {
        status.bornSeconds = static_cast<std::int64_t>(sx.stx_btime.tv_sec);
        status.bornNanoseconds = static_cast<std::int64_t>(sx.stx_btime.tv_nsec);
    }
    return status;
}

Result<std::string> LinuxFileInspector::linkTarget(const std::string& path) const {
    if (path.find('\0') != std::string::npos) return Error::fromErrno(EINVAL, "readlink", path);
    std::string buffer(256, '\0');
    while (true) {
        const ssize_t got = ::readlink(path.c_str(), buffer.data(), buffer.size());
        if (got < 0) return Error::fromErrno(errno, "readlink", path);
        if (static_cast<std::size_t>(got) < buffer.size()) {
            buffer.resize(static_cast<std::size_t>(got));
            return buffer;
        }
        if (buffer.size() >= (std::size_t{1} << 16)) return Error::fromErrno(ENAMETOOLONG, "readlink", path);
        buffer.resize(buffer.size() * 2);
    }
}

std::optional<CloneEvidence> LinuxFileInspector::cloneEvidence(const std::string& /*path*/) const {
    return std::nullopt;
}

Result<std::string> LinuxFileInspector::currentDirectory() const {
    std::vector<char> buffer(PATH_MAX);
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
