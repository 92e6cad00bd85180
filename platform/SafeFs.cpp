#include "platform/SafeFs.h"
#include "platform/SafeFsBehindLinks.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <climits>
#include <cstdlib>
#include <memory>

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "platform/DirStream.h"
#include "platform/FileTimes.h"
#include "platform/Paths.h"
#include "platform/Random.h"
#include "platform/TreeWalker.h"

namespace sorvi::platform {

namespace {

std::atomic<ResolveMode> s_resolveMode{ResolveMode::Automatic};
// 0: not tried yet, 1: the kernel answered, 2: ENOSYS seen.
std::atomic<int> s_openat2State{0};

constexpr std::uint64_t kBeneath = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;

std::string str(std::string_view text) { return std::string(text); }

FileKind kindOf(mode_t mode) {
    if (S_ISREG(mode)) return FileKind::Regular;
    if (S_ISDIR(mode)) return FileKind::Directory;
    if (S_ISLNK(mode)) return FileKind::Symlink;
    return FileKind::Other;
}

// The stamp of `name` relative to `dirFd` (with AT_EMPTY_PATH: of the handle itself), never
// following a final link.
Result<FileStamp> stampAt(int dirFd, const char* name, int flags, const char* operation, std::string_view path) {
    auto status = statusWithBirthAt(dirFd, name, flags, operation, path);
    if (!status) return status.error();
    const TreeEntryStat& st = status->stat;
    FileStamp stamp;
    stamp.device = st.device;
    stamp.inode = st.inode;
    stamp.kind = kindOf(static_cast<mode_t>(st.mode));
    stamp.size = st.logicalBytes;
    stamp.modifiedSeconds = static_cast<std::int64_t>(st.modified.tv_sec);
    stamp.modifiedNanoseconds = static_cast<std::int64_t>(st.modified.tv_nsec);
    stamp.changedSeconds = static_cast<std::int64_t>(st.changed.tv_sec);
    stamp.changedNanoseconds = static_cast<std::int64_t>(st.changed.tv_nsec);
    if (st.born) {
        stamp.bornSeconds = static_cast<std::int64_t>(st.born->tv_sec);
        stamp.bornNanoseconds = static_cast<std::int64_t>(st.born->tv_nsec);
    }
    stamp.mount = st.mount;
    return stamp;
}

bool isSingleComponent(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

// A relative path below a root must be plain: no leading or doubled slash, no "." or "..".
bool isPlainRelative(std::string_view path) {
    if (path.empty()) return true;
    if (path.find('\0') != std::string_view::npos) return false;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        if (!isSingleComponent(path.substr(start, end - start))) return false;
        start = end + 1;
    }
    return true;
}

// Raw openat2; glibc 2.36 has no wrapper. Returns -1 with errno set, ENOSYS when the kernel
// (or a seccomp filter) does not know the call.
int callOpenat2(int dirFd, const char* path, std::uint64_t flags, std::uint64_t resolve) {
    struct open_how how {};
    how.flags = flags;
    how.mode = 0;
    how.resolve = resolve;
    int fd;
    int attempts = 0;
    do {
        fd = static_cast<int>(::syscall(SYS_openat2, dirFd, path, &how, sizeof how));
        // EAGAIN: a concurrent rename made the kernel unsure the walk stayed beneath; retry.
    } while (fd < 0 && errno == EAGAIN && ++attempts < 8);
    return fd;
}

bool useOpenat2() {
    return s_resolveMode.load(std::memory_order_relaxed) == ResolveMode::Automatic &&
           s_openat2State.load(std::memory_order_relaxed) != 2;
}

// Tries openat2; returns false when it is not available so the caller falls back.
bool tryOpenat2(int dirFd, const char* path, std::uint64_t flags, std::uint64_t resolve, int& fd, int& error) {
    if (!useOpenat2()) return false;
    fd = callOpenat2(dirFd, path, flags, resolve);
    if (fd < 0 && errno == ENOSYS) {
        s_openat2State.store(2, std::memory_order_relaxed);
        return false;
    }
    if (fd >= 0 || errno != ENOSYS) s_openat2State.store(1, std::memory_order_relaxed);
    error = fd < 0 ? errno : 0;
    return true;
}

// After an open with O_NOFOLLOW failed with ENOTDIR or ELOOP, tells a link (ELOOP) from
// another kind of object (ENOTDIR) so both resolvers report the same code.
int classifyOpenFailure(int dirFd, const char* name, int error) {
    if (error != ENOTDIR && error != ELOOP) return error;
    struct stat st {};
    if (::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) == 0) return S_ISLNK(st.st_mode) ? ELOOP : ENOTDIR;
    return error;
}

// Opens the folder `relative` below dirFd with `finalFlags`, never following a link.
Result<UniqueFd> openFolderBeneath(int dirFd, std::string_view relative, int finalFlags, std::uint64_t extraResolve,
                                   const char* operation) {
    if (!isPlainRelative(relative)) return Error::fromErrno(EINVAL, operation, str(relative));
    const int flags = finalFlags | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    if (relative.empty()) {
        int fd = ::openat(dirFd, ".", flags);
        if (fd < 0) return Error::fromErrno(errno, operation, ".");
        return UniqueFd(fd);
    }
    const std::string path(relative);
    int fd = -1;
    int error = 0;
    if (tryOpenat2(dirFd, path.c_str(), static_cast<std::uint64_t>(flags), kBeneath | extraResolve, fd, error)) {
        if (fd < 0) return Error::fromErrno(error, operation, path);
        return UniqueFd(fd);
    }

    // Component walk: each step opens one name with O_NOFOLLOW relative to the last handle.
    UniqueFd current;
    int currentFd = dirFd;
    struct stat startStat {};
    const bool checkDevice = (extraResolve & RESOLVE_NO_XDEV) != 0;
    if (checkDevice && ::fstat(dirFd, &startStat) != 0) return Error::fromErrno(errno, operation, path);
    std::size_t start = 0;
    while (start < path.size()) {
        std::size_t end = path.find('/', start);
        const bool last = end == std::string::npos;
        if (last) end = path.size();
        const std::string component = path.substr(start, end - start);
        const int stepFlags = last ? flags : (O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        int next = ::openat(currentFd, component.c_str(), stepFlags);
        if (next < 0) {
            return Error::fromErrno(classifyOpenFailure(currentFd, component.c_str(), errno), operation,
                                    path.substr(0, end));
        }
        UniqueFd nextFd(next);
        struct stat st {};
        if (::fstat(nextFd.get(), &st) != 0) return Error::fromErrno(errno, operation, path.substr(0, end));
        if (!S_ISDIR(st.st_mode)) {
            return Error::fromErrno(S_ISLNK(st.st_mode) ? ELOOP : ENOTDIR, operation, path.substr(0, end));
        }
        if (checkDevice && st.st_dev != startStat.st_dev) return Error::fromErrno(EXDEV, operation, path.substr(0, end));
        current = std::move(nextFd);
        currentFd = current.get();
        start = end + 1;
    }
    return current;
}

struct ChildEntry {
    std::string name;
    unsigned char type = DT_UNKNOWN;
};

// Reads every name of an open folder (except "." and ".."). The stream works on a duplicate
// so the caller's handle stays open for the unlinks that follow.
Result<std::vector<ChildEntry>> readChildren(int dirFd) {
    auto dir = DirStream::duplicate(dirFd);
    if (!dir) return dir.error();
    std::vector<ChildEntry> children;
    for (;;) {
        auto entry = dir->next();
        if (!entry) return entry.error();
        if (!entry.value()) break;
        children.push_back({std::string(entry.value()->name), entry.value()->type});
    }
    return children;
}

// The mount a handle lies on, when the kernel reports it (0 otherwise). Bind mounts of one
// file system share st_dev, so this is what tells them apart. statx names the mount from
// Linux 5.8; before that, a file-handle request of no size fails with EOVERFLOW but still names
// it (file systems that cannot give file handles answer EOPNOTSUPP and stay unknown). The
// forced component walk stands for a kernel without openat2, hence older than both, and so
// takes the second way.
std::uint64_t mountIdOf(int fd) {
#ifdef STATX_MNT_ID
    if (s_resolveMode.load(std::memory_order_relaxed) == ResolveMode::Automatic) {
        struct statx stx {};
        if (::statx(fd, "", AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW, STATX_MNT_ID, &stx) == 0 &&
            (stx.stx_mask & STATX_MNT_ID)) {
            return stx.stx_mnt_id;
        }
    }
#endif
    struct file_handle handle {};
    handle.handle_bytes = 0;
    int mountId = -1;
    if (::name_to_handle_at(fd, "", &handle, &mountId, AT_EMPTY_PATH) != 0 && errno != EOVERFLOW) return 0;
    return mountId > 0 ? static_cast<std::uint64_t>(mountId) : 0;
}

// The folders a removal may hold open: as asked, but never more than an eighth of the
// process's descriptor limit (other work needs descriptors too), and at least 2.
std::size_t openFolderBudget(std::size_t asked) {
    std::size_t budget = asked;
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
        budget = std::min<std::size_t>(budget, static_cast<std::size_t>(limit.rlim_cur / 8));
    }
    return std::max<std::size_t>(budget, 2);
}

// Empties a folder tree depth first without recursion. Every folder on the current path keeps
// its listing; at most `maxOpenFolders` of them keep a descriptor (the top one and the deepest
// ones). A folder whose descriptor was let go is opened again, when the walk climbs back to it,
// as ".." of its child, and used only when that is still the very folder that was left (same
// device and inode); otherwise the walk stops there, reporting the folder as moved away. So a
// tree of any depth is removed with a bounded number of descriptors, and a folder moved out of
// the tree never leads the walk to its new surroundings.
class TreeRemover {
public:
    TreeRemover(const RemoveOptions& options, std::uint64_t device, std::uint64_t mountId, RemovalReport& report)
        : m_options(options),
          m_maxOpen(openFolderBudget(options.maxOpenFolders)),
          m_device(device),
          m_mountId(mountId),
          m_report(report) {}

