/*
 * Works out where a tooltip goes from plain rectangles, without touching a window.
 */
#include "ui-kit/rules/TooltipPlacement.h"

#include <algorithm>

namespace sorvi::kit {

TipPoint tooltipOrigin(const TipRect& anchor, TipSize tipSize, TipSize hostSize) noexcept {
    constexpr double gap = 4;
    constexpr double margin = 8;
    const double h = std::max(tipSize.height, 1.0);
    const double w = std::max(tipSize.width, 1.0);
    double y = anchor.y + anchor.height + gap;
    // With an anchor at y 570, 20 high, in a 600-high host, a 30-high tip would span 594 to 624,
    // past 592, so it moves above to 536.
    if (y + h > hostSize.height - margin) {
        y = std::max(anchor.y - h - gap, margin);
    }
    double x = std::max(anchor.x + anchor.width / 2 - w / 2, margin);
    // The inner max keeps the limit at 8 or more when the tip is too wide.
    x = std::min(x, std::max(hostSize.width - w - margin, margin));
    return {x, y};
}

TipSize tooltipEffectiveSize(TipSize measured, double maxWidth) noexcept {
    if (measured.width == 0 && measured.height == 0) {
        return {maxWidth, 1};
    }
    return measured;
}

}  // namespace sorvi::kit
