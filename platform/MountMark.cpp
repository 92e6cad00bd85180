#include "platform/MountMark.h"

#include <fcntl.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace sorvi::platform {
namespace {

std::atomic<bool> g_olderMountIdOnly{false};

// One step of a 64-bit mix (splitmix64's finaliser) folded over each part.
std::uint64_t mixed(std::uint64_t seed, std::uint64_t part) noexcept {
    std::uint64_t z = seed ^ (part + 0x9E3779B97F4A7C15ULL + (seed << 6) + (seed >> 2));
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

bool isMountRoot(const struct statx& sx) noexcept {
    return (sx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0 && (sx.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
}

std::optional<struct statx_timestamp> birthOf(const struct statx& sx) noexcept {
    if ((sx.stx_mask & STATX_BTIME) == 0) return std::nullopt;
    return sx.stx_btime;
}

std::uint64_t fileSystemIdOf(const struct statfs& fileSystem) noexcept {
    std::uint32_t halves[2] = {};
    static_assert(sizeof halves == sizeof fileSystem.f_fsid);
    std::memcpy(halves, &fileSystem.f_fsid, sizeof halves);
    return (static_cast<std::uint64_t>(halves[0]) << 32) | halves[1];
}

// The mount id statx gave (the unique one when it says so, else the older one); 0 for none.
std::uint64_t mountIdOf(const struct statx& sx) noexcept {
    return (sx.stx_mask & (kStatxUniqueMount | kStatxOlderMount)) != 0 ? sx.stx_mnt_id : 0;
}

// Which of the two ids statx gave: only ids of one kind are compared.
unsigned mountIdKindOf(const struct statx& sx) noexcept {
    return (sx.stx_mask & kStatxUniqueMount) != 0 ? kStatxUniqueMount : sx.stx_mask & kStatxOlderMount;
}

}  // namespace

unsigned statxMountRequest() noexcept {
    return g_olderMountIdOnly.load(std::memory_order_relaxed) ? kStatxOlderMount : kStatxMount;
}

void askOlderMountIdOnly(bool older) noexcept { g_olderMountIdOnly.store(older, std::memory_order_relaxed); }

std::uint64_t mountMarkOf(std::uint64_t olderMountId, std::uint64_t fileSystem,
                          const std::optional<struct statx_timestamp>& birth) noexcept {
    std::uint64_t mark = mixed(0, olderMountId);
    mark = mixed(mark, fileSystem);
    if (birth) {
        mark = mixed(mark, static_cast<std::uint64_t>(birth->tv_sec));
        mark = mixed(mark, birth->tv_nsec);
    }
    // Kept within a signed 64-bit number (an analysis index stores it so) and never 0, which
    // reads as "no mount named".
    mark &= 0x7FFF'FFFF'FFFF'FFFFULL;
    return mark == 0 ? 1 : mark;
}

std::uint64_t uniqueMountMarkOf(std::uint64_t uniqueMountId, std::uint64_t fileSystem) noexcept {
    // Seeded apart from mountMarkOf, so that the two kinds of mark never read alike by chance of
    // equal parts.
    std::uint64_t mark = mixed(mixed(1, uniqueMountId), fileSystem);
    mark &= 0x7FFF'FFFF'FFFF'FFFFULL;
    return mark == 0 ? 1 : mark;
}

int readMountMarkAt(int dirFd, const char* name, int flags, unsigned mask, struct statx& sx, std::uint64_t& mark) noexcept {
    struct statfs fileSystem {};
    bool known = false;
    const bool itself = name[0] == '\0' && (flags & AT_EMPTY_PATH) != 0;
    const unsigned kind = mountIdKindOf(sx);
    if (itself) {
        known = dirFd != AT_FDCWD && ::fstatfs(dirFd, &fileSystem) == 0;
    } else if (dirFd != AT_FDCWD && name[0] != '/' && mountIdOf(sx) != 0 && !isMountRoot(sx)) {
        // Read through the mount of the open folder and on the folder's device: the same file
        // system, whose id the folder tells. The folder's mount cannot be gone, nor its id given
        // to another, while the folder is open. One mount may show several devices, each with an
        // id of its own (a btrfs subvolume below the folder): an object on another device than
        // the folder's is opened itself below, so that its mark is the one a read by its path
        // gives.
        struct statx folder {};
        known = ::statx(dirFd, "", AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW, kind, &folder) == 0 &&
                mountIdKindOf(folder) == kind && mountIdOf(folder) == mountIdOf(sx) &&
                folder.stx_dev_major == sx.stx_dev_major && folder.stx_dev_minor == sx.stx_dev_minor &&
                ::fstatfs(dirFd, &fileSystem) == 0;
    }
    if (!known) {
        const int openFlags = O_PATH | O_CLOEXEC | ((flags & AT_SYMLINK_NOFOLLOW) != 0 ? O_NOFOLLOW : 0);
        const int fd = ::openat(dirFd, itself ? "." : name, openFlags);
        if (fd < 0) return errno;
        struct statx again {};
        const bool read = ::statx(fd, "", AT_EMPTY_PATH | (flags & AT_STATX_SYNC_TYPE), mask, &again) == 0 &&
                          ::fstatfs(fd, &fileSystem) == 0;
        const int error = read ? 0 : errno;
        ::close(fd);
        if (!read) return error;
        sx = again;
    }
    // The file system's id is folded in on both paths: one mount may show, in turn, two file
    // systems with the same device number, inode numbers and birth times (a btrfs subvolume
    // deleted and a snapshot of it put at its path), which only that id tells apart.
    mark = mountIdKindOf(sx) == kStatxUniqueMount
               ? uniqueMountMarkOf(sx.stx_mnt_id, fileSystemIdOf(fileSystem))
               : mountMarkOf(mountIdOf(sx), fileSystemIdOf(fileSystem), birthOf(sx));
    return 0;
}

std::uint64_t mountMarkOfPath(const char* path) noexcept {
    struct statx sx {};
    const unsigned mask = STATX_BASIC_STATS | STATX_BTIME | statxMountRequest();
    if (::statx(AT_FDCWD, path, AT_SYMLINK_NOFOLLOW, mask, &sx) != 0) return 0;
    std::uint64_t mark = 0;
    return readMountMarkAt(AT_FDCWD, path, AT_SYMLINK_NOFOLLOW, mask, sx, mark) == 0 ? mark : 0;
}

}  // namespace sorvi::platform
