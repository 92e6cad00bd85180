/*
 * Builds the entries and the sorted report of an installer scan and sums up their sizes. Making an
 * entry settles which scan item it carries, and constructing the report orders the entries once.
 * Totals are aggregated from the scan items anew on each call. An entry's byte count drives its
 * own text and its place in the order, while the report's total comes from the allocated
 * measurements, so the two can differ when the caller supplies an item.
 */
#include "core/app-previews/InstallerPreviewReport.h"

#include <algorithm>

#include "core/previews/CategoryNameOrder.h"
#include "core/scan-model/SizeText.h"

namespace sorvi::apppreviews {

namespace {

scan::ScanItem installerSubstituteItem(const std::string& path, std::int64_t bytes) {
    // Zero is a known size and a negative count an unknown one: for -1 both measurements are
    // unavailable, while the entry itself stores 0 and shows "0 KB".
    const bool known = bytes >= 0;
    return scan::ScanItem({
        .id = scan::ScanItemID::deterministic("legacy-installer-cleanup", path),
        .path = path,
        .logicalBytes = scan::ByteMeasurement::unavailable(),
        .allocatedBytes = known ? scan::ByteMeasurement::estimated(bytes) : scan::ByteMeasurement::unavailable(),
        .reclaimableBytes = known ? scan::ReclaimableBytes::upperBound(bytes) : scan::ReclaimableBytes::unavailable(),
        .deletionDisposition = scan::DeletionDisposition::allowed(scan::DeletionMethod::MoveToTrash,
                                                                  scan::DeletionRationale::InstallerArtifact),
        .risk = scan::DeletionRisk::Review,
        .source = scan::ScanItemSource::installerCleanup(),
        .kind = scan::ScanItemKind::File,
    });
}

std::string installerSizeText(std::optional<std::int64_t> bytes) {
    if (!bytes || *bytes < 1) return "0 KB";
    return scan::SizeText::bytes(*bytes);
}

}  // namespace

InstallerPreviewEntry InstallerPreviewEntry::make(std::string id, std::string name, std::string path,
                                                  std::string source, std::int64_t byteCount,
                                                  std::optional<scan::ScanItem> scanItem) {
    // The item is made before `path` is moved from below, and from the raw count: once raised to
    // 0, an unknown size would pass for a known one.
    scan::ScanItem item = scanItem ? std::move(*scanItem) : installerSubstituteItem(path, byteCount);
    return InstallerPreviewEntry{std::move(id),  std::move(name), std::move(path), std::move(source),
                                 std::max<std::int64_t>(byteCount, 0), std::move(item), std::nullopt};
}

scan::CapacitySummary InstallerPreviewEntry::capacity() const {
    return scan::CapacitySummary::aggregate(std::span<const scan::ScanItem>(&scanItem, 1));
}

std::string InstallerPreviewEntry::sizeText() const { return installerSizeText(byteCount); }

InstallerPreviewReport::InstallerPreviewReport(std::vector<InstallerPreviewEntry> entries, TimePoint generatedAt,
                                               std::int64_t inaccessibleItemCount)
    : m_entries(std::move(entries)),
      m_generatedAt(generatedAt),
      m_inaccessibleItemCount(std::max<std::int64_t>(inaccessibleItemCount, 0)) {
    std::stable_sort(m_entries.begin(), m_entries.end(),
                     [](const InstallerPreviewEntry& a, const InstallerPreviewEntry& b) {
                         // Sizes 500, 900, 500 come out as 900, 500, 500. The names are compared
                         // only between the two equal ones.
                         if (a.byteCount != b.byteCount) return a.byteCount > b.byteCount;
                         return previews::compareNamesStandard(a.name, b.name) < 0;
                     });
}

scan::CapacitySummary InstallerPreviewReport::capacity() const {
    std::vector<scan::ScanItem> items;
    items.reserve(m_entries.size());
    for (const auto& entry : m_entries) items.push_back(entry.scanItem);
    return scan::CapacitySummary::aggregate(items);
}

std::int64_t InstallerPreviewReport::totalBytes() const { return capacity().allocated.bytes().value_or(0); }

std::string InstallerPreviewReport::totalSizeText() const { return installerSizeText(capacity().allocated.bytes()); }

}  // namespace sorvi::apppreviews