    // Empties the folder `top` (held open for reading, with inode `topInode` on the remover's
    // device). Returns true when it is empty.
    bool emptyFolder(UniqueFd top, std::uint64_t topInode) {
        std::vector<Frame> stack;
        if (!push(stack, std::move(top), {}, topInode)) return false;
        bool topComplete = true;
        while (!stack.empty()) {
            Frame& frame = stack.back();
            if (frame.next == frame.children.size()) {
                Frame done = std::move(stack.back());
                stack.pop_back();
                if (stack.empty()) {
                    topComplete = !done.incomplete;
                    break;
                }
                if (m_released > 0 && stack.size() == m_released + 1 && !reopenParent(stack, done)) return false;
                Frame& parent = stack.back();
                if (done.incomplete) {
                    parent.incomplete = true;
                    continue;
                }
                done.fd.reset();
                if (::unlinkat(parent.fd.get(), done.name.c_str(), AT_REMOVEDIR) == 0) {
                    ++m_report.removedDirectories;
                } else if (errno != ENOENT) {
                    fail(stack, done.name, Error::fromErrno(errno, "unlinkat"));
                    parent.incomplete = true;
                }
                continue;
            }
            const ChildEntry child = frame.children[frame.next++];
            if (child.type != DT_DIR) {
                if (::unlinkat(frame.fd.get(), child.name.c_str(), 0) == 0) {
                    ++m_report.removedFiles;
                    continue;
                }
                if (errno == ENOENT) continue;  // gone already: nothing left to remove
                if (errno != EISDIR && errno != EPERM) {
                    fail(stack, child.name, Error::fromErrno(errno, "unlinkat"));
                    frame.incomplete = true;
                    continue;
                }
                // EISDIR (or EPERM, which unlink(2) may give for a folder): treat as a folder.
            }
            descend(stack, child.name);
        }
        return topComplete;
    }

private:
    struct Frame {
        UniqueFd fd;  // closed while the folder is let go (frames 1 to m_released)
        std::vector<ChildEntry> children;
        std::size_t next = 0;
        std::string name;
        std::uint64_t inode = 0;
        bool incomplete = false;
    };

