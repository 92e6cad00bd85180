#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/scan-model/ScanItem.h"

namespace sorvi::previews {

class CleanPreviewEntry;
class CategoryCleanupEntry;

// The state of one review list: its rows as scan items, which are selected, and the totals
// of the list and of the selection. A plain value, rebuilt whenever the rows or the selected
// paths change.
struct ReviewPresentationModel {
    std::vector<scan::ScanItem> items;
    std::unordered_set<scan::ScanItemID> selectedIDs;
    std::int64_t totalItems = 0;
    std::int64_t selectedItems = 0;
    // Absent when the selection's size cannot be told.
    std::optional<std::int64_t> selectedBytes = 0;
    std::int64_t protectedItems = 0;
    std::int64_t requiresReviewItems = 0;

    // Memberwise, with every count below 0 (and a present selectedBytes below 0) raised to 0.
    [[nodiscard]] static ReviewPresentationModel make(std::vector<scan::ScanItem> items,
                                                      std::unordered_set<scan::ScanItemID> selectedIDs,
                                                      std::int64_t totalItems, std::int64_t selectedItems,
                                                      std::optional<std::int64_t> selectedBytes,
                                                      std::int64_t protectedItems, std::int64_t requiresReviewItems);

    // No rows, nothing selected, every count 0 and selectedBytes 0 (present).
    [[nodiscard]] static ReviewPresentationModel empty() { return {}; }

    // The list of Smart Clean rows (each row's review item) with the selected paths.
    [[nodiscard]] static ReviewPresentationModel smartClean(const std::vector<CleanPreviewEntry>& entries,
                                                            const std::set<std::string>& selectedPaths);
    // The list of a Category Cleanup category's rows with the selected paths.
    [[nodiscard]] static ReviewPresentationModel categoryCleanup(const std::vector<CategoryCleanupEntry>& entries,
                                                                 const std::set<std::string>& selectedPaths);
    // The common builder over review items.
    [[nodiscard]] static ReviewPresentationModel fromItems(std::vector<scan::ScanItem> items,
                                                           const std::set<std::string>& selectedPaths);

    [[nodiscard]] bool isSelected(const scan::ScanItem& item) const { return selectedIDs.contains(item.id()); }
    // True when the item may be removed at all (its disposition is allowed).
    [[nodiscard]] static bool isSelectable(const scan::ScanItem& item);
    // "<selected> selected · <size text>" (the size text follows the interface language).
    [[nodiscard]] std::string selectedCapacityText() const;

    friend bool operator==(const ReviewPresentationModel&, const ReviewPresentationModel&) = default;
};

}  // namespace sorvi::previews
