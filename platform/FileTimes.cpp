#include "platform/FileTimes.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>

namespace sorvi::platform {

Result<TreeEntryStat> statFollowingLinks(std::string_view path) {
    const std::string text(path);
    if (text.empty() || text.find('\0') != std::string::npos) return Error::fromErrno(EINVAL, "stat", text);
    struct stat st {};
    if (::stat(text.c_str(), &st) != 0) return Error::fromErrno(errno, "stat", text);
    return TreeEntryStat::fromStat(st);
}

std::optional<std::chrono::system_clock::time_point> accessTime(std::string_view path) {
    const std::string text(path);
    if (text.empty() || text.find('\0') != std::string::npos) return std::nullopt;
    struct statx sx {};
    if (::statx(AT_FDCWD, text.c_str(), 0, STATX_ATIME, &sx) != 0) return std::nullopt;
    if ((sx.stx_mask & STATX_ATIME) == 0) return std::nullopt;
    const auto since = std::chrono::seconds(sx.stx_atime.tv_sec) + std::chrono::nanoseconds(sx.stx_atime.tv_nsec);
    return std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(since));
}

}  // namespace sorvi::platform
