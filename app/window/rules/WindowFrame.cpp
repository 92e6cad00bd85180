/*
 * Places the window purely from the arguments: the pass and zoom decide whether it is left alone,
 * and both ways of moving it end in the same centred fit.
 */
#include "app/window/rules/WindowFrame.h"

#include <algorithm>

namespace sorvi::window {

FrameRect fittedWindowFrame(const FrameRect& available) {
    // The minimum wins over the margin: an area 1000 wide gives 928, raised to 980, which leaves
    // only 10 points free on each side.
    const double width = std::max(kMinimumWindowWidth, std::min(available.width - 72, kDefaultWindowWidth));
    const double height = std::max(kMinimumWindowHeight, std::min(available.height - 72, kDefaultWindowHeight));
    return {available.x + available.width / 2 - width / 2, available.y + available.height / 2 - height / 2, width,
            height};
}

std::optional<FrameRect> windowFrameForPass(const FrameRect& window, const FrameRect& available, WindowPass pass,
                                            WindowZoom zoom) {
    if (pass == WindowPass::First) {
        return fittedWindowFrame(available);
    }
    if (zoom == WindowZoom::MaximizedOrFullScreen) {
        return std::nullopt;
    }
    // Strict comparisons, so a window that only touches the area's edge counts as outside.
    const bool intersects = window.x < available.x + available.width && available.x < window.x + window.width &&
                            window.y < available.y + available.height && available.y < window.y + window.height;
    if (intersects && window.y >= available.y - 1) {
        return std::nullopt;
    }
    return fittedWindowFrame(available);
}

}  // namespace sorvi::window
