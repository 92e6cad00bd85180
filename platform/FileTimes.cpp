/*
 * Reads the status and times of file-system objects and converts between kernel timestamps and
 * system_clock instants. statusWithBirth checks its path and goes through statusWithBirthAt to
 * readStatusAt, the one place that fills a TreeEntryStat from statx. statFollowingLinks and
 * accessTime follow a final symbolic link, while the two statusWithBirth calls examine the link
 * itself.
 */
#include "platform/FileTimes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cerrno>
#include <cstdint>
#include <ctime>
#include <string>

namespace sorvi::platform {

Result<TreeEntryStat> statFollowingLinks(std::string_view path) {
    const std::string text(path);
    // A NUL inside the path would end the C string early, and another object would be examined:
    // "a\0b" would answer for "a".
    if (text.empty() || text.find('\0') != std::string::npos) return Error::fromErrno(EINVAL, "stat", text);
    struct stat st {};
    if (::stat(text.c_str(), &st) != 0) return Error::fromErrno(errno, "stat", text);
    return TreeEntryStat::fromStat(st);
}

namespace {

std::chrono::system_clock::time_point fileTimesInstant(const struct statx_timestamp& stamp) {
    const auto since = std::chrono::seconds(stamp.tv_sec) + std::chrono::nanoseconds(stamp.tv_nsec);
    return std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(since));
}

std::timespec timespecOfStamp(const struct statx_timestamp& stamp) {
    std::timespec out{};
    out.tv_sec = static_cast<std::time_t>(stamp.tv_sec);
    out.tv_nsec = static_cast<long>(stamp.tv_nsec);
    return out;
}

}  // namespace

Result<FileStatusWithBirth> statusWithBirth(std::string_view path) {
    const std::string text(path);
    if (text.empty() || text.find('\0') != std::string::npos) return Error::fromErrno(EINVAL, "statx", text);
    return statusWithBirthAt(AT_FDCWD, text.c_str(), 0, "statx", text);
}

// Returns 0 or the errno value. The caller's status is written only after both calls have
// succeeded, so a failure leaves it as it was. Links are followed unless flags says otherwise.
int readStatusAt(int dirFd, const char* name, int flags, TreeEntryStat& status) noexcept {
    struct statx sx {};
    const unsigned mask = STATX_BASIC_STATS | STATX_BTIME | statxMountRequest();
    if (::statx(dirFd, name, flags, mask, &sx) != 0) return errno;
    std::uint64_t mount = 0;
    if (const int error = readMountMarkAt(dirFd, name, flags, mask, sx, mount); error != 0) return error;
    status.device = static_cast<std::uint64_t>(makedev(sx.stx_dev_major, sx.stx_dev_minor));
    status.inode = sx.stx_ino;
    status.linkCount = sx.stx_nlink;
    status.mode = sx.stx_mode;
    status.logicalBytes = static_cast<std::int64_t>(sx.stx_size);
    // stx_blocks counts 512-byte units whatever the file system's block size: 8 blocks are 4096
    // bytes. A sparse file can thus have fewer allocated than logical bytes.
    status.allocatedBytes = static_cast<std::int64_t>(sx.stx_blocks) * 512;
    status.modified = timespecOfStamp(sx.stx_mtime);
    status.changed = timespecOfStamp(sx.stx_ctime);
    // Cleared first, since a caller may reuse one status for many entries and an older birth time
    // must not stay. statx sets the mask bit only when it really filled the field.
    status.born.reset();
    if ((sx.stx_mask & STATX_BTIME) != 0) status.born = timespecOfStamp(sx.stx_btime);
    status.mount = mount;
    return 0;
}

Result<FileStatusWithBirth> statusWithBirthAt(int dirFd, const char* name, int flags, std::string_view operation,
                                              std::string_view path) {
    FileStatusWithBirth status;
    // The flag is added here, so no caller can have a final link followed by leaving it out.
    if (const int error = readStatusAt(dirFd, name, flags | AT_SYMLINK_NOFOLLOW, status.stat); error != 0) {
        return Error::fromErrno(error, std::string(operation), std::string(path));
    }
    if (status.stat.born) {
        const auto since = std::chrono::seconds(status.stat.born->tv_sec) + std::chrono::nanoseconds(status.stat.born->tv_nsec);
        status.birth = std::chrono::system_clock::time_point(
            std::chrono::duration_cast<std::chrono::system_clock::duration>(since));
    }
    return status;
}

std::timespec timespecOf(std::chrono::system_clock::time_point instant) {
    const auto since = std::chrono::duration_cast<std::chrono::nanoseconds>(instant.time_since_epoch());
    // Rounded down, not towards zero, so that tv_nsec stays within 0 to 999999999 before 1970 too:
    // -0.25 s becomes -1 s and 750000000 ns, where truncation would give 0 s and -250000000 ns.
    const auto seconds = std::chrono::floor<std::chrono::seconds>(since);
    std::timespec out{};
    out.tv_sec = static_cast<std::time_t>(seconds.count());
    out.tv_nsec = static_cast<long>((since - seconds).count());
    return out;
}

std::optional<std::chrono::system_clock::time_point> accessTime(std::string_view path) {
    const std::string text(path);
    if (text.empty() || text.find('\0') != std::string::npos) return std::nullopt;
    struct statx sx {};
    if (::statx(AT_FDCWD, text.c_str(), 0, STATX_ATIME, &sx) != 0) return std::nullopt;
    // The call can succeed without supplying this time; the zero left in the field would then read
    // as 1970.
    if ((sx.stx_mask & STATX_ATIME) == 0) return std::nullopt;
    return fileTimesInstant(sx.stx_atime);
}

}  // namespace sorvi::platform
