#pragma once

namespace sorvi::kit {

struct TipRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
};

struct TipSize {
    double width = 0;
    double height = 0;
};

struct TipPoint {
    double x = 0;
    double y = 0;
    friend bool operator==(const TipPoint&, const TipPoint&) = default;
};

// The top-left corner of a tip in host coordinates: centred 4 points below the anchor, or above
// it when it would come closer than 8 to the host's bottom (never above y = 8), and kept 8 from
// both side edges (a tip wider than the host starts at x = 8). Sizes below 1 count as 1.
[[nodiscard]] TipPoint tooltipOrigin(const TipRect& anchor, TipSize tipSize, TipSize hostSize) noexcept;

// The size a tip is placed with before it was measured: its maximum width by 1.
[[nodiscard]] TipSize tooltipEffectiveSize(TipSize measured, double maxWidth) noexcept;

}  // namespace sorvi::kit
