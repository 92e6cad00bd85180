#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Result.h"

namespace sorvi::previews {

// What lstat says about one object. `device` is the full 64-bit st_dev.
struct TreeEntryStat {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t linkCount = 0;
    std::uint32_t mode = 0;
    std::int64_t logicalBytes = 0;    // st_size
    std::int64_t allocatedBytes = 0;  // st_blocks * 512
    std::timespec modified{};

    [[nodiscard]] bool isDirectory() const noexcept;
    [[nodiscard]] bool isRegularFile() const noexcept;
    [[nodiscard]] bool isSymbolicLink() const noexcept;
};

// The file-system reads that the category, creator-cache, project-purge and hidden-space
// previews share. Every read is no-follow: a symbolic link is reported as a link and never
// entered or sized through its target.

// lstat of a path.
[[nodiscard]] platform::Result<TreeEntryStat> lstatPath(std::string_view path);
// True when something exists at the path, following a final link the way "file exists" checks
// do: a link whose target is missing does not exist.
[[nodiscard]] bool pathExistsFollowingLinks(std::string_view path);
// True when the caller may read the path (access(R_OK)).
[[nodiscard]] bool isReadable(std::string_view path);
// The names in a folder (no "." and ".."), opened without following a final link; an error
// when the folder cannot be opened or read.
[[nodiscard]] platform::Result<std::vector<std::string>> listDirectoryNames(std::string_view path);
// True for a folder name that desktop systems show as one document (an application, a bundle,
// a photo library …); such folders are not entered by walks that skip package contents.
[[nodiscard]] bool isPackageName(std::string_view name);

// A depth-first, pre-order walk below one root folder, fd-relative throughout: every folder is
// opened with openat(O_NOFOLLOW|O_DIRECTORY) from its parent's handle and every entry is read
// with fstatat(AT_SYMLINK_NOFOLLOW). Symbolic links are reported but never entered; folders on
// another device than the root are reported but never entered; a root on a pseudo file system
// (proc, sysfs, cgroup …) is refused. Runs on the caller's thread; holds one descriptor per
// open level.
class CategoryTreeWalker {
public:
    enum class Visit { Descend, SkipDescendants, Stop };

    struct Entry {
        const std::string& path;  // standardised full path
        std::string_view name;
        int depth;                // 1 for the root's children
        const TreeEntryStat& stat;
        bool onOtherDevice;       // a folder that will not be entered
    };

    struct Options {
        bool skipHidden = false;           // names starting with "." are neither reported nor entered
        bool skipPackageContents = false;  // package folders are reported but not entered
    };

    using Visitor = std::function<Visit(const Entry&)>;
    // Called for every entry that cannot be read or folder that cannot be opened, with errno.
    using ErrorHandler = std::function<void(const std::string& path, int error)>;

    // Fails only when the root itself cannot be opened as a folder (missing, a link, not a
    // folder, unreadable, on a pseudo file system); everything below is reported to `onError`
    // and the walk goes on. Returns after the visitor returned Stop or the tree is exhausted.
    [[nodiscard]] static platform::Status walk(std::string_view root, const Options& options,
                                               const Visitor& visitor, const ErrorHandler& onError);
};

}  // namespace sorvi::previews
