#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "worker/src/lib/DirectoryReader.h"

namespace sorvi::worker {

class EventWriter;
class WalkProgressState;
struct WorkerFlags;

// A file-system object: its device (full 64-bit st_dev) and inode.
struct ObjectKey {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const ObjectKey&) const = default;
};
struct ObjectKeyHash {
    std::size_t operator()(const ObjectKey& key) const noexcept {
        return std::hash<std::uint64_t>()(key.inode * 0x9E3779B97F4A7C15ULL ^ key.device);
    }
};

struct DirectorySummary {
    std::string path;  // the listed path exactly as requested
    std::int64_t bytes = 0;
    std::uint64_t items = 0;
    std::uint64_t inaccessible = 0;
    bool truncated = false;
    // The listed path's own object as the walk read it when it measured it (no-follow; a folder
    // as the walk opened it): nothing when the walk did not reach it.
    std::optional<WalkedAs> walkedAs{};
    // Asked for (partitioned mode): the outermost folders strictly inside the path that the user
    // running the worker may not empty (no write or search permission), in walk order, and what
    // they hold with themselves; counted here and in neither figure above.
    std::vector<std::string> stayingFolders{};
    std::int64_t stayingBytes = 0;
    std::uint64_t stayingItems = 0;
};

struct SummaryTally {
    std::int64_t bytes = 0;
    std::uint64_t files = 0;
    std::uint64_t directories = 0;
    std::uint64_t inaccessible = 0;
    bool truncated = false;
    std::optional<WalkedAs> walkedAs{};  // the listed path's own object, once the walk read it
};

// Unpartitioned mode: each listed path on its own, the directories walked together by the
// parallel walker. Returns only paths that counted something. `walkFailure` is set when a
// walker thread failed (the summaries are then void).
struct UnpartitionedSummaries {
    std::vector<DirectorySummary> summaries;
    std::optional<std::string> walkFailure;
};
[[nodiscard]] UnpartitionedSummaries summarizePathsConcurrently(const std::vector<std::string>& paths,
                                                                std::uint64_t itemLimit, const WorkerFlags& flags,
                                                                EventWriter& writer, WalkProgressState& progress,
                                                                unsigned threads = 0);

// The listed paths that no other listed path contains; of paths equal as paths (/a, /a/)
// only the first in the list is a partition.
[[nodiscard]] std::vector<std::size_t> summaryPartitions(const std::vector<std::string>& paths);

// The deepest listed path among `owners` (positions into `paths`) that contains `path`.
[[nodiscard]] std::optional<std::size_t> owningPath(std::string_view path, const std::vector<std::string>& paths,
                                                    const std::vector<std::size_t>& owners);

struct PartitionedSummaries {
    std::vector<DirectorySummary> summaries;  // one per listed path, in list order
    std::uint64_t failedPartitions = 0;
};

// Partitioned mode: every object below the listed paths is counted for the deepest listed
// path that holds it, and a hard-linked file adds its bytes to one listed path only. The
// partitions run on a bounded pool (min(max(processors, 2), 8) threads) and are merged in
// partition order; `onPartition(items so far)` is called on the calling thread after each
// partition, in partition order. A partition whose work fails marks its paths truncated with
// one more inaccessible item. `walkPartition` is injectable for tests (null: the real walk).
struct Attribution {
    std::size_t position = 0;  // the listed path the object's bytes belong to
    std::int64_t bytes = 0;
};
struct PartitionResult {
    // One per listed path; with staying folders asked for, then one more per listed path for
    // what stays below it (position N + i for listed path i).
    std::vector<SummaryTally> tallies;
    std::vector<std::vector<std::string>> staying;  // per listed path, its staying folders
    std::unordered_map<ObjectKey, Attribution, ObjectKeyHash> attribution;
};
// The walk of one partition root (a position into `paths`), on a pool thread.
[[nodiscard]] PartitionResult walkSummaryPartition(std::size_t partitionRoot, const std::vector<std::string>& paths,
                                                   std::uint64_t itemLimit, const WorkerFlags& flags,
                                                   bool stayingFolders = false);
// Whether the user running the worker may not empty the folder at `path`: write and search
// access for the effective user refused (EACCES, EPERM or EROFS).
[[nodiscard]] bool mayNotEmptyFolder(const std::string& path);
using PartitionWalk = std::function<PartitionResult(std::size_t partitionRoot)>;
[[nodiscard]] PartitionedSummaries partitionSummaries(const std::vector<std::string>& paths, std::uint64_t itemLimit,
                                                      const WorkerFlags& flags,
                                                      const std::function<void(std::uint64_t)>& onPartition,
                                                      unsigned threads = 0, PartitionWalk walkPartition = nullptr,
                                                      bool stayingFolders = false);

// {"summaries":[{"bytes":N,"device":N,"inaccessible_item_count":N,"inode":N,"items":N,"mount":N,"path":…,"truncated":b}]},
// "device", "inode" and "mount" (appendWalkedMember) only for a path the walk read (DirectorySummary::walkedAs).
[[nodiscard]] std::string summariesPayload(const std::vector<DirectorySummary>& summaries);

}  // namespace sorvi::worker
