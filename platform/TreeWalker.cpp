#include "platform/TreeWalker.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/DirStream.h"
#include "platform/FileSystemKinds.h"
#include "platform/FileTimes.h"
#include "platform/Paths.h"
#include "platform/RegularFileExaminer.h"
#include "platform/TerminatedPath.h"
#include "platform/UniqueFd.h"

namespace sorvi::platform {
namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
// An entry's own status, as lstat reads it: no final link followed, nothing mounted on the way.
constexpr int kEntryStatusFlags = AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT;

// Reads the names of the folder open at fd, taking ownership of fd.
Result<std::vector<std::string>> readDirectoryNames(UniqueFd fd, const std::string& text) {
    auto dir = DirStream::adopt(std::move(fd));
    if (!dir) return Error::fromErrno(dir.error().code, "fdopendir", text);
    auto names = readAllNames(dir.value());
    if (!names) return Error::fromErrno(names.error().code, "readdir", text);
    return names;
}

struct Level {
    DirStream dir;
    std::size_t pathLength;
    int depth;
    std::uint64_t device;
};

}  // namespace

Result<TreeEntryStat> lstatPath(std::string_view path) {
    const TerminatedPath text(path);
    if (text.holdsNul()) return Error::fromErrno(EINVAL, "lstat", text.text());
    TreeEntryStat status;
    if (const int error = readStatusAt(AT_FDCWD, text.c_str(), kEntryStatusFlags, status); error != 0) {
        return Error::fromErrno(error, "lstat", text.text());
    }
    return status;
}

bool isReachedWithoutLinks(std::string_view boundary, std::string_view path) {
    const std::string root = standardizePath(boundary);
    const std::string standard = standardizePath(path);
    if (root.empty() || standard.empty() || !isStrictlyWithin(standard, root)) return false;
    std::size_t at = root == "/" ? 1 : root.size() + 1;
    while (at <= standard.size()) {
        std::size_t end = standard.find('/', at);
        if (end == std::string::npos) end = standard.size();
        const auto status = lstatPath(std::string_view(standard).substr(0, end));
        if (!status || status->isSymbolicLink()) return false;
        at = end + 1;
    }
    return true;
}

Result<TreeEntryStat> lstatAt(int folderFd, std::string_view name) {
    const TerminatedPath text(name);
    if (text.holdsNul() || name.find('/') != std::string_view::npos) {
        return Error::fromErrno(EINVAL, "fstatat", text.text());
    }
    TreeEntryStat status;
    if (const int error = readStatusAt(folderFd, text.c_str(), kEntryStatusFlags, status); error != 0) {
        return Error::fromErrno(error, "fstatat", text.text());
    }
    return status;
}

Result<std::string> readLinkAt(int folderFd, std::string_view name) {
    const TerminatedPath text(name);
    if (text.holdsNul() || name.empty()) return Error::fromErrno(EINVAL, "readlinkat", text.text());
    std::string buffer(256, '\0');
    for (;;) {
        const ssize_t got = ::readlinkat(folderFd, text.c_str(), buffer.data(), buffer.size());
        if (got < 0) return Error::fromErrno(errno, "readlinkat", text.text());
        if (static_cast<std::size_t>(got) < buffer.size()) {
            buffer.resize(static_cast<std::size_t>(got));
            return buffer;
        }
        if (buffer.size() >= (std::size_t{1} << 16)) return Error::fromErrno(ENAMETOOLONG, "readlinkat", text.text());
        buffer.resize(buffer.size() * 2);
    }
}