    bool push(std::vector<Frame>& stack, UniqueFd fd, std::string name, std::uint64_t inode) {
        auto children = readChildren(fd.get());
        if (!children) {
            fail(stack, name, children.error());
            if (!stack.empty()) stack.back().incomplete = true;
            return false;
        }
        Frame frame;
        frame.fd = std::move(fd);
        frame.children = std::move(children).value();
        frame.name = std::move(name);
        frame.inode = inode;
        stack.push_back(std::move(frame));
        // Let go of the shallowest descriptor beyond the budget; the top folder keeps its own.
        if (stack.size() - m_released > m_maxOpen && m_released + 2 < stack.size()) {
            stack[m_released + 1].fd.reset();
            ++m_released;
        }
        return true;
    }

    // Opens the let-go folder at the top of `stack` again as ".." of its finished child `done`
    // (still open), if it is still the same folder. Otherwise records why the removal stops.
    bool reopenParent(std::vector<Frame>& stack, const Frame& done) {
        Frame& parent = stack.back();
        int fd = ::openat(done.fd.get(), "..", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            fail(stack, {}, Error::fromErrno(errno, "openat"));
            return false;
        }
        UniqueFd reopened(fd);
        struct stat st {};
        if (::fstat(reopened.get(), &st) != 0) {
            fail(stack, {}, Error::fromErrno(errno, "fstat"));
            return false;
        }
        if (static_cast<std::uint64_t>(st.st_dev) != m_device || static_cast<std::uint64_t>(st.st_ino) != parent.inode) {
            fail(stack, {}, Error{ESTALE, "remove", {}, "a folder below it was moved away during the removal"});
            return false;
        }
        parent.fd = std::move(reopened);
        --m_released;
        return true;
    }

