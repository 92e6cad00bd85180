/*
 * Pure geometry for the panel: picks the screen with a camera housing, measures the housing from
 * the two areas beside it, and derives the panel's sizes and frame from that.
 */
#include "plugins/notch-overview/NotchLayout.h"

#include <algorithm>

namespace sorvi::notch {

NotchLayout NotchLayout::around(const NotchRect& housing) {
    NotchLayout layout;
    layout.cameraGapWidth = housing.width;
    layout.sideWidth = 72;
    layout.stripHeight = housing.height <= 32 ? 32 : housing.height;
    // 144 is both sides of 72, so a housing 160 wide gives a panel 304 wide; change it together
    // with sideWidth.
    layout.panelWidth = housing.width + 144;
    layout.expandedExtra = 228;
    return layout;
}

std::optional<NotchRect> cameraHousingRect(const std::optional<NotchRect>& left, const std::optional<NotchRect>& right) {
    if (!left || !right) return std::nullopt;
    const double gap = right->x - left->maxX();
    const double height = std::max(left->height, right->height);
    // The negated comparison also turns away a gap that is NaN, which a plain `gap <= 24` would
    // let through.
    if (!(gap > 24) || !(height > 8)) return std::nullopt;
    return NotchRect{left->maxX(), std::min(left->y, right->y), gap, height};
}

std::optional<std::size_t> builtInNotchScreen(const std::vector<NotchScreen>& screens) {
    for (std::size_t i = 0; i < screens.size(); ++i) {
        const NotchScreen& screen = screens[i];
        if (!screen.number || !screen.builtIn) continue;
        if (cameraHousingRect(screen.topLeftArea, screen.topRightArea)) return i;
    }
    return std::nullopt;
}

NotchRect panelFrame(const NotchRect& housing, const NotchRect& screenFrame, const NotchLayout& layout, bool expanded) {
    const double height = layout.activeHeight(expanded);
    return NotchRect{housing.midX() - layout.panelWidth * 0.5, screenFrame.y, layout.panelWidth, height};
}

}  // namespace sorvi::notch
