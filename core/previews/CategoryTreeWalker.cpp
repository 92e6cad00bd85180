#include "core/previews/CategoryTreeWalker.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <unordered_set>

#include "core/previews/CategoryNameOrder.h"
#include "platform/Paths.h"
#include "platform/UniqueFd.h"

namespace sorvi::previews {
namespace {

TreeEntryStat fromStat(const struct stat& s) {
    TreeEntryStat result;
    result.device = static_cast<std::uint64_t>(s.st_dev);
    result.inode = static_cast<std::uint64_t>(s.st_ino);
    result.linkCount = static_cast<std::uint64_t>(s.st_nlink);
    result.mode = static_cast<std::uint32_t>(s.st_mode);
    result.logicalBytes = static_cast<std::int64_t>(s.st_size);
    result.allocatedBytes = static_cast<std::int64_t>(s.st_blocks) * 512;
    result.modified = s.st_mtim;
    return result;
}

bool isPseudoFileSystem(int fd) {
    struct statfs info {};
    if (::fstatfs(fd, &info) != 0) return false;
    switch (static_cast<unsigned long>(info.f_type)) {
        case PROC_SUPER_MAGIC:
        case SYSFS_MAGIC:
        case DEVPTS_SUPER_MAGIC:
        case CGROUP_SUPER_MAGIC:
        case CGROUP2_SUPER_MAGIC:
        case DEBUGFS_MAGIC:
        case TRACEFS_MAGIC:
        case SECURITYFS_MAGIC:
        case BPF_FS_MAGIC:
        case PSTOREFS_MAGIC:
        case EFIVARFS_MAGIC:
            return true;
        default:
            return false;
    }
}

struct DirCloser {
    void operator()(DIR* dir) const noexcept {
        if (dir != nullptr) ::closedir(dir);
    }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;

// Opens a folder handle for reading; takes ownership of fd.
DirHandle openDirStream(int fd) {
    DIR* dir = ::fdopendir(fd);
    if (dir == nullptr) {
        ::close(fd);
    }
    return DirHandle(dir);
}

bool isDotOrDotDot(const char* name) {
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

struct Level {
    DirHandle dir;
    std::size_t pathLength;
    int depth;
};

}  // namespace

bool TreeEntryStat::isDirectory() const noexcept { return S_ISDIR(mode); }
bool TreeEntryStat::isRegularFile() const noexcept { return S_ISREG(mode); }
bool TreeEntryStat::isSymbolicLink() const noexcept { return S_ISLNK(mode); }

platform::Result<TreeEntryStat> lstatPath(std::string_view path) {
    const std::string text(path);
    struct stat s {};
    if (::lstat(text.c_str(), &s) != 0) {
        return platform::Error::fromErrno(errno, "lstat", text);
    }
    return fromStat(s);
}

bool pathExistsFollowingLinks(std::string_view path) {
    const std::string text(path);
    struct stat s {};
    return ::stat(text.c_str(), &s) == 0;
}

bool isReadable(std::string_view path) {
    const std::string text(path);
    return ::access(text.c_str(), R_OK) == 0;
}

platform::Result<std::vector<std::string>> listDirectoryNames(std::string_view path) {
    const std::string text(path);
    const int fd = ::open(text.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return platform::Error::fromErrno(errno, "open", text);
    }
    DirHandle dir = openDirStream(fd);
    if (!dir) {
        return platform::Error::fromErrno(errno, "fdopendir", text);
    }
    std::vector<std::string> names;
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir.get());
        if (entry == nullptr) {
            if (errno != 0) return platform::Error::fromErrno(errno, "readdir", text);
            break;
        }
        if (!isDotOrDotDot(entry->d_name)) names.emplace_back(entry->d_name);
    }
    return names;
}

bool isPackageName(std::string_view name) {
    static const std::unordered_set<std::string_view> extensions{
        "app",   "appex", "bundle", "framework", "plugin", "kext", "xpc",   "photoslibrary", "photolibrary",
        "musiclibrary", "fcpbundle", "logicx", "rtfd", "pages", "numbers", "key", "xcodeproj", "xcworkspace",
        "playground", "pkg", "mpkg"};
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size()) return false;
    return extensions.count(asciiLowercased(name.substr(dot + 1))) != 0;
}

platform::Status CategoryTreeWalker::walk(std::string_view root, const Options& options, const Visitor& visitor,
                                          const ErrorHandler& onError) {
    std::string path = platform::standardizePath(root);
    if (path.empty()) {
        return platform::Error::make("walk", "not an absolute path", std::string(root));
    }
    const int rootFd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (rootFd < 0) {
        return platform::Error::fromErrno(errno, "open", path);
    }
    struct stat rootStat {};
    if (::fstat(rootFd, &rootStat) != 0 || isPseudoFileSystem(rootFd)) {
        const int error = errno != 0 ? errno : EXDEV;
        ::close(rootFd);
        return platform::Error::fromErrno(error, "walk", path);
    }
    const auto rootDevice = static_cast<std::uint64_t>(rootStat.st_dev);
    DirHandle rootDir = openDirStream(rootFd);
    if (!rootDir) {
        return platform::Error::fromErrno(errno, "fdopendir", path);
    }
    if (path == "/") path.clear();  // children are joined as path + "/" + name

    std::vector<Level> stack;
    stack.push_back(Level{std::move(rootDir), path.size(), 0});
    while (!stack.empty()) {
        Level& level = stack.back();
        path.resize(level.pathLength);
        errno = 0;
        const dirent* raw = ::readdir(level.dir.get());
        if (raw == nullptr) {
            if (errno != 0) onError(path.empty() ? std::string("/") : path, errno);
            stack.pop_back();
            continue;
        }
        if (isDotOrDotDot(raw->d_name)) continue;
        const std::string_view name(raw->d_name);
        if (options.skipHidden && name.front() == '.') continue;
        path.push_back('/');
        path.append(name);

        const int parentFd = ::dirfd(level.dir.get());
        struct stat s {};
        if (::fstatat(parentFd, raw->d_name, &s, AT_SYMLINK_NOFOLLOW) != 0) {
            onError(path, errno);
            continue;
        }
        const TreeEntryStat stat = fromStat(s);
        const bool otherDevice = stat.isDirectory() && stat.device != rootDevice;
        const int depth = level.depth + 1;
        const Visit visit = visitor(Entry{path, name, depth, stat, otherDevice});
        if (visit == Visit::Stop) {
            return {};
        }
        if (visit != Visit::Descend || !stat.isDirectory() || otherDevice) continue;
        if (options.skipPackageContents && isPackageName(name)) continue;
        const int childFd = ::openat(parentFd, raw->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (childFd < 0) {
            onError(path, errno);
            continue;
        }
        DirHandle child = openDirStream(childFd);
        if (!child) {
            onError(path, errno);
            continue;
        }
        // `level` may dangle after the push; nothing uses it below.
        stack.push_back(Level{std::move(child), path.size(), depth});
    }
    return {};
}

}  // namespace sorvi::previews
