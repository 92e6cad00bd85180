#pragma once

#include <cstdint>
#include <ctime>
#include <optional>

struct stat;

namespace sorvi::platform {

// What the file system says about one object. `device` is the full 64-bit st_dev.
struct TreeEntryStat {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t linkCount = 0;
    std::uint32_t mode = 0;
    std::int64_t logicalBytes = 0;    // st_size
    std::int64_t allocatedBytes = 0;  // st_blocks * 512
    std::timespec modified{};
    // The last change of the object's status (ctime): a write, and also a rename, a link made or
    // removed, a new owner, mode or extended attribute.
    std::timespec changed{};
    // The birth time, where the file system keeps one. Every reader of this file and the file
    // examiner read with statx (readStatusAt) and give it; figures made from a stat result
    // (fromStat), which has no place for it, never have it.
    std::optional<std::timespec> born{};
    // The mark of the mount the object was read through (platform/MountMark.h: the unique mount
    // id from Linux 6.8; before, the older id, which a later mount may reuse, folded with the
    // file system's own id and the object's birth): one device number may stand for two file
    // systems in turn. Read by readStatusAt, so every reader built on it gives it; nothing in
    // figures made from a stat result.
    std::optional<std::uint64_t> mount{};

    // The figures of a stat result (of stat, lstat or fstat alike), without a birth time.
    [[nodiscard]] static TreeEntryStat fromStat(const struct ::stat& s) noexcept;

    [[nodiscard]] bool isDirectory() const noexcept;
    [[nodiscard]] bool isRegularFile() const noexcept;
    [[nodiscard]] bool isSymbolicLink() const noexcept;
};

}  // namespace sorvi::platform
