#pragma once

#include <optional>
#include <span>
#include <vector>

namespace sorvi::kit {

struct FlowSize {
    double width = 0;
    double height = 0;
    friend bool operator==(const FlowSize&, const FlowSize&) = default;
};

struct FlowPoint {
    double x = 0;
    double y = 0;
    friend bool operator==(const FlowPoint&, const FlowPoint&) = default;
};

struct FlowArrangement {
    std::vector<FlowPoint> origins;  // one per child, top-left corners
    FlowSize size;
};

// Places children of the given ideal sizes left to right, wrapping onto a new line when a child
// would pass the width; `spacing` lies between neighbours and between lines. A width that is
// absent, not finite, 0 or less, or 10000 or more counts as no width: every child then starts a
// line (one column) and the reported width is the widest line. A child wider than the width
// keeps the start of its line. The height is 0 without children.
[[nodiscard]] FlowArrangement flowLayout(std::optional<double> width, std::span<const FlowSize> children,
                                         double spacing = 6);

}  // namespace sorvi::kit
