/*
 * Builds cleanup entries and reports and derives their sizes, texts and completeness. An entry
 * carries two views of its size: byteCount drives sizeText() and the sort order, while the
 * accounting items drive the capacity figures and the report's totals. Nothing derived from the
 * items is cached, so each capacity or total call aggregates them again. Both make() functions set
 * up what the other methods rely on: a byteCount that is not negative, and sorted entries.
 */
#include "core/previews/ProjectCleanupReport.h"

#include <algorithm>

#include "core/previews/CategoryNameOrder.h"
#include "core/scan-model/CapacitySummary.h"
#include "core/scan-model/EnglishCount.h"
#include "core/previews/CategoryTexts.h"
#include "core/scan-model/SizeText.h"
#include "platform/Random.h"
#include "platform/Paths.h"

namespace sorvi::previews {
namespace {

using scan::ByteMeasurement;
using scan::DeletionDisposition;
using scan::ReclaimableBytes;
using scan::ScanItem;

// Used as a last path component, so that a marker's path differs from the path of the folder it
// stands for.
constexpr std::string_view kIncompleteComponent = ".sorvi-incomplete-scan";

// Expects the raw byte count, where a negative value means unknown. A count of 0 is still known
// and becomes an estimate of 0, with 0 as the upper bound of what can be reclaimed.
ScanItem legacyFolderItem(const std::string& path, std::int64_t byteCount) {
    const bool known = byteCount >= 0;
    return ScanItem(scan::ScanItemFields{
        .id = scan::ScanItemID::deterministic("legacy-project-cleanup", path),
        .path = path,
        .logicalBytes = ByteMeasurement::unavailable(),
        .allocatedBytes = known ? ByteMeasurement::estimated(byteCount) : ByteMeasurement::unavailable(),
        .reclaimableBytes = known ? ReclaimableBytes::upperBound(byteCount) : ReclaimableBytes::unavailable(),
        .deletionDisposition = DeletionDisposition::allowed(scan::DeletionMethod::MoveToTrash,
                                                            scan::DeletionRationale::RegenerableData),
        .risk = scan::DeletionRisk::Review,
        .source = scan::ScanItemSource::projectCleanup(),
        .kind = scan::ScanItemKind::Directory,
    });
}

scan::CapacitySummary allUnavailable() {
    return scan::CapacitySummary{ByteMeasurement::unavailable(), ByteMeasurement::unavailable(),
                                 scan::AggregateReclaimable::unavailable()};
}

scan::CapacitySummary observedOf(const std::vector<ScanItem>& items) {
    std::vector<ScanItem> allowed;
    for (const ScanItem& item : items) {
        if (item.deletionDisposition().kind() == DeletionDisposition::Kind::Allowed) allowed.push_back(item);
    }
    // With nothing allowed, the answer is fixed here as unavailable and does not depend on what
    // aggregate makes of an empty list.
    if (allowed.empty()) return allUnavailable();
    return scan::CapacitySummary::aggregate(allowed);
}

// Pools the items of all entries so that a report is aggregated in one pass over every item, not
// by adding up a summary per entry.
std::vector<ScanItem> concatenatedItems(const std::vector<PurgePreviewEntry>& entries) {
    std::vector<ScanItem> items;
    for (const PurgePreviewEntry& entry : entries) {
        items.insert(items.end(), entry.accountingItems.begin(), entry.accountingItems.end());
    }
    return items;
}

}  // namespace

// Leaves identity and removalRefusal unset; a caller that knows them assigns them to the returned
// entry.
PurgePreviewEntry PurgePreviewEntry::make(std::string id, std::string name, std::string path, std::string target,
                                          std::int64_t byteCount, std::optional<std::int64_t> fileCount,
                                          std::optional<std::int64_t> directoryCount,
                                          std::optional<std::vector<ScanItem>> accountingItems,
                                          std::optional<bool> isComplete) {
    PurgePreviewEntry entry;
    entry.id = std::move(id);
    entry.name = std::move(name);
    entry.path = std::move(path);
    entry.target = std::move(target);
    entry.byteCount = std::max<std::int64_t>(byteCount, 0);
    entry.fileCount = fileCount;
    entry.directoryCount = directoryCount;
    // An absent list and an empty one differ: an empty list stays empty and counts as complete
    // unless the caller says otherwise, while an absent one gets the legacy item and counts as
    // incomplete.
    if (accountingItems) {
        entry.accountingItems = std::move(*accountingItems);
        entry.isComplete = isComplete.value_or(itemsAreComplete(entry.accountingItems));
    } else {
        // The item gets the unclamped byteCount. For -1 the entry stores 0 but the item's sizes
        // are unavailable; passing the clamped value would turn an unknown size into a known 0.
        // The path is read from the entry because the parameter has already been moved from.
        entry.accountingItems.push_back(legacyFolderItem(entry.path, byteCount));
        entry.isComplete = isComplete.value_or(false);
    }
    return entry;
}

// One marker from makeIncompleteScanMarker is enough to make this false, because its disposition
// is not evaluated.
bool PurgePreviewEntry::itemsAreComplete(const std::vector<ScanItem>& items) {
    return std::all_of(items.begin(), items.end(), [](const ScanItem& item) {
        return item.logicalBytes().bytes().has_value() && item.allocatedBytes().bytes().has_value() &&
               item.deletionDisposition().kind() != DeletionDisposition::Kind::NotEvaluated;
    });
}

scan::CapacitySummary PurgePreviewEntry::capacity() const { return scan::CapacitySummary::aggregate(accountingItems); }

scan::CapacitySummary PurgePreviewEntry::observedCapacity() const { return observedOf(accountingItems); }

std::string PurgePreviewEntry::sizeText() const { return scan::SizeText::bytes(byteCount); }

std::optional<std::string> PurgePreviewEntry::detailText() const {
    // When only one count is missing it is shown as 0, so the text does not tell a missing count
    // from a real zero.
    if (!fileCount && !directoryCount) return std::nullopt;
    const std::string files = std::to_string(fileCount.value_or(0));
    const std::string folders = std::to_string(directoryCount.value_or(0));
    return chooseText(files + " 文件 / " + folders + " 文件夹",
                      scan::EnglishCount::text(fileCount.value_or(0), "file", "files") + " / " +
                          scan::EnglishCount::text(directoryCount.value_or(0), "folder", "folders"));
}

PurgePreviewReport PurgePreviewReport::make(std::string rootPath, std::vector<PurgePreviewEntry> entries,
                                            std::chrono::system_clock::time_point generatedAt,
                                            bool discoveryIsComplete) {
    // The sort has to come before the move into the report: the aggregate initialisation below
    // stores the entries in whatever order they have.
    sortPurgePreviewEntries(entries);
    return PurgePreviewReport{std::move(rootPath), std::move(entries), generatedAt, discoveryIsComplete};
}

scan::CapacitySummary PurgePreviewReport::capacity() const {
    return scan::CapacitySummary::aggregate(concatenatedItems(entries));
}

scan::CapacitySummary PurgePreviewReport::observedCapacity() const { return observedOf(concatenatedItems(entries)); }

// An unknown total also reads as 0 here, unlike PurgeProjectGroup::totalBytes(), which falls back
// to the sum of the byte counts.
std::int64_t PurgePreviewReport::totalBytes() const { return capacity().allocated.bytes().value_or(0); }

std::string PurgePreviewReport::totalSizeText() const {
    const auto allocated = capacity().allocated.bytes();
    // Unknown and zero totals share this fixed text; SizeText is asked only from 1 byte upwards.
    if (!allocated || *allocated < 1) return "0 KB";
    return scan::SizeText::bytes(*allocated);
}

// With no entries, discoveryIsComplete alone decides.
bool PurgePreviewReport::isComplete() const {
    return discoveryIsComplete &&
           std::all_of(entries.begin(), entries.end(), [](const PurgePreviewEntry& entry) { return entry.isComplete; });
}

// generatedAt and discoveryIsComplete carry over, so the copy still dates from the original scan.
// Completeness of the entries is worked out afresh: dropping the only incomplete entry can make
// the report complete.
PurgePreviewReport PurgePreviewReport::removing(const std::set<std::string>& paths) const {
    std::vector<PurgePreviewEntry> kept;
    for (const PurgePreviewEntry& entry : entries) {
        if (paths.count(entry.path) == 0) kept.push_back(entry);
    }
    return make(rootPath, std::move(kept), generatedAt, discoveryIsComplete);
}

void sortPurgePreviewEntries(std::vector<PurgePreviewEntry>& entries) {
    std::stable_sort(entries.begin(), entries.end(), [](const PurgePreviewEntry& a, const PurgePreviewEntry& b) {
        if (a.byteCount != b.byteCount) return a.byteCount > b.byteCount;
        // Entries whose paths also compare as equal keep their earlier order, since the sort is
        // stable.
        return compareNamesStandard(a.path, b.path) < 0;
    });
}

ScanItem makeIncompleteScanMarker(std::string_view stableID, std::string_view folderPath) {
    const std::string folder(folderPath);
    std::string markerPath = platform::appendComponent(folder, kIncompleteComponent);
    // If the join gives nothing, the path is put together by hand, so that the marker never has an
    // empty path.
    if (markerPath.empty()) markerPath = folder + "/" + std::string(kIncompleteComponent);
    // The id comes from the folder and not from the marker path, so the same stableID and folder
    // give the same id again. Not being evaluated keeps the marker out of observedCapacity(),
    // which takes allowed items only.
    return ScanItem(scan::ScanItemFields{
        .id = scan::ScanItemID::deterministic(stableID, folder),
        .path = std::move(markerPath),
        .deletionDisposition = DeletionDisposition::notEvaluated(),
        .risk = scan::DeletionRisk::Review,
        .source = scan::ScanItemSource::projectCleanup(),
        .kind = scan::ScanItemKind::Other,
    });
}

std::string makePurgeEntryID() { return platform::makeUuid(); }

}  // namespace sorvi::previews
