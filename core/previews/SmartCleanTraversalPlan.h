#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/previews/ScanRootPartition.h"
#include "core/scan-model/FileIdentity.h"
#include "core/scan-model/ScanProgress.h"
#include "core/scan-model/WalkStart.h"

namespace sorvi::scan {
class ScanCancellationToken;
}

namespace sorvi::previews {

// Measures the Smart Clean locations in process, in one pass over each top-level folder:
// every entry counts for the deepest location that contains it, every object (hard links and
// objects reached under several locations included) is measured once, for the earliest
// location in plan order, and each location counts at most `itemLimitPerOwnership` entries
// (its bytes are those of every file in it all the same: what a cleanup of it frees).
// A plain immutable value; each scan is independent.
class SmartCleanTraversalPlan {
public:
    static constexpr std::int64_t kDefaultItemLimit = 20'000;

    struct Summary {
        std::int64_t allocatedBytes = 0;
        std::int64_t itemCount = 0;              // folders and regular files counted
        std::int64_t inaccessibleItemCount = 0;  // entries or objects that could not be read or measured
        bool isTruncated = false;                // the location met more entries than the limit
        // The location's own device, inode and mount as the walk that measured it read them;
        // {0, 0} when no walk measured it (missing, a link, not opened as the object read).
        scan::WalkedIdentity walkedAs{};
        // What stays below the location whatever its clean does: the folders the user may not
        // empty (see Result::stayingFoldersByPath) and everything in them, counted here and in
        // neither figure above.
        std::int64_t stayingBytes = 0;
        std::int64_t stayingItems = 0;

        [[nodiscard]] std::uint64_t bytes() const noexcept {
            return allocatedBytes > 0 ? static_cast<std::uint64_t>(allocatedBytes) : 0;
        }
        [[nodiscard]] std::int64_t items() const noexcept { return itemCount; }
        [[nodiscard]] bool isComplete() const noexcept { return inaccessibleItemCount == 0 && !isTruncated; }

        friend bool operator==(const Summary&, const Summary&) = default;
    };

    struct Result {
        // One summary per location, keyed by its standardised path.
        std::map<std::string, Summary> summariesByPath;
        // Per location, the other locations strictly inside it (ascending).
        std::map<std::string, std::vector<std::string>> excludedDescendantsByPath;
        // Per location, the outermost folders strictly inside it that the walk met and the
        // scan's `stays` answered true for (the user may not empty them), in walk order.
        std::map<std::string, std::vector<std::string>> stayingFoldersByPath;
        std::int64_t scannedItems = 0;
        bool isCancelled = false;
        // Taken before the measuring read anything: what changed since is held to it.
        scan::WalkStart walkStart{};

        // Cancelled, or some location's figures are incomplete.
        [[nodiscard]] bool hasPartialCapacityEvidence() const;

        friend bool operator==(const Result&, const Result&) = default;
    };

    using ProgressCallback = std::function<void(const scan::ScanProgress&)>;
    // Asked of each folder the walk meets strictly inside a location (never of a location, nor
    // of anything inside a folder already answered true): true when the folder and all it holds
    // stay whatever a clean of the location does.
    using StayingFolder = std::function<bool(const std::string& folder)>;

    // Location i becomes the root "smart-clean-<i>"; a later repeat of a path is dropped (so the
    // identifiers keep the input positions). A limit below 1 is stored as 1.
    SmartCleanTraversalPlan(const std::vector<std::string>& locations, std::int64_t itemLimitPerOwnership);

    [[nodiscard]] const ScanRootPartition& partition() const noexcept { return m_partition; }
    [[nodiscard]] std::int64_t itemLimitPerOwnership() const noexcept { return m_itemLimit; }

    // Walks on the caller's thread and always returns a result. Folders are opened without
    // following links and never on another device; the token is read before each top-level
    // folder and each entry. `onProgress` gets a count every 128 scanned entries and one final
    // report (also after a cancellation).
    // With `stays`, what it answers true for is counted apart (Summary::stayingBytes) and listed
    // (Result::stayingFoldersByPath).
    [[nodiscard]] Result scan(const scan::ScanCancellationToken* cancellation,
                              const ProgressCallback& onProgress, const StayingFolder& stays = {}) const;

private:
    ScanRootPartition m_partition;
    std::int64_t m_itemLimit;
};

}  // namespace sorvi::previews
