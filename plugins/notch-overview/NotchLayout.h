#pragma once

#include <cstddef>
#include <optional>
#include <vector>

namespace sorvi::notch {

// A rectangle in screen coordinates, origin at the top-left corner of the virtual desktop,
// y growing downwards.
struct NotchRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    [[nodiscard]] double maxX() const { return x + width; }
    [[nodiscard]] double midX() const { return x + width / 2; }
    friend bool operator==(const NotchRect&, const NotchRect&) = default;
};

// One screen as the screen layer describes it. `topLeftArea` and `topRightArea` are the parts of
// the top edge left and right of a camera housing; only a display that has one reports them.
struct NotchScreen {
    std::optional<int> number;  // the display's number; a screen without one is never chosen
    bool builtIn = false;
    NotchRect frame;
    std::optional<NotchRect> topLeftArea;
    std::optional<NotchRect> topRightArea;
};

// The numbers by which the notch panel and its views are laid out.
struct NotchLayout {
    double cameraGapWidth = 160;
    double sideWidth = 72;
    double stripHeight = 32;
    double panelWidth = 304;
    double expandedExtra = 228;

    // The layout around a camera housing: the housing's width, sides of 72, the housing's height
    // but at least 32, and 228 more when expanded.
    [[nodiscard]] static NotchLayout around(const NotchRect& housing);
    // The height of the part that takes clicks: the strip, and the details below it when expanded.
    [[nodiscard]] double activeHeight(bool expanded) const { return expanded ? stripHeight + expandedExtra : stripHeight; }

    friend bool operator==(const NotchLayout&, const NotchLayout&) = default;
};

// The camera housing between the two areas: from the left area's right edge to the right area's
// left edge, as high as the higher area. None unless the gap is more than 24 and the height more
// than 8.
[[nodiscard]] std::optional<NotchRect> cameraHousingRect(const std::optional<NotchRect>& left,
                                                         const std::optional<NotchRect>& right);

// The index of the first built-in screen with a display number and a camera housing; none when
// no screen qualifies.
[[nodiscard]] std::optional<std::size_t> builtInNotchScreen(const std::vector<NotchScreen>& screens);

// The panel's frame: `layout.panelWidth` wide, centred on the housing, its top edge on the
// screen's top edge, as high as the strip (with the details when expanded).
[[nodiscard]] NotchRect panelFrame(const NotchRect& housing, const NotchRect& screenFrame, const NotchLayout& layout,
                                   bool expanded);

}  // namespace sorvi::notch