    void descend(std::vector<Frame>& stack, const std::string& name) {
        Frame& frame = stack.back();
        if (stack.size() > m_options.maxDepth) {
            fail(stack, name, Error{ELOOP, "remove", {}, "folders nested deeper than the removal limit"});
            frame.incomplete = true;
            return;
        }
        auto opened = openFolderBeneath(frame.fd.get(), name, O_RDONLY, RESOLVE_NO_XDEV, "openat");
        if (!opened) {
            const int code = opened.error().code;
            if (code == ENOENT) return;
            if (code == ELOOP || code == ENOTDIR) {
                // Replaced by a link or a file since it was listed: remove that entry itself,
                // which never follows it.
                if (::unlinkat(frame.fd.get(), name.c_str(), 0) == 0) {
                    ++m_report.removedFiles;
                    return;
                }
                if (errno == ENOENT) return;
                // What stops the removal is the unlink's refusal (EPERM for another user's
                // file in a sticky folder, say), not that the entry is no folder.
                fail(stack, name, Error::fromErrno(errno, "unlinkat"));
                frame.incomplete = true;
                return;
            }
            fail(stack, name, opened.error());
            frame.incomplete = true;
            return;
        }
        struct stat st {};
        if (::fstat(opened->get(), &st) != 0) {
            fail(stack, name, Error::fromErrno(errno, "fstat"));
            frame.incomplete = true;
            return;
        }
        const std::uint64_t mountId = m_mountId != 0 ? mountIdOf(opened->get()) : 0;
        if (static_cast<std::uint64_t>(st.st_dev) != m_device || (mountId != 0 && mountId != m_mountId)) {
            fail(stack, name, Error{EXDEV, "remove", {}, "another file system is mounted here"});
            frame.incomplete = true;
            return;
        }
        push(stack, std::move(opened).value(), name, static_cast<std::uint64_t>(st.st_ino));
    }

    void fail(const std::vector<Frame>& stack, const std::string& name, Error error) {
        ++m_report.failureCount;
        if (m_report.failures.size() >= RemovalReport::kMaxReportedFailures) return;
        std::string relative;
        for (std::size_t i = 1; i < stack.size(); ++i) {
            if (!relative.empty()) relative += '/';
            relative += stack[i].name;
        }
        if (!name.empty()) {
            if (!relative.empty()) relative += '/';
            relative += name;
        }
        if (error.path.empty()) error.path = relative;
        m_report.failures.push_back({std::move(relative), std::move(error)});
    }

    const RemoveOptions& m_options;
    std::size_t m_maxOpen;
    std::size_t m_released = 0;  // frames 1 to m_released hold no descriptor
    std::uint64_t m_device;
    std::uint64_t m_mountId;
    RemovalReport& m_report;
};

Error stale(std::string_view name) { return Error{ESTALE, "verify", str(name), "changed since it was identified"}; }

// A rename that must not replace anything, refused: the file system offers no such rename
// (RENAME_NOREPLACE answered EINVAL, as FUSE file systems answer it) and so cannot be moved on
// safely; any other cause as the system gives it.
Error noReplaceRenameFailed(int error, const std::string& from) {
    if (error == EINVAL) return Error{EINVAL, "renameat2", from, std::string(kNoSafeRenameMessage)};
    return Error::fromErrno(error, "renameat2", from);
}

}  // namespace

void SafeFs::setResolveMode(ResolveMode mode) noexcept { s_resolveMode.store(mode, std::memory_order_relaxed); }

ResolveMode SafeFs::resolveMode() noexcept { return s_resolveMode.load(std::memory_order_relaxed); }

bool SafeFs::openat2Available() noexcept { return s_openat2State.load(std::memory_order_relaxed) == 1; }