bool pathExists(std::string_view path) {
    const std::string text(path);
    struct stat s {};
    return ::lstat(text.c_str(), &s) == 0;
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

Result<std::vector<std::string>> listDirectoryNames(std::string_view path, bool followLink) {
    const std::string text(path);
    UniqueFd fd(::open(text.c_str(), kFolderFlags | (followLink ? 0 : O_NOFOLLOW)));
    if (!fd) {
        return Error::fromErrno(errno, "open", text);
    }
    return readDirectoryNames(std::move(fd), text);
}

Result<std::vector<std::string>> listDirectoryNamesAt(int folderFd, std::string_view shownPath) {
    const std::string text(shownPath);
    // A stream of its own: reading through folderFd would move its position for the caller.
    UniqueFd fd(::openat(folderFd, ".", kFolderFlags));
    if (!fd) {
        return Error::fromErrno(errno, "openat", text);
    }
    return readDirectoryNames(std::move(fd), text);
}

std::optional<std::string> readRegularFileHead(std::string_view path, std::size_t maxBytes) {
    const std::string text(path);
    const UniqueFd fd(::open(text.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
    if (!fd) return std::nullopt;
    struct stat status {};
    if (::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
    std::string buffer(maxBytes, '\0');
    std::size_t filled = 0;
    while (filled < buffer.size()) {
        const ssize_t count = ::read(fd.get(), buffer.data() + filled, buffer.size() - filled);
        if (count < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        if (count == 0) break;
        filled += static_cast<std::size_t>(count);
    }
    buffer.resize(filled);
    return buffer;
}

std::optional<std::string> readRegularFileHeadAt(int dirFd, std::string_view name, std::size_t maxBytes,
                                                const TreeEntryStat* expected) {
    std::string buffer(maxBytes, '\0');
    const auto examined = examineRegularFileAt(dirFd, name, buffer);
    if (!examined || !examined->headBytes) return std::nullopt;
    if (expected != nullptr &&
        (examined->status.device != expected->device || examined->status.inode != expected->inode)) {
        return std::nullopt;
    }
    buffer.resize(*examined->headBytes);
    return buffer;
}

Result<UniqueFd> duplicateHandle(int fd) {
    const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) return Error::fromErrno(errno, "fcntl");
    return UniqueFd(copy);
}

Status TreeWalker::walk(std::string_view root, const Options& options, const Visitor& visitor,
                        const ErrorHandler& onError) {
    std::string path = standardizePath(root);
    if (path.empty()) {
        return Error::make("walk", "not an absolute path", std::string(root));
    }
    UniqueFd rootFd(::open(path.c_str(), kFolderFlags | (options.followRootLink ? 0 : O_NOFOLLOW)));
    if (!rootFd) {
        return Error::fromErrno(errno, "open", path);
    }
    struct stat rootStat {};
    int refusal = 0;
    if (::fstat(rootFd.get(), &rootStat) != 0) {
        refusal = errno;
    } else if (isOnKernelFileSystem(rootFd.get())) {
        refusal = EXDEV;
    } else if (options.expectedRoot &&
               *options.expectedRoot != std::pair{static_cast<std::uint64_t>(rootStat.st_dev),
                                                  static_cast<std::uint64_t>(rootStat.st_ino)}) {
        refusal = ESTALE;
    }
    if (refusal != 0) {
        return Error::fromErrno(refusal, "walk", path);
    }
    const auto rootDevice = static_cast<std::uint64_t>(rootStat.st_dev);
    // Opened with O_DIRECTORY: a folder.
    DirStream rootDir = DirStream::adoptOpenedFolder(std::move(rootFd));
    if (path == "/") path.clear();  // children are joined as path + "/" + name

    // One level per depth, kept for the whole walk: a folder left closes its descriptor at once
    // but its level keeps the stream's read buffer for the next folder at that depth, so the
    // walk asks for memory only when it goes deeper than it has been. (Freeing the buffer at each
    // folder let the C library give the top of its heap back to the kernel and take it again at
    // nearly every folder of a deep tree: more than half of such a walk's processor time.)
    std::vector<Level> levels;
    levels.push_back(Level{std::move(rootDir), path.size(), 0, rootDevice});
    std::size_t open = 1;  // levels[open - 1] is the folder being read
    while (open > 0) {
        Level& level = levels[open - 1];
        path.resize(level.pathLength);
        auto next = level.dir.next();
        if (!next || !next.value()) {
            if (!next) {
                const std::string folder = path.empty() ? std::string("/") : path;
                onError(Failure{folder, next.error().code, Step::Read});
            }
            level.dir.close();
            --open;
            continue;
        }
        const std::string_view name = next.value()->name;
        const char* const rawName = name.data();  // NUL-terminated
        if (options.skipHidden && name.front() == '.') continue;
        path.push_back('/');
        path.append(name);

        const int parentFd = level.dir.fd();
        if (options.deferFileStatus && next.value()->type == DT_REG) {
            TreeEntryStat typeOnly;
            typeOnly.mode = S_IFREG;
            const Entry file{path, name, level.depth + 1, typeOnly, false, parentFd, true};
            if (visitor(file) == Visit::Stop) return {};
            continue;
        }
        TreeEntryStat stat;
        if (const int error = readStatusAt(parentFd, rawName, kEntryStatusFlags, stat); error != 0) {
            onError(Failure{path, error, Step::Stat});
            continue;
        }
        const bool otherDevice = stat.isDirectory() && stat.device != rootDevice;
        const int depth = level.depth + 1;
        const std::uint64_t parentDevice = level.device;
        const Visit visit = visitor(Entry{path, name, depth, stat, otherDevice, parentFd});
        if (visit == Visit::Stop) {
            return {};
        }
        if (visit != Visit::Descend || !stat.isDirectory() || (otherDevice && !options.crossDevices)) continue;
        UniqueFd childFd(::openat(parentFd, rawName, kFolderFlags | O_NOFOLLOW));
        if (!childFd) {
            onError(Failure{path, errno, Step::Open});
            continue;
        }
        // A folder on the parent's device is on the parent's file system; only a device change
        // can lead onto a kernel-content one.
        if (stat.device != parentDevice && isOnKernelFileSystem(childFd.get())) {
            continue;
        }
        // Opened with O_DIRECTORY: a folder. `level` may dangle after a new level is added;
        // nothing uses it below.
        if (open < levels.size()) {
            Level& child = levels[open];
            child.dir.reuseFor(std::move(childFd));
            child.pathLength = path.size();
            child.depth = depth;
            child.device = stat.device;
        } else {
            levels.push_back(Level{DirStream::adoptOpenedFolder(std::move(childFd)), path.size(), depth, stat.device});
        }
        ++open;
    }
    return {};
}

}  // namespace sorvi::platform
