#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Result.h"
#include "platform/TreeEntryStat.h"
#include "platform/UniqueFd.h"

namespace sorvi::platform {

// The status of a path without following a final link, as lstat reads it, with its birth time.
[[nodiscard]] Result<TreeEntryStat> lstatPath(std::string_view path);
// The same for the entry `name` (one component, no "/") of the folder open at `folderFd`.
[[nodiscard]] Result<TreeEntryStat> lstatAt(int folderFd, std::string_view name);
// The target of the symbolic link `name` relative to the folder open at `folderFd` (AT_FDCWD: a
// path), as its bytes (readlinkat): EINVAL when it is no link, ENAMETOOLONG past 64 KiB.
[[nodiscard]] Result<std::string> readLinkAt(int folderFd, std::string_view name);
// True when `path` lies strictly below the folder `boundary` (both absolute) and every
// component below the boundary, the last one included, exists and is no symbolic link: what
// the path names lies inside the boundary and is not reached through a link. A look only; the
// removal road checks again through handles.
[[nodiscard]] bool isReachedWithoutLinks(std::string_view boundary, std::string_view path);
// True when anything stands at the path, a symbolic link included (whose target may be missing).
[[nodiscard]] bool pathExists(std::string_view path);
// True when something exists at the path, following a final link the way "file exists" checks
// do: a link whose target is missing does not exist.
[[nodiscard]] bool pathExistsFollowingLinks(std::string_view path);
// True when the caller may read the path (access(R_OK)).
[[nodiscard]] bool isReadable(std::string_view path);
// The names in a folder (no "." and ".."); an error when the folder cannot be opened or read.
// A final symbolic link is not followed unless `followLink`.
[[nodiscard]] Result<std::vector<std::string>> listDirectoryNames(std::string_view path, bool followLink = false);
// The names in an open folder (no "." and ".."), read through a duplicate of `folderFd`, which
// stays open and unmoved; `shownPath` names the folder in errors.
[[nodiscard]] Result<std::vector<std::string>> listDirectoryNamesAt(int folderFd, std::string_view shownPath = {});

// Up to `maxBytes` from the start of the regular file at `path`, opened without following a
// final link and without blocking on a FIFO or device; nothing for anything else or on error.
[[nodiscard]] std::optional<std::string> readRegularFileHead(std::string_view path, std::size_t maxBytes);

// Up to `maxBytes` from the start of the regular file `name` in the open folder `dirFd`, opened
// the same way (no final link followed, never blocking on a FIFO or device). When `expected`
// is given, the opened file must be that object (device and inode, as a walk saw it): a file
// swapped in since is not read. One read when the file is no longer than `maxBytes`. (To examine
// such a file's status and bytes together, or many at once: RegularFileExaminer.h.)
[[nodiscard]] std::optional<std::string> readRegularFileHeadAt(int dirFd, std::string_view name, std::size_t maxBytes,
                                                               const TreeEntryStat* expected = nullptr);

// A new descriptor (close-on-exec) for the object `fd` refers to; for keeping a folder a walk
// holds open usable after the walk has moved on.
[[nodiscard]] Result<UniqueFd> duplicateHandle(int fd);

// A depth-first, pre-order walk below one root folder, fd-relative throughout: every folder is
// opened with openat(O_NOFOLLOW|O_DIRECTORY) from its parent's handle and every entry is read
// without following a link (readStatusAt). Symbolic links are reported but never entered; folders on
// another device than the root are reported but, unless `crossDevices`, never entered; a root
// on a kernel-content file system (proc, sysfs, cgroup … see FileSystemKinds.h) is refused and
// such a folder on another device is never entered. Runs on the caller's thread; holds one
// descriptor per open level.
class TreeWalker {
public:
    enum class Visit { Descend, SkipDescendants, Stop };

    struct Entry {
        const std::string& path;  // standardised full path
        std::string_view name;
        int depth;                // 1 for the root's children
        const TreeEntryStat& stat;
        bool onOtherDevice;       // a folder on another device than the root
        // The open folder holding `name`, valid only during the visit: lets a visitor open or
        // read the entry relative to it instead of by its full path.
        int parentFd = -1;
        // Set for a regular file reported without being examined (see Options::deferFileStatus):
        // `stat` then holds its type only.
        bool statusDeferred = false;
    };

    struct Options {
        bool skipHidden = false;       // names starting with "." are neither reported nor entered
        bool followRootLink = false;   // a root that is a symbolic link to a folder is walked
        bool crossDevices = false;     // folders on other devices are entered too
        // When set, the root must still be this object (device, inode), else the walk fails
        // with ESTALE: for a caller that looked at the root before.
        std::optional<std::pair<std::uint64_t, std::uint64_t>> expectedRoot{};
        // Regular files that the folder listing names as such are reported without fstatat, with
        // Entry::statusDeferred set: for a visitor that opens each file relative to parentFd and
        // examines the open handle itself (examineRegularFileAt in RegularFileExaminer.h), so the
        // file is examined once.
        // Entries whose type the listing does not give are examined as usual.
        bool deferFileStatus = false;
    };

    enum class Step { Stat, Open, Read };
    struct Failure {
        const std::string& path;
        int error;   // errno
        Step step;   // the entry could not be read (Stat), the folder not opened (Open) or listed (Read)
    };

    using Visitor = std::function<Visit(const Entry&)>;
    using ErrorHandler = std::function<void(const Failure&)>;

    // Fails only when the root itself cannot be opened as a folder (missing, a link, not a
    // folder, unreadable, on a kernel-content file system); everything below is reported to
    // `onError` and the walk goes on. Returns after the visitor returned Stop or the tree is
    // exhausted.
    [[nodiscard]] static Status walk(std::string_view root, const Options& options, const Visitor& visitor,
                                     const ErrorHandler& onError);
};

}  // namespace sorvi::platform
