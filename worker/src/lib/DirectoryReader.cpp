/*
 * Opens directories, reads their raw entries and fills in the status of the objects found, as the
 * system-call layer under a directory walk. Status comes from statx until the kernel answers
 * ENOSYS; a shared flag then sends every thread to the older stat calls, which leave the mount
 * unset. Failures are reported through errno, except that fill() returns the error number. File
 * systems are classified separately, from statfs and, for tmpfs look-alikes, the mount table.
 */
#include "worker/src/lib/DirectoryReader.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "platform/FileSystemKinds.h"
#include "platform/FileTimes.h"

namespace sorvi::worker {

namespace {

// Turns 512-byte blocks into bytes, saturating instead of overflowing: 8 blocks give 4096, while
// 2^54 blocks would be 2^63 bytes and give 2^63 - 1.
std::int64_t clampBlocks(std::uint64_t blocks) noexcept {
    constexpr std::uint64_t limit = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) / 512;
    if (blocks > limit) return std::numeric_limits<std::int64_t>::max();
    return static_cast<std::int64_t>(blocks * 512);
}

std::int64_t clampSize(std::uint64_t size) noexcept {
    if (size > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::numeric_limits<std::int64_t>::max();
    return static_cast<std::int64_t>(size);
}

EntryKind kindOfMode(unsigned mode) noexcept {
    switch (mode & S_IFMT) {
        case S_IFREG: return EntryKind::File;
        case S_IFDIR: return EntryKind::Directory;
        case S_IFLNK: return EntryKind::Symlink;
        default: return EntryKind::Other;
    }
}

void fromStat(const struct stat& st, EntryStatus& status) noexcept {
    status.kind = kindOfMode(st.st_mode);
    // struct stat carries neither the mount root attribute nor a mount identity, so both are
    // cleared here; otherwise a reused status would keep the values of an earlier object.
    status.isMountRoot = false;
    status.device = static_cast<std::uint64_t>(st.st_dev);
    status.inode = static_cast<std::uint64_t>(st.st_ino);
    status.linkCount = static_cast<std::uint64_t>(st.st_nlink);
    status.allocatedBytes = clampBlocks(static_cast<std::uint64_t>(st.st_blocks));
    status.logicalBytes = st.st_size < 0 ? 0 : clampSize(static_cast<std::uint64_t>(st.st_size));
    status.mount.reset();
}

bool hasNul(std::string_view text) noexcept {
    return text.find('\0') != std::string_view::npos;
}

// A NUL-terminated copy only when the view is not already terminated in place.
class CName {
public:
    // Copies the text each time, since a view cannot tell whether a NUL follows it. The pointer
    // from get() is valid only while this object lives.
    explicit CName(std::string_view text) : m_copy(text) {}
    [[nodiscard]] const char* get() const noexcept { return m_copy.c_str(); }

private:
    std::string m_copy;
};

// Set once when the kernel has no statx; read by every walker thread.
std::atomic<bool> s_statxMissing{false};

// Whether the mount with this device number is a devtmpfs, from /proc/self/mountinfo
// (fields: id parent major:minor root mountpoint options ... - fstype source options).
bool isDevtmpfsDevice(std::uint64_t device) noexcept {
    const int fd = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    std::string table;
    char chunk[8192];
    // The table may arrive in several pieces, so reading goes on until read returns 0; an
    // interrupted read is repeated.
    while (true) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        table.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(fd);
    const std::string wanted = std::to_string(major(device)) + ":" + std::to_string(minor(device));
    std::size_t start = 0;
    while (start < table.size()) {
        std::size_t end = table.find('\n', start);
        if (end == std::string::npos) end = table.size();
        const std::string_view line(table.data() + start, end - start);
        // Advanced before the checks below, so that each continue moves on to the next line.
        start = end + 1;
        // third field
        std::size_t a = line.find(' ');
        if (a == std::string_view::npos) continue;
        a = line.find(' ', a + 1);
        if (a == std::string_view::npos) continue;
        // In "25 30 0:6 / /dev rw - devtmpfs dev rw", a ends at the second space and b at the
        // third, which leaves "0:6". Without a third space b is npos, and the length is still
        // large enough to take the rest of the line.
        const std::size_t b = line.find(' ', a + 1);
        if (line.substr(a + 1, b - a - 1) != wanted) continue;
        // The number of optional fields before the separator varies, so the type is found by the
        // separator and not by counting fields.
        const std::size_t dash = line.find(" - ");
        if (dash == std::string_view::npos) continue;
        const std::size_t typeEnd = line.find(' ', dash + 3);
        if (line.substr(dash + 3, typeEnd - dash - 3) == "devtmpfs") return true;
    }
    return false;
}

// The status of `name` relative to `dirFd` by statx with `flags`, its mount read as every reader
// of the application reads it (platform::readMountMarkAt), so that the walk's record and a later
// read of the same object agree. False with errno on failure.
bool statxAt(int dirFd, const char* name, int flags, EntryStatus& status) noexcept {
    struct statx sx;
    const unsigned mask = STATX_TYPE | STATX_MODE | STATX_NLINK | STATX_INO | STATX_SIZE | STATX_BLOCKS | STATX_BTIME |
                          platform::statxMountRequest();
    if (::statx(dirFd, name, flags, mask, &sx) != 0) return false;
    std::uint64_t mount = 0;
    // The helper returns its error as a value, while callers of this function look at errno, and
    // ENOSYS there makes them switch to the older calls.
    if (const int error = platform::readMountMarkAt(dirFd, name, flags, mask, sx, mount); error != 0) {
        errno = error;
        return false;
    }
    status.kind = kindOfMode(sx.stx_mode);
    // The attribute counts only when the mask says that it is supported here; otherwise the object
    // is reported as no mount root.
    status.isMountRoot =
        (sx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0 && (sx.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
    // Joined with makedev so that the number has the same form as st_dev from the stat calls.
    status.device = static_cast<std::uint64_t>(makedev(sx.stx_dev_major, sx.stx_dev_minor));
    status.inode = sx.stx_ino;
    status.linkCount = sx.stx_nlink;
    status.allocatedBytes = clampBlocks(sx.stx_blocks);
    status.logicalBytes = clampSize(sx.stx_size);
    status.mount = mount;
    return true;
}

}  // namespace

platform::UniqueFd openDirectoryAt(int parentFd, std::string_view name) {
    // An embedded NUL would cut the name short and open a different entry, so such a name is
    // answered as not existing.
    if (hasNul(name) || name.empty()) {
        errno = ENOENT;
        return platform::UniqueFd();
    }
    const CName cname(name);
    return openDirectoryAt(parentFd, cname.get());
}

platform::UniqueFd openDirectoryAt(int parentFd, const char* name) {
    if (name[0] == '\0') {
        errno = ENOENT;
        return platform::UniqueFd();
    }
    int fd;
    do {
        // O_NOFOLLOW makes a symlink in the last component fail instead of leading the walk
        // elsewhere, and O_DIRECTORY refuses anything that is not a directory.
        fd = ::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    return platform::UniqueFd(fd);
}

bool statEntryAt(int dirFd, std::string_view name, EntryStatus& status) {
    if (hasNul(name) || name.empty()) {
        errno = ENOENT;
        return false;
    }
    const CName cname(name);
    return statEntryAt(dirFd, cname.get(), status);
}

bool statEntryAt(int dirFd, const char* name, EntryStatus& status) {
    if (name[0] == '\0') {
        errno = ENOENT;
        return false;
    }
    if (!s_statxMissing) {
        if (statxAt(dirFd, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT | AT_STATX_DONT_SYNC, status)) return true;
        // Only a missing system call leads to the fallback; an error such as ENOENT or EACCES
        // belongs to the entry and is returned. Several threads may get this far at once, which
        // does no harm as they all store true.
        if (errno != ENOSYS) return false;
        s_statxMissing = true;
    }
    struct stat st;
    if (::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT) != 0) return false;
    fromStat(st, status);
    return true;
}

bool statFd(int fd, EntryStatus& status) {
    if (!s_statxMissing) {
        // The empty name with AT_EMPTY_PATH makes statx describe the open descriptor itself.
        if (statxAt(fd, "", AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW | AT_STATX_DONT_SYNC, status)) return true;
        if (errno != ENOSYS) return false;
        s_statxMissing = true;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0) return false;
    fromStat(st, status);
    return true;
}

bool statFollowing(std::string_view path, EntryStatus& status) {
    if (hasNul(path) || path.empty()) {
        errno = ENOENT;
        return false;
    }
    const CName cpath(path);
    // stat follows symlinks, unlike the lookups above, so the status is that of the target and a
    // dangling link fails.
    struct stat st;
    if (::stat(cpath.get(), &st) != 0) return false;
    fromStat(st, status);
    return true;
}

namespace {

bool isPseudoFileSystemType(int dirFd, const struct statfs& fs) noexcept {
    // Going through unsigned long keeps a magic number with its top bit set from being
    // sign-extended where f_type is 32 bits wide.
    if (platform::isKernelFileSystemMagic(static_cast<std::uint64_t>(static_cast<unsigned long>(fs.f_type)))) {
        return true;
    }
    // devtmpfs reports the tmpfs magic number; only the mount table tells it apart.
    if (static_cast<unsigned long>(fs.f_type) == TMPFS_MAGIC) {
        struct stat st;
        if (::fstat(dirFd, &st) == 0) return isDevtmpfsDevice(static_cast<std::uint64_t>(st.st_dev));
    }
    return false;
}

}  // namespace

bool isPseudoFileSystem(int dirFd) noexcept {
    struct statfs fs;
    if (::fstatfs(dirFd, &fs) != 0) return false;
    return isPseudoFileSystemType(dirFd, fs);
}

FileSystemKind fileSystemKindOf(int dirFd) noexcept {
    FileSystemKind kind;
    struct statfs fs;
    // On failure the caller gets the default-constructed kind, so an error looks the same as those
    // defaults.
    if (::fstatfs(dirFd, &fs) != 0) return kind;
    kind.pseudo = isPseudoFileSystemType(dirFd, fs);
    kind.fillsWholeReads = static_cast<unsigned long>(fs.f_type) == EXT4_SUPER_MAGIC;
    kind.blockSize = fs.f_bsize > 0 ? static_cast<std::uint64_t>(fs.f_bsize) : 0;
    return kind;
}

int DirectoryReader::fill(Batch& batch) noexcept {
    // One buffer per thread: a reader must not be nested inside another reader's visit on
    // the same thread.
    thread_local std::unique_ptr<char[]> storage;
    // The buffer is allocated on a thread's first call and then reused, so a batch's data holds
    // only until the next fill() on that thread, even by another reader.
    if (!storage) storage.reset(new char[static_cast<std::size_t>(kBufferSize)]);
    char* buffer = storage.get();
    while (true) {
        const long n = ::syscall(SYS_getdents64, m_fd, buffer, static_cast<std::size_t>(kBufferSize));
        if (n < 0) {
            if (errno == EINTR) continue;
            // 0 means success to the caller, so a failure must never return it.
            return errno == 0 ? EIO : errno;
        }
        batch.data = buffer;
        // A size of 0 is the end of the directory, not an error.
        batch.size = n;
        return 0;
    }
}

DirectoryReader::Hint DirectoryReader::hintOf(unsigned char type) noexcept {
    switch (type) {
        case DT_REG: return Hint::File;
        case DT_DIR: return Hint::Directory;
        case DT_LNK: return Hint::Symlink;
        // Some file systems do not report entry types, so Unknown is kept apart from Other: the
        // type has to come from a status call.
        case DT_UNKNOWN: return Hint::Unknown;
        default: return Hint::Other;
    }
}

}  // namespace sorvi::worker
