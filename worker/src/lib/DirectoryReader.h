#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/UniqueFd.h"

namespace sorvi::worker {

enum class EntryKind : std::uint8_t { File, Directory, Symlink, Other };

// What a no-follow status of one directory entry says, in the units every scan uses.
struct EntryStatus {
    EntryKind kind = EntryKind::Other;
    bool isMountRoot = false;          // the entry is the root of a mount (bind mounts too)
    std::uint64_t device = 0;          // full 64-bit st_dev, never narrowed
    std::uint64_t inode = 0;
    std::uint64_t linkCount = 1;
    std::int64_t allocatedBytes = 0;   // 512-byte blocks * 512, at most INT64_MAX
    std::int64_t logicalBytes = 0;     // st_size, at most INT64_MAX
    // The mark of the mount the entry was read through (platform::readMountMarkAt); nothing
    // where only fstatat could read it.
    std::optional<std::uint64_t> mount{};
};

// What a walk records of an object it read, for the application to know it again: its device,
// inode and mount (the walked record). Device and inode 0 and 0: not read.
struct WalkedAs {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::optional<std::uint64_t> mount{};

    friend bool operator==(const WalkedAs&, const WalkedAs&) = default;
};
[[nodiscard]] inline WalkedAs walkedAsOf(const EntryStatus& status) noexcept {
    return {status.device, status.inode, status.mount};
}

// Opens a directory for listing without following a symbolic link in the last component
// (O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC). `parentFd` may be AT_FDCWD. Returns an invalid
// handle and sets errno on failure. A name or path holding a NUL byte fails with ENOENT.
[[nodiscard]] platform::UniqueFd openDirectoryAt(int parentFd, std::string_view name);
// The same for a NUL-terminated name (no copy is made).
[[nodiscard]] platform::UniqueFd openDirectoryAt(int parentFd, const char* name);

// No-follow status of `name` relative to `dirFd` (statx; fstatat where statx is missing).
// Returns false and sets errno on failure.
[[nodiscard]] bool statEntryAt(int dirFd, std::string_view name, EntryStatus& status);
// The same for a NUL-terminated name (no copy is made), such as a name DirectoryReader hands out.
[[nodiscard]] bool statEntryAt(int dirFd, const char* name, EntryStatus& status);
// The same of an open handle (statx with AT_EMPTY_PATH; fstat where statx is missing).
[[nodiscard]] bool statFd(int fd, EntryStatus& status);

// Status following symbolic links (stat), for the roots that the operations read that way.
[[nodiscard]] bool statFollowing(std::string_view path, EntryStatus& status);

// True when the open directory lies on a kernel-content file system (proc, sysfs, cgroup,
// debugfs, autofs … the list in platform/FileSystemKinds.h) or on devtmpfs, which the mount
// table tells apart from tmpfs; no scan descends into these.
[[nodiscard]] bool isPseudoFileSystem(int dirFd) noexcept;

// What the walk needs to know of the file system an open directory lies on.
struct FileSystemKind {
    bool pseudo = false;           // see isPseudoFileSystem
    bool fillsWholeReads = false;  // ext2/3/4: a directory read stops only when the buffer is
                                   // full or the directory ends
    std::uint64_t blockSize = 0;   // the file system's block size (f_bsize)
};
[[nodiscard]] FileSystemKind fileSystemKindOf(int dirFd) noexcept;

// True when a directory of `size` bytes on that file system is one block long, so a read that
// leaves room in the buffer has reached its end: on such a file system the directory's one
// block is read before any entry is handed over, so no error can follow a short read.
[[nodiscard]] inline bool readsInOneBlock(const FileSystemKind& kind, std::int64_t size) noexcept {
    return kind.fillsWholeReads && !kind.pseudo && kind.blockSize > 0 && size > 0 &&
           static_cast<std::uint64_t>(size) <= kind.blockSize;
}

// Reads the entries of an open directory with getdents64 into a large per-thread buffer, so
// one thread must not start a second reader inside another reader's visit.
// "." and ".." are skipped. Each name handed to `visit` is followed in place by a NUL byte (and
// holds none), so name.data() may be passed on as a C string. `kind` is the d_type hint: Unknown when the file system does not
// fill it in.
class DirectoryReader {
public:
    enum class Hint : std::uint8_t { Unknown, File, Directory, Symlink, Other };

    explicit DirectoryReader(int dirFd) noexcept : m_fd(dirFd) {}

    // Visits entries until the directory ends (returns 0), `visit` returns false (returns
    // 0), or a read fails (returns the errno). `visit(name, hint, inode)` -> bool.
    // `shortReadEnds` (see readsInOneBlock): a read that left room for another entry was the
    // last one, which spares the read that would only report the end.
    template <typename Visit>
    int forEach(Visit&& visit, bool shortReadEnds = false);

    static constexpr long kBufferSize = 128 * 1024;
    // The longest record getdents64 returns: header, a 255-byte name and its NUL, aligned to 8.
    static constexpr long kLongestRecord = 280;

private:
    struct Batch {
        const char* data;
        long size;
    };
    [[nodiscard]] int fill(Batch& batch) noexcept;
    static Hint hintOf(unsigned char type) noexcept;

    int m_fd;
};

namespace detail {
struct RawDirent {
    std::uint64_t ino;
    std::int64_t off;
    unsigned short reclen;
    unsigned char type;
    char name[1];
};
}  // namespace detail

template <typename Visit>
int DirectoryReader::forEach(Visit&& visit, bool shortReadEnds) {
    Batch batch{};
    while (true) {
        const int error = fill(batch);
        if (error != 0) return error;
        if (batch.size == 0) return 0;
        long offset = 0;
        while (offset < batch.size) {
            const auto* entry = reinterpret_cast<const detail::RawDirent*>(batch.data + offset);
            offset += entry->reclen;
            const char* name = entry->name;
            if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
            if (!visit(std::string_view(name), hintOf(entry->type), entry->ino)) return 0;
        }
        if (shortReadEnds && kBufferSize - batch.size >= kLongestRecord) return 0;
    }
}

}  // namespace sorvi::worker
