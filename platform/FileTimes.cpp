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

}  // namespace

Result<FileStatusWithBirth> statusWithBirth(std::string_view path) {
    const std::string text(path);
    if (text.empty() || text.find('\0') != std::string::npos) return Error::fromErrno(EINVAL, "statx", text);
    return statusWithBirthAt(AT_FDCWD, text.c_str(), 0, "statx", text);
}

Result<FileStatusWithBirth> statusWithBirthAt(int dirFd, const char* name, int flags, std::string_view operation,
                                              std::string_view path) {
    struct statx sx {};
    if (::statx(dirFd, name, flags | AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0)
        return Error::fromErrno(errno, std::string(operation), std::string(path));
    FileStatusWithBirth status;
    status.stat.device = static_cast<std::uint64_t>(makedev(sx.stx_dev_major, sx.stx_dev_minor));
    status.stat.inode = sx.stx_ino;
    status.stat.linkCount = sx.stx_nlink;
    status.stat.mode = sx.stx_mode;
    status.stat.logicalBytes = static_cast<std::int64_t>(sx.stx_size);
    status.stat.allocatedBytes = static_cast<std::int64_t>(sx.stx_blocks) * 512;
    status.stat.modified.tv_sec = static_cast<std::time_t>(sx.stx_mtime.tv_sec);
    status.stat.modified.tv_nsec = sx.stx_mtime.tv_nsec;
    if ((sx.stx_mask & STATX_BTIME) != 0) status.birth = fileTimesInstant(sx.stx_btime);
    return status;
}

std::timespec timespecOf(std::chrono::system_clock::time_point instant) {
    const auto since = std::chrono::duration_cast<std::chrono::nanoseconds>(instant.time_since_epoch());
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
    if ((sx.stx_mask & STATX_ATIME) == 0) return std::nullopt;
    return fileTimesInstant(sx.stx_atime);
}

}  // namespace sorvi::platform
