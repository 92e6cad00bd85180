#pragma once

#include <cstddef>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/scan-model/AppLocalization.h"
#include "core/scan-model/DeletionDisposition.h"
#include "core/scan-model/ScanItem.h"

namespace sorvi::kit {

// What a review row may offer: reveal is never withheld; preview is withheld from symbolic links
// and blocked items, which count as protected.
struct ReviewActionAvailability {
    bool canReveal = true;
    bool canPreview = true;
    bool isProtected = false;

    [[nodiscard]] static ReviewActionAvailability forItem(scan::ScanItemKind kind,
                                                          const scan::DeletionDisposition& disposition) noexcept;

    friend bool operator==(const ReviewActionAvailability&, const ReviewActionAvailability&) = default;
};

// The fixed texts of review rows.
enum class ReviewText { QuickLook, ShowInFileManager, RowHint, ToggleHint, SelectedForCleanup, NotSelectedForCleanup };
[[nodiscard]] const scan::LocalizedText& reviewText(ReviewText text);

// The rules of one review row. Pure; thread-safe.
struct ReviewRowRules {
    ReviewRowRules() = delete;

    // Only allowed items may be selected.
    [[nodiscard]] static bool isSelectable(const scan::ScanItem& item) noexcept;
    // Directories and application packages are drawn as folders.
    [[nodiscard]] static bool treatedAsFolder(scan::ScanItemKind kind) noexcept;
    // The reason line: the blocked text, a named rationale's text, or by risk for the rationale
    // "other" and items not evaluated; none otherwise.
    [[nodiscard]] static std::optional<scan::LocalizedText> reason(const scan::ScanItem& item);
    // The path, then the size and the reason when present and not empty, joined by ". ".
    [[nodiscard]] static std::string itemLabel(std::string_view path, const std::optional<std::string>& reason,
                                               const std::optional<std::string>& size);
    // The spoken value of a row: "Can't be selected: <reason>" when locked, else the selection
    // hint when the row has a selection, else "".
    [[nodiscard]] static std::string accessibilityValue(const std::optional<std::string>& unselectableReason,
                                                        std::optional<bool> isSelected,
                                                        scan::AppResolvedLanguage language);
    // The path with the home folder written as "~" (by whole components; "/home/ab" stays when
    // the home is "/home/a").
    [[nodiscard]] static std::string abbreviatedPath(std::string_view path, std::string_view home);
    // The last path component ("/a/b/" gives "b"); the path itself when it has none.
    [[nodiscard]] static std::string displayName(std::string_view path);
};

// The selection as a review list shows and commits it: only paths of current selectable rows
// count, so a path left over from an earlier list is neither counted nor removed.
struct ReviewSelection {
    std::size_t selectableRows = 0;
    std::vector<std::string> committedPaths;  // in row order, each once
    // Every selectable row is selected (and there is at least one): the bar offers Clear All.
    [[nodiscard]] bool allSelected() const noexcept {
        return selectableRows > 0 && committedPaths.size() == selectableRows;
    }

    [[nodiscard]] static ReviewSelection of(std::span<const scan::ScanItem> items,
                                            const std::set<std::string>& selectedPaths);
};

}  // namespace sorvi::kit
