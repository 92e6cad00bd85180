/*
 * Works out the selection bar's texts, button and enabled states from two counts, and picks its
 * layout from two widths; nothing is stored between calls.
 */
#include "ui-kit/rules/BatchSelection.h"

namespace sorvi::kit {

std::string batchCountText(int selected, int total, scan::AppResolvedLanguage language) {
    // std::to_string of an integer never groups digits and ignores the C locale.
    if (language == scan::AppResolvedLanguage::English) {
        return std::to_string(selected) + " of " + std::to_string(total) + " selected";
    }
    return "已选 " + std::to_string(selected) + " / " + std::to_string(total) + " 个";
}

BatchSelectionContent batchSelectionContent(int selected, int total, bool hasDetail,
                                            scan::AppResolvedLanguage language) {
    BatchSelectionContent content;
    const bool anything = selected != 0 || total != 0;
    if (anything) content.countText = batchCountText(selected, total, language);
    content.symbol = selected > 0 ? "checkmark.circle.fill" : "circle";
    content.countIsAccent = selected >= 1;
    // At 3 of 10 the button selects all, at 10 of 10 it clears. 0 of 0 is equal too and gives
    // Clear All, but selectEnabled is then false.
    content.selectButton = selected != total ? KitText::SelectAll : KitText::ClearAll;
    content.selectEnabled = anything;
    content.showsDetail = hasDetail && selected >= 1;
    content.commitEnabled = selected != 0;
    return content;
}

BatchArrangement batchArrangement(double availableWidth, double wideWidth) noexcept {
    // An exact fit counts as wide: 320 available for 320 needed stays on one line.
    return wideWidth <= availableWidth ? BatchArrangement::Wide : BatchArrangement::Narrow;
}

}  // namespace sorvi::kit