Result<UniqueFd> SafeFs::openRoot(std::string_view absolutePath) {
    if (absolutePath.empty() || absolutePath.front() != '/' || absolutePath.find('\0') != std::string_view::npos) {
        return Error::fromErrno(EINVAL, "open", str(absolutePath));
    }
    const std::string path(absolutePath);
    int fd = ::open(path.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        int error = errno;
        if (error == ENOTDIR || error == ELOOP) {
            struct stat st {};
            if (::lstat(path.c_str(), &st) == 0) error = S_ISLNK(st.st_mode) ? ELOOP : ENOTDIR;
        }
        return Error::fromErrno(error, "open", path);
    }
    UniqueFd handle(fd);
    struct stat st {};
    if (::fstat(fd, &st) != 0) return Error::fromErrno(errno, "fstat", path);
    if (!S_ISDIR(st.st_mode)) return Error::fromErrno(S_ISLNK(st.st_mode) ? ELOOP : ENOTDIR, "open", path);
    return handle;
}

Result<UniqueFd> SafeFs::openRootBelow(std::string_view boundary, std::string_view absolutePath) {
    const std::string root = standardizePath(boundary);
    const std::string path = standardizePath(absolutePath);
    if (root.empty() || path.empty() || root != boundary || path != absolutePath || !isWithin(path, root)) {
        return Error{EINVAL, "open", str(absolutePath), "not a standard path at or below " + str(boundary)};
    }
    // The boundary is the caller's choice (a home that is itself a link is still that home).
    const int fd = ::open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return Error::fromErrno(errno, "open", root);
    Result<UniqueFd> top{UniqueFd(fd)};
    if (path == root) return top;
    const std::string_view relative = std::string_view(path).substr(root == "/" ? 1 : root.size() + 1);
    auto below = openDirectoryBeneath(top->get(), relative);
    if (!below) {
        Error error = below.error();
        error.path = path;
        return error;
    }
    return below;
}

Result<FileStamp> SafeFs::statBelow(std::string_view boundary, std::string_view absolutePath) {
    const std::string path = standardizePath(absolutePath);
    if (path.empty() || path == boundary) {
        return Error{EINVAL, "stat", str(absolutePath), "not an entry below " + str(boundary)};
    }
    auto parent = openRootBelow(boundary, parentPath(path));
    if (!parent) return parent.error();
    auto stamp = statEntry(parent->get(), lastComponent(path));
    if (!stamp) {
        Error error = stamp.error();
        error.path = path;
        return error;
    }
    return stamp;
}

Result<UniqueFd> SafeFs::openDirectoryBeneath(int rootFd, std::string_view relativePath) {
    return openFolderBeneath(rootFd, relativePath, O_PATH, 0, "openat");
}

Result<UniqueFd> SafeFs::openReadableDirectoryBeneath(int rootFd, std::string_view relativePath) {
    return openFolderBeneath(rootFd, relativePath, O_RDONLY, 0, "openat");
}

Result<LocatedEntry> SafeFs::locate(int rootFd, std::string_view relativePath) {
    if (relativePath.empty() || !isPlainRelative(relativePath)) {
        return Error::fromErrno(EINVAL, "locate", str(relativePath));
    }
    const std::size_t slash = relativePath.rfind('/');
    const std::string_view parentPart = slash == std::string_view::npos ? std::string_view{} : relativePath.substr(0, slash);
    const std::string_view name = slash == std::string_view::npos ? relativePath : relativePath.substr(slash + 1);
    auto parent = openDirectoryBeneath(rootFd, parentPart);
    if (!parent) return parent.error();
    auto stamp = statEntry(parent->get(), name);
    if (!stamp) {
        Error error = stamp.error();
        error.path = str(relativePath);
        return error;
    }
    return LocatedEntry{std::move(parent).value(), str(name), stamp.value()};
}

