/*
 * Builds the value behind a review list from its rows and the set of selected paths. smartClean
 * and categoryCleanup turn their entries into scan items, fromItems derives the selection and the
 * totals from them, and make stores the result with negative numbers raised to 0. No state is kept
 * between calls, so a changed selection needs a new model.
 */
#include "core/previews/ReviewPresentationModel.h"

#include <algorithm>

#include "core/previews/CategoryCleanupReport.h"
#include "core/previews/CleanPreviewReport.h"
#include "core/scan-model/CapacitySummary.h"
#include "core/scan-model/SizeText.h"

namespace sorvi::previews {

// The totals are not checked against items or selectedIDs; a caller that does not go through
// fromItems has to keep them consistent.
ReviewPresentationModel ReviewPresentationModel::make(std::vector<scan::ScanItem> items,
                                                      std::unordered_set<scan::ScanItemID> selectedIDs,
                                                      std::int64_t totalItems, std::int64_t selectedItems,
                                                      std::optional<std::int64_t> selectedBytes,
                                                      std::int64_t protectedItems, std::int64_t requiresReviewItems) {
    ReviewPresentationModel model;
    model.items = std::move(items);
    model.selectedIDs = std::move(selectedIDs);
    model.totalItems = std::max<std::int64_t>(totalItems, 0);
    model.selectedItems = std::max<std::int64_t>(selectedItems, 0);
    // An absent size stays absent, because unknown is not the same as zero: -5 becomes 0, nullopt
    // remains nullopt.
    model.selectedBytes = selectedBytes ? std::optional(std::max<std::int64_t>(*selectedBytes, 0)) : std::nullopt;
    model.protectedItems = std::max<std::int64_t>(protectedItems, 0);
    model.requiresReviewItems = std::max<std::int64_t>(requiresReviewItems, 0);
    return model;
}

ReviewPresentationModel ReviewPresentationModel::fromItems(std::vector<scan::ScanItem> items,
                                                           const std::set<std::string>& selectedPaths) {
    // Selection is by id once the paths are matched, so items sharing an id are selected together
    // and count once in selectedItems. A selected path that matches no item has no effect.
    std::unordered_set<scan::ScanItemID> selected;
    for (const scan::ScanItem& item : items) {
        if (selectedPaths.contains(item.path())) selected.insert(item.id());
    }
    std::vector<scan::ScanItem> selectedList;
    std::int64_t blocked = 0;
    std::int64_t review = 0;
    for (const scan::ScanItem& item : items) {
        if (selected.contains(item.id())) selectedList.push_back(item);
        // This count and the next are independent of each other and of the selection. A dangerous
        // item that is not allowed adds one to both, so they must not be added up as separate
        // groups.
        if (item.deletionDisposition().kind() != scan::DeletionDisposition::Kind::Allowed) ++blocked;
        if (item.risk() == scan::DeletionRisk::Review || item.risk() == scan::DeletionRisk::Dangerous) ++review;
    }
    const scan::AggregateReclaimable reclaimable = scan::CapacitySummary::aggregate(selectedList).reclaimable;
    // Read before the call below, where items is moved: arguments are evaluated in no fixed order,
    // so size() there could see an emptied vector.
    const auto total = static_cast<std::int64_t>(items.size());
    const auto selectedCount = static_cast<std::int64_t>(selected.size());
    return make(std::move(items), std::move(selected), total, selectedCount, reclaimable.bytes(), blocked, review);
}

ReviewPresentationModel ReviewPresentationModel::smartClean(const std::vector<CleanPreviewEntry>& entries,
                                                            const std::set<std::string>& selectedPaths) {
    std::vector<scan::ScanItem> items;
    items.reserve(entries.size());
    for (const CleanPreviewEntry& entry : entries) items.push_back(entry.reviewScanItem());
    return fromItems(std::move(items), selectedPaths);
}

ReviewPresentationModel ReviewPresentationModel::categoryCleanup(const std::vector<CategoryCleanupEntry>& entries,
                                                                 const std::set<std::string>& selectedPaths) {
    std::vector<scan::ScanItem> items;
    items.reserve(entries.size());
    for (const CategoryCleanupEntry& entry : entries) items.push_back(entry.reviewScanItem());
    return fromItems(std::move(items), selectedPaths);
}

// The same test by which fromItems counts protectedItems, so in a model built there that number
// equals the rows for which this is false.
bool ReviewPresentationModel::isSelectable(const scan::ScanItem& item) {
    return item.deletionDisposition().kind() == scan::DeletionDisposition::Kind::Allowed;
}

std::string ReviewPresentationModel::selectedCapacityText() const {
    return std::to_string(selectedItems) + " selected · " + scan::SizeText::bytes(selectedBytes);
}

}  // namespace sorvi::previews
