#include "platform/TreeWalker.h"

#include <fcntl.h>
#include <linux/io_uring.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cerrno>
#include <cstring>
#include <memory>

#include "platform/DirStream.h"
#include "platform/FileSystemKinds.h"
#include "platform/Paths.h"
#include "platform/TerminatedPath.h"
#include "platform/UniqueFd.h"

namespace sorvi::platform {
namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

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

TreeEntryStat TreeEntryStat::fromStat(const struct ::stat& s) noexcept {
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

bool TreeEntryStat::isDirectory() const noexcept { return S_ISDIR(mode); }
bool TreeEntryStat::isRegularFile() const noexcept { return S_ISREG(mode); }
bool TreeEntryStat::isSymbolicLink() const noexcept { return S_ISLNK(mode); }

Result<TreeEntryStat> lstatPath(std::string_view path) {
    const TerminatedPath text(path);
    struct stat s {};
    if (::lstat(text.c_str(), &s) != 0) {
        return Error::fromErrno(errno, "lstat", text.text());
    }
    return TreeEntryStat::fromStat(s);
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
    struct stat s {};
    if (::fstatat(folderFd, text.c_str(), &s, AT_SYMLINK_NOFOLLOW) != 0) {
        return Error::fromErrno(errno, "fstatat", text.text());
    }
    return TreeEntryStat::fromStat(s);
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

namespace {

// Whether `name` names an entry of a folder (no separators, no NUL), copied NUL-terminated into
// `out`.
bool copyEntryName(std::string_view name, char (&out)[NAME_MAX + 1]) {
    if (name.empty() || name.size() > NAME_MAX || name.find('/') != std::string_view::npos ||
        name.find('\0') != std::string_view::npos) {
        return false;
    }
    name.copy(out, name.size());
    out[name.size()] = '\0';
    return true;
}

constexpr int kRegularFileFlags = O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY;

// Opens `name` in the folder `dirFd` to read its first bytes. Looking at a file is not using it:
// its access time stays as it was (O_NOATIME; refused for a file of another owner, which is
// opened without it).
int openRegularAt(int dirFd, const char* name) {
    const int fd = ::openat(dirFd, name, kRegularFileFlags | O_NOATIME);
    if (fd >= 0 || errno != EPERM) return fd;
    return ::openat(dirFd, name, kRegularFileFlags);
}

// Reads from the start of the open regular file until `buffer` is full or the file ended,
// `filled` bytes of it being read already. A file no longer than the buffer is read in one call:
// the end it reports is the size the handle was just stamped with, so no second read is needed
// to find it.
std::optional<std::size_t> readRegularHead(int fd, const struct stat& status, std::span<char> buffer,
                                           std::size_t filled = 0) {
    const std::size_t known = status.st_size > 0 ? static_cast<std::size_t>(status.st_size) : 0;
    while (filled < buffer.size()) {
        if (filled > 0 && known > 0 && filled >= known) break;
        const ssize_t count = ::pread(fd, buffer.data() + filled, buffer.size() - filled, static_cast<off_t>(filled));
        if (count < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        if (count == 0) break;
        filled += static_cast<std::size_t>(count);
    }
    return filled;
}

}  // namespace

std::optional<std::string> readRegularFileHeadAt(int dirFd, std::string_view name, std::size_t maxBytes,
                                                const TreeEntryStat* expected) {
    char text[NAME_MAX + 1];
    if (!copyEntryName(name, text)) return std::nullopt;
    const UniqueFd fd(openRegularAt(dirFd, text));
    if (!fd) return std::nullopt;
    struct stat status {};
    if (::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
    if (expected != nullptr && (static_cast<std::uint64_t>(status.st_dev) != expected->device ||
                                static_cast<std::uint64_t>(status.st_ino) != expected->inode)) {
        return std::nullopt;
    }
    std::string buffer(maxBytes, '\0');
    const auto filled = readRegularHead(fd.get(), status, buffer);
    if (!filled) return std::nullopt;
    buffer.resize(*filled);
    return buffer;
}

Result<RegularFileHead> examineRegularFileAt(int dirFd, std::string_view name, std::span<char> buffer) {
    char text[NAME_MAX + 1];
    if (!copyEntryName(name, text)) return Error::fromErrno(EINVAL, "openat", std::string(name));
    struct stat status {};
    const UniqueFd fd(openRegularAt(dirFd, text));
    if (!fd) {
        const int openError = errno;
        // Gone, or replaced by a link (ELOOP): nothing to examine. Otherwise it may still be a
        // file this process cannot open, whose status is all there is to know.
        if (openError == ENOENT || openError == ELOOP || openError == ENOTDIR) {
            return Error::fromErrno(openError, "openat", text);
        }
        if (::fstatat(dirFd, text, &status, AT_SYMLINK_NOFOLLOW) != 0) return Error::fromErrno(errno, "fstatat", text);
        if (!S_ISREG(status.st_mode)) return Error::fromErrno(EINVAL, "fstatat", text);
        return RegularFileHead{TreeEntryStat::fromStat(status), std::nullopt};
    }
    if (::fstat(fd.get(), &status) != 0) return Error::fromErrno(errno, "fstat", text);
    if (!S_ISREG(status.st_mode)) return Error::fromErrno(EINVAL, "fstat", text);
    return RegularFileHead{TreeEntryStat::fromStat(status), readRegularHead(fd.get(), status, buffer)};
}

// A submission ring of one thread: operations are queued, then submitted together with one
// kernel entry that also waits for them all to complete.
struct RegularFileExaminer::Ring {
    int fd = -1;
    void* rings = MAP_FAILED;
    std::size_t ringsBytes = 0;
    void* entries = MAP_FAILED;
    std::size_t entriesBytes = 0;
    unsigned* sqTail = nullptr;
    unsigned sqMask = 0;
    unsigned* sqArray = nullptr;
    unsigned* cqHead = nullptr;
    unsigned* cqTail = nullptr;
    unsigned cqMask = 0;
    io_uring_cqe* cqes = nullptr;
    io_uring_sqe* sqes = nullptr;
    unsigned tail = 0;
    unsigned queued = 0;

    Ring() = default;
    Ring(const Ring&) = delete;
    Ring& operator=(const Ring&) = delete;
    ~Ring() {
        if (entries != MAP_FAILED) ::munmap(entries, entriesBytes);
        if (rings != MAP_FAILED) ::munmap(rings, ringsBytes);
        if (fd >= 0) ::close(fd);
    }

    static std::unique_ptr<Ring> open(unsigned size) {
        auto ring = std::make_unique<Ring>();
        io_uring_params params{};
        // One thread submits and reaps, and only when it waits: completions need no interrupt.
        // An operation that cannot start does not hold back the ones after it.
        params.flags = IORING_SETUP_SINGLE_ISSUER | IORING_SETUP_DEFER_TASKRUN | IORING_SETUP_SUBMIT_ALL;
        ring->fd = static_cast<int>(::syscall(__NR_io_uring_setup, size, &params));
        if (ring->fd < 0 && errno == EINVAL) {
            params = io_uring_params{};
            ring->fd = static_cast<int>(::syscall(__NR_io_uring_setup, size, &params));
        }
        if (ring->fd < 0) return nullptr;  // no rings here (old kernel, turned off, filtered)
        if ((params.features & IORING_FEAT_SINGLE_MMAP) == 0 || params.sq_entries < size ||
            params.cq_entries < size) {
            return nullptr;
        }
        ring->ringsBytes = std::max<std::size_t>(params.sq_off.array + params.sq_entries * sizeof(unsigned),
                                                 params.cq_off.cqes + params.cq_entries * sizeof(io_uring_cqe));
        ring->rings = ::mmap(nullptr, ring->ringsBytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, ring->fd,
                             IORING_OFF_SQ_RING);
        if (ring->rings == MAP_FAILED) return nullptr;
        ring->entriesBytes = params.sq_entries * sizeof(io_uring_sqe);
        ring->entries = ::mmap(nullptr, ring->entriesBytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE,
                               ring->fd, IORING_OFF_SQES);
        if (ring->entries == MAP_FAILED) return nullptr;
        auto* base = static_cast<char*>(ring->rings);
        ring->sqTail = reinterpret_cast<unsigned*>(base + params.sq_off.tail);
        ring->sqMask = *reinterpret_cast<unsigned*>(base + params.sq_off.ring_mask);
        ring->sqArray = reinterpret_cast<unsigned*>(base + params.sq_off.array);
        ring->cqHead = reinterpret_cast<unsigned*>(base + params.cq_off.head);
        ring->cqTail = reinterpret_cast<unsigned*>(base + params.cq_off.tail);
        ring->cqMask = *reinterpret_cast<unsigned*>(base + params.cq_off.ring_mask);
        ring->cqes = reinterpret_cast<io_uring_cqe*>(base + params.cq_off.cqes);
        ring->sqes = static_cast<io_uring_sqe*>(ring->entries);
        ring->tail = *ring->sqTail;
        return ring;
    }

    io_uring_sqe& queue(std::uint8_t opcode, int target, std::uint64_t tag) {
        const unsigned slot = tail & sqMask;
        sqArray[slot] = slot;
        io_uring_sqe& entry = sqes[slot];
        std::memset(&entry, 0, sizeof entry);
        entry.opcode = opcode;
        entry.fd = target;
        entry.user_data = tag;
        ++tail;
        ++queued;
        return entry;
    }

    // Submits what was queued and waits until each has completed, handing each completion's tag
    // and result to `done`. False when the ring failed: the operations not reported did not run.
    template <typename Done>
    bool run(Done&& done) {
        const unsigned count = queued;
        queued = 0;
        __atomic_store_n(sqTail, tail, __ATOMIC_RELEASE);
        unsigned toSubmit = count;
        unsigned completed = 0;
        const auto reap = [&] {
            unsigned head = *cqHead;
            const unsigned end = __atomic_load_n(cqTail, __ATOMIC_ACQUIRE);
            for (; head != end; ++head) {
                const io_uring_cqe& completion = cqes[head & cqMask];
                done(completion.user_data, completion.res);
                ++completed;
            }
            __atomic_store_n(cqHead, head, __ATOMIC_RELEASE);
        };
        // A kernel short of resources (EAGAIN, EBUSY) is asked again a few times, then the ring given up.
        int refusals = 0;
        while (completed < count) {
            const long entered = ::syscall(__NR_io_uring_enter, fd, toSubmit, count - completed, IORING_ENTER_GETEVENTS,
                                           nullptr, 0);
            if (entered < 0) {
                if (errno != EINTR && ((errno != EAGAIN && errno != EBUSY) || ++refusals > 100)) return false;
            } else {
                toSubmit -= std::min<unsigned>(toSubmit, static_cast<unsigned>(entered));
            }
            reap();
        }
        return true;
    }
};

RegularFileExaminer::RegularFileExaminer(bool allowRing) {
    if (allowRing) m_ring = Ring::open(static_cast<unsigned>(batchLimit));
}

RegularFileExaminer::~RegularFileExaminer() = default;

bool RegularFileExaminer::usesRing() const noexcept { return m_ring != nullptr; }

void RegularFileExaminer::examine(std::span<const Request> requests, std::vector<Result<RegularFileHead>>& results) {
    results.clear();
    if (!m_ring || requests.size() > batchLimit) {
        for (const Request& request : requests) {
            results.push_back(examineRegularFileAt(request.dirFd, request.name, request.buffer));
        }
        return;
    }
    const std::size_t count = requests.size();
    std::array<char[NAME_MAX + 1], batchLimit> names;
    std::array<int, batchLimit> fds;
    std::array<int, batchLimit> openErrors;
    std::array<struct stat, batchLimit> statuses;
    std::array<std::optional<Error>, batchLimit> failures;
    std::array<std::optional<std::size_t>, batchLimit> heads;
    fds.fill(-1);
    openErrors.fill(0);

    Ring& ring = *m_ring;
    for (std::size_t i = 0; i < count; ++i) {
        if (!copyEntryName(requests[i].name, names[i])) {
            failures[i] = Error::fromErrno(EINVAL, "openat", std::string(requests[i].name));
            continue;
        }
        io_uring_sqe& open = ring.queue(IORING_OP_OPENAT, requests[i].dirFd, i);
        open.addr = reinterpret_cast<std::uintptr_t>(names[i]);
        // Refused for a file of another owner: examined on its own below, opened as openRegularAt does.
        open.open_flags = static_cast<std::uint32_t>(kRegularFileFlags | O_NOATIME);
    }
    bool ringFailed = !ring.run([&](std::uint64_t i, int result) {
        if (result >= 0) {
            fds[i] = result;
        } else {
            openErrors[i] = -result;
        }
    });
    if (ringFailed) {
        // Only what the ring reported ran: every file it did not open is examined on its own below.
        for (std::size_t i = 0; i < count; ++i) {
            if (!failures[i] && fds[i] < 0 && openErrors[i] == 0) openErrors[i] = EAGAIN;
        }
    }

    for (std::size_t i = 0; i < count; ++i) {
        if (fds[i] < 0) continue;
        if (::fstat(fds[i], &statuses[i]) != 0) {
            failures[i] = Error::fromErrno(errno, "fstat", names[i]);
        } else if (!S_ISREG(statuses[i].st_mode)) {
            failures[i] = Error::fromErrno(EINVAL, "fstat", names[i]);
        } else if (ringFailed) {
            heads[i] = readRegularHead(fds[i], statuses[i], requests[i].buffer);
        } else {
            io_uring_sqe& read = ring.queue(IORING_OP_READ, fds[i], i);
            read.addr = reinterpret_cast<std::uintptr_t>(requests[i].buffer.data());
            read.len = static_cast<std::uint32_t>(requests[i].buffer.size());
            read.off = 0;
        }
    }
    if (!ringFailed) {
        std::array<int, batchLimit> readResults;
        readResults.fill(-EAGAIN);
        ringFailed = !ring.run([&](std::uint64_t i, int result) { readResults[i] = result; });
        for (std::size_t i = 0; i < count; ++i) {
            if (fds[i] < 0 || failures[i]) continue;
            const int result = readResults[i];
            if (result >= 0) {
                // A short read goes on from where it stopped, as one by one.
                heads[i] = readRegularHead(fds[i], statuses[i], requests[i].buffer, static_cast<std::size_t>(result));
            } else if (result == -EINTR || result == -EAGAIN) {
                heads[i] = readRegularHead(fds[i], statuses[i], requests[i].buffer);
            }  // any other error leaves the head out, as one by one
        }
    }

    for (std::size_t i = 0; i < count; ++i) {
        if (fds[i] < 0) continue;
        if (ringFailed) {
            ::close(fds[i]);
        } else {
            ring.queue(IORING_OP_CLOSE, fds[i], i);
        }
    }
    if (!ringFailed && !ring.run([](std::uint64_t, int) {})) {
        // The descriptors the ring did not report closed stay open; the ring is not used again.
        ringFailed = true;
    }

    for (std::size_t i = 0; i < count; ++i) {
        const Request& request = requests[i];
        if (failures[i]) {
            results.push_back(std::move(*failures[i]));
        } else if (fds[i] >= 0) {
            results.push_back(RegularFileHead{TreeEntryStat::fromStat(statuses[i]), heads[i]});
        } else if (openErrors[i] == ENOENT || openErrors[i] == ELOOP || openErrors[i] == ENOTDIR) {
            results.push_back(Error::fromErrno(openErrors[i], "openat", names[i]));
        } else {
            // Not opened for another reason (no permission, out of descriptors): as one by one,
            // now that the batch's descriptors are closed.
            results.push_back(examineRegularFileAt(request.dirFd, request.name, request.buffer));
        }
    }
    if (ringFailed) m_ring.reset();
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

    std::vector<Level> stack;
    stack.push_back(Level{std::move(rootDir), path.size(), 0, rootDevice});
    while (!stack.empty()) {
        Level& level = stack.back();
        path.resize(level.pathLength);
        auto next = level.dir.next();
        if (!next || !next.value()) {
            if (!next) {
                const std::string folder = path.empty() ? std::string("/") : path;
                onError(Failure{folder, next.error().code, Step::Read});
            }
            stack.pop_back();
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
        struct stat s {};
        if (::fstatat(parentFd, rawName, &s, AT_SYMLINK_NOFOLLOW) != 0) {
            onError(Failure{path, errno, Step::Stat});
            continue;
        }
        const TreeEntryStat stat = TreeEntryStat::fromStat(s);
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
        // Opened with O_DIRECTORY: a folder.
        DirStream child = DirStream::adoptOpenedFolder(std::move(childFd));
        // `level` may dangle after the push; nothing uses it below.
        stack.push_back(Level{std::move(child), path.size(), depth, stat.device});
    }
    return {};
}

}  // namespace sorvi::platform
