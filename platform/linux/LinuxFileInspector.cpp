#include "platform/linux/LinuxFileInspector.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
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
    struct stat st {};
    if (::fstatat(AT_FDCWD, path.c_str(), &st, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT) != 0) {
        return Error::fromErrno(errno, "lstat", path);
    }
    FileStatus status;
    status.device = static_cast<std::uint64_t>(st.st_dev);
    status.inode = static_cast<std::uint64_t>(st.st_ino);
    status.type = typeOf(st.st_mode);
    status.linkCount = static_cast<std::uint64_t>(st.st_nlink);
    status.size = static_cast<std::int64_t>(st.st_size);
    status.blocks512 = static_cast<std::uint64_t>(st.st_blocks);
    return status;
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
