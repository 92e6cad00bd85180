#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <optional>

namespace sorvi::platform {

// What statx is asked for to name the mount an object is read through: the unique mount id
// (Linux 6.8 on) with the older one (5.8 on) for the kernels that lack it.
inline constexpr unsigned kStatxUniqueMount = 0x00004000U;  // STATX_MNT_ID_UNIQUE
inline constexpr unsigned kStatxOlderMount = 0x00001000U;   // STATX_MNT_ID
inline constexpr unsigned kStatxMount = kStatxUniqueMount | kStatxOlderMount;

// The statx mask bits a status read asks for to name the mount: kStatxMount, or the older id
// alone once askOlderMountIdOnly(true) was called.
[[nodiscard]] unsigned statxMountRequest() noexcept;

// Makes every later status read of this process ask statx for the older mount id alone, as the
// kernels before 6.8 (Debian 12's 6.1 among them) answer whatever they are asked; for tests of
// that path on any kernel.
void askOlderMountIdOnly(bool older) noexcept;

// The mark of the mount an object was read through, which tells apart two file systems one
// device number stood for in turn (a loop device given another image, a btrfs subvolume
// deleted and a snapshot of it put at its path). The unique mount id where the kernel gives one
// (never handed to another mount) folded with the file system's id (statfs f_fsid): one mount
// may show two file systems in turn whose objects read alike in every other figure, as a btrfs
// subvolume rolled back does (uniqueMountMarkOf). Else the older id (0 before 5.8), which the
// kernel hands to the next mount made, folded with what the file system itself says of its
// identity: its id (two file systems made apart differ) and the object's birth time where it
// keeps one (mountMarkOf). Never 0.
// `fileSystem` is f_fsid's two halves, the first in the upper 32 bits.
[[nodiscard]] std::uint64_t mountMarkOf(std::uint64_t olderMountId, std::uint64_t fileSystem,
                                        const std::optional<struct statx_timestamp>& birth) noexcept;
[[nodiscard]] std::uint64_t uniqueMountMarkOf(std::uint64_t uniqueMountId, std::uint64_t fileSystem) noexcept;

// Reads the mark of the object statx read into `sx` at `name` relative to `dirFd` with `flags`
// and `mask` (the same arguments): uniqueMountMarkOf where statx gave the unique id, else
// mountMarkOf, each with the file system's id. That id is read of the folder open at `dirFd`
// when the object was read through the folder's own mount (the same id, of the same kind) and
// lies on the folder's device (the open folder keeps its mount, and so its id, alive; a btrfs
// subvolume shows a device and an id of its own on its parent's mount), else of the object
// opened anew (O_PATH, the final link not followed when `flags` say so), whose status then
// replaces `sx` so that the figures and the mark are of one object. 0, or the errno of the
// failure.
[[nodiscard]] int readMountMarkAt(int dirFd, const char* name, int flags, unsigned mask, struct statx& sx,
                                  std::uint64_t& mark) noexcept;

// The mark of the object at `path` (a final link not followed), read as a walk reads it; 0 when
// it cannot be read.
[[nodiscard]] std::uint64_t mountMarkOfPath(const char* path) noexcept;

}  // namespace sorvi::platform