Result<LocatedEntry> SafeFs::locateUnder(std::string_view rootPath, std::string_view absolutePath) {
    const std::string root = standardizePath(rootPath);
    const std::string path = standardizePath(absolutePath);
    if (root.empty() || path.empty() || root != rootPath || path != absolutePath || !isWithin(path, root)) {
        return Error{EINVAL, "locate", str(absolutePath), "not a standard path at or below " + str(rootPath)};
    }
    if (path == root) {
        if (root == "/") return Error{EINVAL, "locate", root, "the file-system root cannot be an entry"};
        auto parent = openRoot(parentPath(root));
        if (!parent) return parent.error();
        const std::string name = lastComponent(root);
        auto stamp = statEntry(parent->get(), name);
        if (!stamp) {
            Error error = stamp.error();
            error.path = root;
            return error;
        }
        return LocatedEntry{std::move(parent).value(), name, stamp.value()};
    }
    auto rootFd = openRoot(root);
    if (!rootFd) return rootFd.error();
    const std::string_view relative = std::string_view(path).substr(root == "/" ? 1 : root.size() + 1);
    auto located = locate(rootFd->get(), relative);
    if (!located) {
        Error error = located.error();
        error.path = path;
        return error;
    }
    return located;
}

Result<FileStamp> SafeFs::statHandle(int fd) { return stampAt(fd, "", AT_EMPTY_PATH, "fstat", {}); }

Result<FileStamp> SafeFs::statEntry(int dirFd, std::string_view name) {
    if (!isSingleComponent(name)) return Error::fromErrno(EINVAL, "fstatat", str(name));
    const std::string entry(name);
    return stampAt(dirFd, entry.c_str(), 0, "fstatat", entry);
}

Result<FileStamp> SafeFs::statPath(std::string_view absolutePath) {
    if (absolutePath.empty() || absolutePath.front() != '/' || absolutePath.find('\0') != std::string_view::npos) {
        return Error::fromErrno(EINVAL, "lstat", str(absolutePath));
    }
    const std::string path(absolutePath);
    return stampAt(AT_FDCWD, path.c_str(), 0, "lstat", path);
}

std::optional<std::string> SafeFs::heldPath(int fd) {
    if (fd < 0) return std::nullopt;
    std::string path = "/proc/self/fd/" + std::to_string(fd);
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
    return path;
}

Status SafeFs::verify(int parentFd, std::string_view name, const FileStamp& expected) {
    if (!isSingleComponent(name)) return Error::fromErrno(EINVAL, "verify", str(name));
    // The entry itself, never followed, is what the removal or rename that follows acts on, by
    // its name in the held folder: its stamp at this moment is the check. A handle opened on it
    // first would add nothing (it is not what is acted on) but three more system calls.
    auto onEntry = statEntry(parentFd, name);
    if (!onEntry) return onEntry.error();
    if (expected.kind != FileKind::Symlink && onEntry->kind == FileKind::Symlink) {
        return Error::fromErrno(ELOOP, "verify", str(name));
    }
    if (!(onEntry.value() == expected)) return stale(name);
    return {};
}

Result<RemovalReport> SafeFs::remove(int parentFd, std::string_view name, const FileStamp& expected,
                                     const RemoveOptions& options) {
    if (!isSingleComponent(name)) return Error::fromErrno(EINVAL, "remove", str(name));
    const std::string entry(name);
    RemovalReport report;

    if (expected.kind != FileKind::Directory) {
        if (auto checked = verify(parentFd, entry, expected); !checked) return checked.error();
        // A folder swapped in after the check makes this fail with EISDIR: nothing is removed.
        if (::unlinkat(parentFd, entry.c_str(), 0) != 0) return Error::fromErrno(errno, "unlinkat", entry);
        report.removedFiles = 1;
        report.entryRemoved = true;
        return report;
    }

    int fd = ::openat(parentFd, entry.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        int error = classifyOpenFailure(parentFd, entry.c_str(), errno);
        if (error == ENOTDIR) return stale(entry);
        return Error::fromErrno(error, "openat", entry);
    }
    UniqueFd top(fd);
    auto onHandle = statHandle(top.get());
    if (!onHandle) return onHandle.error();
    auto onEntry = statEntry(parentFd, entry);
    if (!onEntry) return onEntry.error();
    if (onEntry->kind == FileKind::Symlink) return Error::fromErrno(ELOOP, "verify", entry);
    if (!(onHandle.value() == expected) || !(onEntry.value() == expected)) return stale(entry);

    auto parentStamp = statHandle(parentFd);
    if (!parentStamp) return parentStamp.error();
    const std::uint64_t mountId = mountIdOf(top.get());
    const std::uint64_t parentMountId = mountIdOf(parentFd);
    if (parentStamp->device != expected.device || (mountId != 0 && parentMountId != 0 && mountId != parentMountId)) {
        return Error{EXDEV, "remove", entry, "a mount point cannot be removed"};
    }

    TreeRemover remover(options, expected.device, mountId, report);
    if (!remover.emptyFolder(std::move(top), expected.inode)) return report;
    // A link or a file swapped in for the emptied folder makes AT_REMOVEDIR fail with ENOTDIR.
    if (::unlinkat(parentFd, entry.c_str(), AT_REMOVEDIR) != 0) {
        ++report.failureCount;
        if (report.failures.size() < RemovalReport::kMaxReportedFailures) {
            report.failures.push_back({"", Error::fromErrno(errno, "unlinkat", entry)});
        }
        return report;
    }
    ++report.removedDirectories;
    report.entryRemoved = true;
    return report;
}

