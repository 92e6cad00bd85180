#pragma once

#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string_view>

#include "platform/MountMark.h"
#include "platform/Result.h"
#include "platform/TreeEntryStat.h"

namespace sorvi::platform {

// stat of a path with every symbolic link followed, the way "exists" and "is a folder" checks
// of a file manager look at a path. ENOENT for a dangling link.
[[nodiscard]] Result<TreeEntryStat> statFollowingLinks(std::string_view path);

// A file's figures from statx without following a final link, with its birth (creation) time
// when the file system reports one; nothing stands in for a missing birth time.
struct FileStatusWithBirth {
    TreeEntryStat stat;
    std::optional<std::chrono::system_clock::time_point> birth;
};
[[nodiscard]] Result<FileStatusWithBirth> statusWithBirth(std::string_view path);
// The same for `name` relative to the folder open at `dirFd` (AT_FDCWD: the current folder;
// with AT_EMPTY_PATH in `flags` and an empty name: the object open at `dirFd` itself), with
// the statx `flags` given (AT_SYMLINK_NOFOLLOW always added). A failure is told as `operation`
// on `path`. Read through readStatusAt: two reads of one object always agree.
[[nodiscard]] Result<FileStatusWithBirth> statusWithBirthAt(int dirFd, const char* name, int flags,
                                                            std::string_view operation, std::string_view path);
// statx of `name` relative to the folder open at `dirFd` (AT_FDCWD: the current folder; with
// AT_EMPTY_PATH in `flags` and an empty name: the object open at `dirFd` itself) with the statx
// `flags` given, into `status` with its change and birth times. 0, or the errno of the failure.
// The one read of an object's figures: statusWithBirthAt, lstatPath, lstatAt, the walk and the
// file examiner all read through it, so that two reads of one object always agree, birth time
// included. With AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT it reads what lstat reads.
[[nodiscard]] int readStatusAt(int dirFd, const char* name, int flags, TreeEntryStat& status) noexcept;

// readStatusAt names the mount it read an object through as platform/MountMark.h tells
// (readMountMarkAt); the scanning worker's walk reads it the same way, so that a walk and a
// later read of one object agree.

// Seconds and nanoseconds since the epoch of an instant (nanoseconds always 0 to 999,999,999).
[[nodiscard]] std::timespec timespecOf(std::chrono::system_clock::time_point instant);

// The last access time (statx STATX_ATIME, links followed) of a path; nothing when the file
// system does not keep one or the path cannot be looked at.
[[nodiscard]] std::optional<std::chrono::system_clock::time_point> accessTime(std::string_view path);

}  // namespace sorvi::platform
