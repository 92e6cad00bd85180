#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/cleanup/RemovalPreCheck.h"
#include "core/scan-model/ScanItem.h"

namespace sorvi::scan {
struct CapacitySummary;
}

namespace sorvi::previews {

// The result of a project-folder scan: the regenerable build and dependency folders found
// below a chosen root, largest first, with the objects that account for each folder's size.
// A plain value; every way of making one keeps the entries in report order.
struct PurgePreviewEntry {
    // Stored fields, compared memberwise (id included).
    std::string id;  // a fresh random UUID per entry, never derived from the path
    std::string name;
    std::string path;
    std::string target;
    std::int64_t byteCount = 0;  // never negative
    std::optional<std::int64_t> fileCount;
    std::optional<std::int64_t> directoryCount;
    std::vector<scan::ScanItem> accountingItems;
    bool isComplete = false;
    // The folder's own whole identity as the scan read it (purgeFolderIdentity): what a removal
    // compares with the folder then. None when it could not be read: the folder is never removed.
    std::optional<scan::ObjectIdentity> identity;
    // Why the removal road will refuse the folder, known when the scan listed it (a folder that
    // `sudo npm install` left to root): the page shows it locked with the reason, never offers
    // or selects it, leaves it out of its figures and never asks the road for it. None: offered.
    std::optional<cleanup::RemovalRefusal> removalRefusal;

    // byteCount is stored as max(byteCount, 0). With items, completeness is the given value or,
    // when absent, derived from the items (every item measured, sized and evaluated). Without
    // items the entry gets one legacy-folder item and is incomplete unless told otherwise.
    [[nodiscard]] static PurgePreviewEntry make(std::string id, std::string name, std::string path, std::string target,
                                                std::int64_t byteCount, std::optional<std::int64_t> fileCount,
                                                std::optional<std::int64_t> directoryCount,
                                                std::optional<std::vector<scan::ScanItem>> accountingItems,
                                                std::optional<bool> isComplete);

    // True when every item has exact or estimated, non-negative logical and allocated bytes and
    // an evaluated disposition (true for an empty list).
    [[nodiscard]] static bool itemsAreComplete(const std::vector<scan::ScanItem>& items);

    [[nodiscard]] scan::CapacitySummary capacity() const;
    // Only the items whose removal is allowed; all three measures unavailable when none is.
    [[nodiscard]] scan::CapacitySummary observedCapacity() const;
    [[nodiscard]] std::string sizeText() const;
    // "12 files / 0 folders" (or its Chinese form); absent when both counts are absent.
    [[nodiscard]] std::optional<std::string> detailText() const;

    friend bool operator==(const PurgePreviewEntry&, const PurgePreviewEntry&) = default;
};

struct PurgePreviewReport {
    std::string rootPath;
    std::vector<PurgePreviewEntry> entries;
    std::chrono::system_clock::time_point generatedAt{};
    bool discoveryIsComplete = false;

    // Stores the fields and sorts the entries into report order.
    [[nodiscard]] static PurgePreviewReport make(std::string rootPath, std::vector<PurgePreviewEntry> entries,
                                                 std::chrono::system_clock::time_point generatedAt,
                                                 bool discoveryIsComplete);

    [[nodiscard]] scan::CapacitySummary capacity() const;
    [[nodiscard]] scan::CapacitySummary observedCapacity() const;
    // The allocated measure of capacity() when known and not negative, else 0.
    [[nodiscard]] std::int64_t totalBytes() const;
    [[nodiscard]] std::string totalSizeText() const;
    // Discovery complete and every entry complete.
    [[nodiscard]] bool isComplete() const;
    // A copy without the entries whose path equals one of `paths` exactly (no normalisation).
    [[nodiscard]] PurgePreviewReport removing(const std::set<std::string>& paths) const;

    friend bool operator==(const PurgePreviewReport&, const PurgePreviewReport&) = default;
};

// Report order, a stable sort: larger byteCount first; equal sizes by path in the Finder's
// name order (a "2" before a "10").
void sortPurgePreviewEntries(std::vector<PurgePreviewEntry>& entries);

// The item that stands for the part of a folder a scan could not see: no file on disk, not
// evaluated, with unavailable sizes. `stableID` differs between the in-process walk
// ("project-cleanup.incomplete") and the worker conversion ("project-cleanup.native-v2.partial").
[[nodiscard]] scan::ScanItem makeIncompleteScanMarker(std::string_view stableID, std::string_view folderPath);

// A fresh random version-4 UUID in canonical upper-case form.
[[nodiscard]] std::string makePurgeEntryID();

}  // namespace sorvi::previews
