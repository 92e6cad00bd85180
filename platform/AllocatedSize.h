#pragma once

#include <cstdint>
#include <string>

namespace sorvi::platform {

struct TreeEntryStat;

// What removing one entry of a tree frees on disk, the one rule of every figure that says what a
// removal frees (before it, as the most it can free, and after it, as what it freed): a regular
// file's allocated blocks (st_blocks × 512); a folder, a symbolic link or any other special file
// frees nothing of its own (what a folder holds is counted entry by entry). The scanning worker,
// which does not link this library, counts its summaries' bytes by this rule in its own walk
// (worker/src/worker/DirectorySummaries.cpp: a file's allocated bytes, a file of several names
// once; folders, links and special files nothing).
[[nodiscard]] std::int64_t freedBytes(const TreeEntryStat& stat) noexcept;

// The bytes a file or folder tree occupies on disk, measured without following links.
struct AllocatedSizeMeasurement {
    bool exists = false;    // something (not a dangling name) is at the path
    std::int64_t bytes = 0;
    bool complete = true;   // false when the walk stopped at its item limit or could not open a folder
    std::int64_t visitedItems = 0;
};

struct AllocatedSizeOptions {
    // Items visited beyond this stop the walk (the item that crosses the limit is not counted).
    std::int64_t itemLimit = 20000;
    // Names starting with "." are passed over (and hidden folders are not entered).
    bool skipHidden = true;
    // Folders on another device (mount points inside the tree) are not entered.
    bool stayOnDevice = true;
};

// Walks `path` with TreeWalker (fd-relative, O_NOFOLLOW, never onto a kernel-content file
// system): regular files add their allocated blocks
// (st_blocks × 512), folders are entered and add nothing, symbolic links and other special
// files add nothing and are never followed. A file at `path` itself gives its own size; a
// symbolic link at `path` gives 0. Unreadable folders are passed over and mark the result
// incomplete. `path` must be absolute (a relative one gives an incomplete 0). Blocking;
// thread-safe.
[[nodiscard]] AllocatedSizeMeasurement measureAllocatedSize(const std::string& path, const AllocatedSizeOptions& options);

}  // namespace sorvi::platform
