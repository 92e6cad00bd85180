#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/scan-model/AppLocalization.h"
#include "ui-kit/rules/KitTexts.h"

namespace sorvi::kit {

// What the batch selection bar shows for a selection of `selected` out of `total` rows. With
// nothing to choose and nothing chosen (0 of 0) there is no count and nothing to select or clear.
struct BatchSelectionContent {
    std::string countText;      // "已选 3 / 10 个" / "3 of 10 selected"; "" for 0 of 0
    std::string_view symbol;    // "checkmark.circle.fill" when something is selected, else "circle"
    bool countIsAccent = false; // accent when at least one row is selected, else muted
    KitText selectButton = KitText::SelectAll;  // Clear All when the counts are equal
    bool selectEnabled = false; // something to select or to clear
    bool showsDetail = false;   // a detail is given and something is selected
    bool commitEnabled = false; // something is selected
};

[[nodiscard]] BatchSelectionContent batchSelectionContent(int selected, int total, bool hasDetail,
                                                          scan::AppResolvedLanguage language);

// The count text alone, numbers as plain decimal integers (no grouping, no locale).
[[nodiscard]] std::string batchCountText(int selected, int total, scan::AppResolvedLanguage language);

enum class BatchArrangement { Wide, Narrow };

// The wide one-line arrangement when its natural width fits, else the narrow two-line one.
[[nodiscard]] BatchArrangement batchArrangement(double availableWidth, double wideWidth) noexcept;

}  // namespace sorvi::kit
