#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/cleanup/RemovalPreCheck.h"
#include "core/scan-model/CapacitySummary.h"
#include "core/scan-model/ScanItem.h"

namespace sorvi::apppreviews {

// One installer file found by a scan. A plain value; `id` is a fresh random identifier per
// entry (two entries made from one file are not equal).
struct InstallerPreviewEntry {
    std::string id;      // lower-case UUID
    std::string name;    // shown to the user
    std::string path;
    std::string source;  // the label of the location where it was found, in the language of the scan
    std::int64_t byteCount = 0;  // never negative
    scan::ScanItem scanItem;
    // Why the Trash road refuses the file, known when it was found (LocalInstallerPreview::
    // notOffering): the item is then blocked for its rationale. None: not refused.
    std::optional<cleanup::RemovalRefusal> refusal{};

    // `byteCount` is raised to 0 when negative. Without a scan item, a substitute is made:
    // identified by ("legacy-installer-cleanup", path as given), allocated estimated and
    // reclaimable upper bound of the byte count (both unavailable when it is negative), allowed
    // to the Trash as an installer artifact, risk review, feature installerCleanup, kind file.
    [[nodiscard]] static InstallerPreviewEntry make(std::string id, std::string name, std::string path,
                                                    std::string source, std::int64_t byteCount,
                                                    std::optional<scan::ScanItem> scanItem = std::nullopt);

    [[nodiscard]] scan::CapacitySummary capacity() const;
    // "0 KB" for 0, else the byte-count text.
    [[nodiscard]] std::string sizeText() const;

    friend bool operator==(const InstallerPreviewEntry&, const InstallerPreviewEntry&) = default;
};

// The result of an installer scan. Entries are always in display order: larger byte count
// first, equal sizes by the Finder's name order (digits by value), ties keep the given order.
class InstallerPreviewReport {
public:
    using TimePoint = std::chrono::system_clock::time_point;

    // Sorts the entries; a negative count is stored as 0.
    InstallerPreviewReport(std::vector<InstallerPreviewEntry> entries, TimePoint generatedAt,
                           std::int64_t inaccessibleItemCount);

    [[nodiscard]] const std::vector<InstallerPreviewEntry>& entries() const noexcept { return m_entries; }
    [[nodiscard]] TimePoint generatedAt() const noexcept { return m_generatedAt; }
    [[nodiscard]] std::int64_t inaccessibleItemCount() const noexcept { return m_inaccessibleItemCount; }

    // Every entry's scan item aggregated; one file listed twice counts once.
    [[nodiscard]] scan::CapacitySummary capacity() const;
    // The allocated measurement of capacity() when exact or estimated and not negative, else 0.
    [[nodiscard]] std::int64_t totalBytes() const;
    [[nodiscard]] bool isComplete() const noexcept { return m_inaccessibleItemCount == 0; }
    // The byte-count text of the allocated total when at least 1, else "0 KB".
    [[nodiscard]] std::string totalSizeText() const;

    friend bool operator==(const InstallerPreviewReport&, const InstallerPreviewReport&) = default;

private:
    std::vector<InstallerPreviewEntry> m_entries;
    TimePoint m_generatedAt;
    std::int64_t m_inaccessibleItemCount = 0;
};

}  // namespace sorvi::apppreviews
