#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "worker/src/lib/DirectoryReader.h"

namespace sorvi::worker {

// One directory entry as the walker reports it. The name lives in the listing's `names`.
struct ListedEntry {
    std::uint32_t nameOffset = 0;
    std::uint32_t nameLength = 0;
    EntryKind kind = EntryKind::Other;
    bool isMountPoint = false;
    std::uint64_t device = 0;   // full 64-bit st_dev
    std::uint64_t inode = 0;
    std::optional<std::uint64_t> mount{};  // as EntryStatus::mount
    std::uint64_t linkCount = 1;
    std::int64_t allocatedBytes = 0;  // 0 for directories, links and other objects
    std::uint64_t childTask = 0;      // for a kept directory: the task that walks it
};

// The walked record of a listed entry.
[[nodiscard]] inline WalkedAs walkedAsOf(const ListedEntry& entry) noexcept {
    return {entry.device, entry.inode, entry.mount};
}

// One place that could not be read, with the reason.
struct UnreadablePlace {
    std::string path;
    int error = 0;  // errno
};

// What one walker thread sends for one enumerated directory.
struct DirectoryListing {
    std::string path;         // the directory's path (bytes, not necessarily UTF-8)
    std::uint32_t root = 0;   // position of its root in the roots list
    std::uint64_t task = 0;   // this directory's task id (roots are 0..roots-1)
    // A root's listing: the root folder's own walked record (device, full 64-bit st_dev, inode
    // and mount), read from the handle the walk opened and listed (0 and 0 for any other
    // listing, or when unread).
    WalkedAs opened{};
    std::string names;
    std::vector<ListedEntry> entries;  // kept by the filter, in enumeration order
    std::uint64_t unreadable = 0;      // records of this directory that could not be read
    std::vector<UnreadablePlace> unreadablePlaces;  // the first few of them (at most 4)
    // Entries the filter folded: counted here, not listed (WalkDecision::Fold).
    std::uint64_t foldedEntries = 0;
    std::uint64_t foldedFiles = 0;     // of those, regular files
    std::int64_t foldedBytes = 0;      // their allocated bytes, saturating

    [[nodiscard]] std::string_view name(const ListedEntry& entry) const {
        return std::string_view(names).substr(entry.nameOffset, entry.nameLength);
    }
};

// What the filter does with one entry. A kept directory is also walked. A folded entry is
// only counted in the listing's folded totals, which spares the consumer the per-entry work
// for the many entries it would merely add up.
enum class WalkDecision : std::uint8_t { Drop, Keep, Fold };

// Called on walker threads, several at once: (root, directory path, name, entry). Must only
// read state that does not change during the walk (or atomics).
using WalkFilter = std::function<WalkDecision(std::uint32_t, std::string_view, std::string_view, const ListedEntry&)>;

// Called on the calling thread with one listing at a time (in arrival order, not tree order)
// or with nullptr when 50 ms passed without a listing. Returns false to stop the walk.
using WalkConsumer = std::function<bool(DirectoryListing*)>;

struct WalkOutcome {
    bool failed = false;   // a walker thread ended abnormally; the walk was stopped
    std::string failure;   // what went wrong, for the worker's standard error
};

// The processors this process may run on (sched_getaffinity); 4 when that cannot be told.
[[nodiscard]] unsigned availableProcessors() noexcept;

// Walker threads for this process: the processors it may run on (sched_getaffinity), at
// least 2 and at most 8; 4 when that cannot be told.
[[nodiscard]] unsigned walkerThreadCount() noexcept;

// Walks every root on `threads` threads and returns once all directories are done or the
// consumer stopped the walk, and every walker thread has ended.
//
// Directories are opened relative to their parent's open handle (O_DIRECTORY | O_NOFOLLOW),
// listed with getdents64 and each entry examined with a no-follow statx that never triggers an
// automount (so a folder on another device or a mount point is known before it is opened); a
// symbolic link is reported but never entered. A directory on a pseudo file system (proc, sysfs, cgroup, …)
// is never entered: it yields an empty listing with one unreadable record. Listings travel
// to the consumer in batches through a bounded channel of 4,096 listings.
//
// A walker thread that fails (an exception escapes the filter or the enumeration) stops the
// whole walk promptly: the other threads end at their next check, the consumer is not called
// again, and the outcome says `failed`. The walk never hangs on a failed thread.
[[nodiscard]] WalkOutcome walkParallelRoots(const std::vector<std::string>& roots, const WalkFilter& filter,
                                            const WalkConsumer& consume, unsigned threads = walkerThreadCount());

}  // namespace sorvi::worker