namespace {

// SafeFs::move, and SafeFs::moveToReservedName when `reserved`.
Status moveChecked(int parentFd, std::string_view name, const FileStamp& expected, int destinationDirFd,
                   std::string_view destinationName, bool reserved) {
    if (!isSingleComponent(name)) return Error::fromErrno(EINVAL, "rename", str(name));
    if (!isSingleComponent(destinationName)) return Error::fromErrno(EINVAL, "rename", str(destinationName));
    if (auto checked = SafeFs::verify(parentFd, name, expected); !checked) return checked.error();
    const std::string from(name);
    const std::string to(destinationName);
    if (::renameat2(parentFd, from.c_str(), destinationDirFd, to.c_str(), RENAME_NOREPLACE) != 0) {
        const int error = errno;
        if (error != EINVAL || !reserved) return noReplaceRenameFailed(error, from);
        // The file system cannot rename without replacing. The caller reserved the destination
        // name, so no one who keeps to the rule that reserved it makes an entry of that name;
        // one already there (a stray) is never replaced: the move is refused as taken.
        struct stat there {};
        if (::fstatat(destinationDirFd, to.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0) {
            return Error::fromErrno(EEXIST, "renameat2", to);
        }
        if (errno != ENOENT) return Error::fromErrno(errno, "fstatat", to);
        if (::renameat(parentFd, from.c_str(), destinationDirFd, to.c_str()) != 0) {
            return noReplaceRenameFailed(errno, from);
        }
    }
    // Whatever was moved is now under `to`; make sure it is the object that was checked.
    // Size and times are left out: moving a folder may touch them.
    auto moved = SafeFs::statEntry(destinationDirFd, to);
    if (moved && moved->device == expected.device && moved->inode == expected.inode && moved->kind == expected.kind) {
        return {};
    }
    // Something else is under `to` now: an object swapped in at the source in the instant
    // between the check and the rename, or one put in the moved object's place since. Which of
    // the two it is cannot be told, and neither was ever identified, so nothing is moved again:
    // the destination is left as it is and the move is reported stale.
    return Error{ESTALE, "renameat2", to, "the object at the destination is not the one that was moved"};
}

}  // namespace

Status SafeFs::move(int parentFd, std::string_view name, const FileStamp& expected, int destinationDirFd,
                    std::string_view destinationName) {
    return moveChecked(parentFd, name, expected, destinationDirFd, destinationName, false);
}

Status SafeFs::moveToReservedName(int parentFd, std::string_view name, const FileStamp& expected,
                                  int destinationDirFd, std::string_view destinationName) {
    return moveChecked(parentFd, name, expected, destinationDirFd, destinationName, true);
}

Status SafeFs::removeMovedAside(int parentFd, std::string_view name, const FileStamp& expected) {
    if (!isSingleComponent(name)) return Error::fromErrno(EINVAL, "remove", str(name));
    if (expected.kind == FileKind::Directory) return Error::fromErrno(EISDIR, "remove", str(name));
    // Checked first, so an entry that is plainly not the expected one is never moved at all.
    if (auto checked = verify(parentFd, name, expected); !checked) return checked.error();
    const std::string entry(name);
    std::string aside;
    for (int attempt = 0;; ++attempt) {
        aside = ".sorvi-removing-" + randomHex(8);
        if (::renameat2(parentFd, entry.c_str(), parentFd, aside.c_str(), RENAME_NOREPLACE) == 0) break;
        // A private name taken by chance is drawn again; anything else fails with nothing moved.
        if (errno != EEXIST || attempt == 7) return noReplaceRenameFailed(errno, entry);
    }
    // Whatever was under the name at the instant of the rename is now under the private name,
    // which nothing else uses: that object, and only it, is judged.
    auto moved = statEntry(parentFd, aside);
    if (moved && *moved == expected) {
        if (::unlinkat(parentFd, aside.c_str(), 0) != 0) {
            const int error = errno;
            if (::renameat2(parentFd, aside.c_str(), parentFd, entry.c_str(), RENAME_NOREPLACE) == 0) {
                return Error::fromErrno(error, "unlinkat", entry);
            }
            // The entry could be neither removed nor put back: it is told where it stayed.
            return Error{error, "unlinkat", entry,
                         std::string(std::strerror(error)) + "; the entry could not be put back and stays beside it as " +
                             aside};
        }
        return {};
    }
    if (::renameat2(parentFd, aside.c_str(), parentFd, entry.c_str(), RENAME_NOREPLACE) == 0) return stale(entry);
    if (errno == EEXIST) {
        return Error{EEXIST, "remove", entry,
                     "changed while it was being removed, and another entry took its name; the entry found is kept "
                     "beside it as " + aside};
    }
    return Error::fromErrno(errno, "renameat2", aside);
}

Result<std::string> SafeFs::readLink(int dirFd, std::string_view name) {
    if (!isSingleComponent(name)) return Error::fromErrno(EINVAL, "readlinkat", str(name));
    return readLinkAt(dirFd, name);
}

Result<UniqueFd> behindlinks::openPastLinks(int dirFd, std::string_view relativePath) {
    if (relativePath.empty() || !isPlainRelative(relativePath)) return Error::fromErrno(EINVAL, "openat", str(relativePath));
    const std::string path(relativePath);
    const int fd = ::openat(dirFd, path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return Error::fromErrno(errno, "openat", path);
    return UniqueFd(fd);
}

Result<std::vector<FileStamp>> behindlinks::enclosingFolders(int folderFd) {
    struct stat st {};
    if (::fstat(folderFd, &st) != 0) return Error::fromErrno(errno, "fstat", {});
    if (!S_ISDIR(st.st_mode)) return Error::fromErrno(ENOTDIR, "fstat", {});
    // A removed folder keeps its handle, and its ".." may still lead to where it was.
    if (st.st_nlink == 0) return Error{ENOENT, "fstat", {}, "the folder was removed"};
    const int first = ::fcntl(folderFd, F_DUPFD_CLOEXEC, 0);
    if (first < 0) return Error::fromErrno(errno, "fcntl", {});
    UniqueFd current(first);
    std::uint64_t device = st.st_dev;
    std::uint64_t inode = st.st_ino;
    std::vector<FileStamp> folders;
    // Deeper than any path the kernel resolves: a bound against a tree that changes while it is climbed.
    constexpr std::size_t kMostFolders = PATH_MAX / 2;
    while (folders.size() < kMostFolders) {
        const int parent = ::openat(current.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (parent < 0) return Error::fromErrno(errno, "openat", "..");
        UniqueFd above(parent);
        auto stamp = SafeFs::statHandle(above.get());
        if (!stamp) return stamp.error();
        // The root is its own parent.
        if (stamp->device == device && stamp->inode == inode) return folders;
        device = stamp->device;
        inode = stamp->inode;
        folders.push_back(std::move(stamp).value());
        current = std::move(above);
    }
    return Error{ELOOP, "openat", "..", "too many folders above"};
}

Status SafeFs::setDirectoryMode(std::string_view absolutePath, unsigned mode) {
    auto folder = openRoot(absolutePath);
    if (!folder) return folder.error();
    // fchmod refuses O_PATH handles: reopen the folder itself (".") for reading.
    int fd = ::openat(folder->get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return Error::fromErrno(errno, "openat", str(absolutePath));
    UniqueFd handle(fd);
    if (::fchmod(handle.get(), static_cast<mode_t>(mode & 07777)) != 0) {
        return Error::fromErrno(errno, "fchmod", str(absolutePath));
    }
    return {};
}

std::string SafeFs::resolvedPath(std::string_view absolutePath) {
    std::string path = standardizePath(absolutePath);
    if (path.empty()) return {};
    std::string rest;
    for (;;) {
        char buffer[PATH_MAX];
        if (::realpath(path.c_str(), buffer) != nullptr) {
            std::string resolved(buffer);
            if (!rest.empty()) resolved = standardizePath(resolved + "/" + rest);
            return resolved;
        }
        if (path == "/") return standardizePath("/" + rest);
        const std::string last = lastComponent(path);
        rest = rest.empty() ? last : last + "/" + rest;
        path = parentPath(path);
    }
}

}  // namespace sorvi::platform
