/*
 * Converts a stat result to fixed-width figures and tells an object's kind from the stored mode
 * alone.
 */
#include "platform/TreeEntryStat.h"

#include <sys/stat.h>

namespace sorvi::platform {

TreeEntryStat TreeEntryStat::fromStat(const struct ::stat& s) noexcept {
    TreeEntryStat result;
    result.device = static_cast<std::uint64_t>(s.st_dev);
    result.inode = static_cast<std::uint64_t>(s.st_ino);
    result.linkCount = static_cast<std::uint64_t>(s.st_nlink);
    result.mode = static_cast<std::uint32_t>(s.st_mode);
    result.logicalBytes = static_cast<std::int64_t>(s.st_size);
    // Widened before multiplying; 8 blocks give 4096 bytes, whatever st_blksize says.
    result.allocatedBytes = static_cast<std::int64_t>(s.st_blocks) * 512;
    result.modified = s.st_mtim;
    result.changed = s.st_ctim;
    return result;
}

// These tests look only at the type bits, so a bare S_IFREG suffices; the default mode 0 fails all
// three.
bool TreeEntryStat::isDirectory() const noexcept { return S_ISDIR(mode); }
bool TreeEntryStat::isRegularFile() const noexcept { return S_ISREG(mode); }
bool TreeEntryStat::isSymbolicLink() const noexcept { return S_ISLNK(mode); }

}  // namespace sorvi::platform
