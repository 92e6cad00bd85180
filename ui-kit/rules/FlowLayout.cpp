/*
 * Places children in one pass, keeping a pen position and the height of the current line.
 */
#include "ui-kit/rules/FlowLayout.h"

#include <algorithm>
#include <cmath>

namespace sorvi::kit {

FlowArrangement flowLayout(std::optional<double> width, std::span<const FlowSize> children, double spacing) {
    const bool usable = width && std::isfinite(*width) && *width > 0 && *width < 10000;
    const double wrap = usable ? *width : 0;
    double x = 0;
    double y = 0;
    double lineHeight = 0;
    double widest = 0;
    FlowArrangement result;
    result.origins.reserve(children.size());
    for (const FlowSize& child : children) {
        // The x > 0 test keeps an overwide child at its line start. At width 100 and spacing 6,
        // children 60 and 50 wide wrap, since 66 + 50 passes 100.
        if (x > 0 && x + child.width > wrap) {
            y += lineHeight + spacing;
            x = 0;
            lineHeight = 0;
        }
        result.origins.push_back({x, y});
        lineHeight = std::max(lineHeight, child.height);
        x += child.width + spacing;
        // x already includes the gap after this child, which is not part of the line's width.
        widest = std::max(widest, x - spacing);
    }
    result.size = {usable ? wrap : widest, children.empty() ? 0 : y + lineHeight};
    return result;
}

}  // namespace sorvi::kit
