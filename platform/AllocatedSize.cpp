#include "platform/AllocatedSize.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>

#include "platform/UniqueFd.h"

namespace sorvi::platform {
namespace {

// Deeper trees are cut off (and marked incomplete) so that a pathological nesting cannot use
// up the process's descriptors.
constexpr int kMaxDepth = 200;

std::int64_t allocatedBytes(const struct stat& st) {
    const auto blocks = static_cast<std::int64_t>(st.st_blocks);
    return blocks > 0 ? blocks * 512 : 0;
}

struct Walk {
    const AllocatedSizeOptions& options;
    dev_t device = 0;
    AllocatedSizeMeasurement result;
    bool stopped = false;

    void add(std::int64_t bytes) {
        if (bytes > std::numeric_limits<std::int64_t>::max() - result.bytes) {
            result.bytes = std::numeric_limits<std::int64_t>::max();
        } else {
            result.bytes += bytes;
        }
    }

    // Walks the open folder `dirFd` (takes ownership).
    void folder(int dirFd, int depth) {
        DIR* dir = ::fdopendir(dirFd);
        if (dir == nullptr) {
            ::close(dirFd);
            result.complete = false;
            return;
        }
        while (!stopped) {
            errno = 0;
            dirent* entry = ::readdir(dir);
            if (entry == nullptr) {
                if (errno != 0) result.complete = false;
                break;
            }
            const char* name = entry->d_name;
            if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
            if (options.skipHidden && name[0] == '.') continue;
            if (++result.visitedItems > options.itemLimit) {
                --result.visitedItems;
                result.complete = false;
                stopped = true;
                break;
            }
            struct stat st {};
            if (::fstatat(::dirfd(dir), name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
            if (S_ISREG(st.st_mode)) {
                add(allocatedBytes(st));
            } else if (S_ISDIR(st.st_mode)) {
                if (options.stayOnDevice && st.st_dev != device) continue;
                if (depth >= kMaxDepth) {
                    result.complete = false;
                    continue;
                }
                int child = ::openat(::dirfd(dir), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                if (child < 0) {
                    result.complete = false;
                    continue;
                }
                folder(child, depth + 1);
            }
        }
        ::closedir(dir);
    }
};

}  // namespace

AllocatedSizeMeasurement measureAllocatedSize(const std::string& path, const AllocatedSizeOptions& options) {
    Walk walk{options, 0, {}, false};
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return walk.result;
    walk.result.exists = true;
    if (S_ISREG(st.st_mode)) {
        walk.result.bytes = allocatedBytes(st);
        return walk.result;
    }
    if (!S_ISDIR(st.st_mode)) return walk.result;
    int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        walk.result.complete = false;
        return walk.result;
    }
    struct stat opened {};
    if (::fstat(fd, &opened) != 0 || opened.st_ino != st.st_ino || opened.st_dev != st.st_dev) {
        ::close(fd);
        walk.result.complete = false;
        return walk.result;
    }
    walk.device = opened.st_dev;
    walk.folder(fd, 0);
    return walk.result;
}

}  // namespace sorvi::platform
