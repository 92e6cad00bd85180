/*
 * Turns readings such as percentages, rates and a score into the points, sizes, colours and SVG
 * path text that the panel draws. The history lines are passed on to the shared sparkline helpers,
 * while the bars, the health colour and the outline are worked out here. Nothing is stored between
 * calls; the one order to keep is that sparklineArea takes points that were already computed.
 */
#include "plugins/notch-overview/NotchGeometry.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace sorvi::notch {

std::vector<kit::ChartPoint> NotchGeometry::sparklinePoints(const std::vector<double>& values, double width,
                                                            double height, double peak) {
    return kit::SparklineGeometry::points(kit::SparklineGeometry::newest(values, sparklineSamples), width, height,
                                          peak);
}

std::vector<kit::ChartPoint> NotchGeometry::sparklineArea(const std::vector<kit::ChartPoint>& points, double width,
                                                          double height) {
    return kit::SparklineGeometry::area(points, width, height);
}

double NotchGeometry::sparklinePeak(const std::vector<double>& rxHistory, const std::vector<double>& txHistory,
                                    double downRate, double upRate) {
    return kit::SparklineGeometry::sharedPeak(rxHistory, txHistory, downRate, upRate);
}

double NotchGeometry::percentFraction(std::optional<double> percent) {
    // Written as "not greater than 0" because every comparison with NaN is false, so NaN ends up
    // here too; `<= 0` would let it through.
    if (!percent || !(*percent > 0)) return 0;
    return std::min(*percent / 100.0, 1.0);
}

double NotchGeometry::meterFillWidth(double progress, double width) {
    if (!(progress > 0) || !(width > 0)) return 0;
    // On a bar 100 wide, 0.01 would fill 1 and is raised to 3, while 1.5 counts as 1 and fills
    // 100.
    return std::max(meterMinimumStub, width * std::min(progress, 1.0));
}

kit::StatusRole NotchGeometry::loadColor(std::optional<double> percent) {
    return kit::pressureStatus(percent);
}

std::vector<CoreBar> NotchGeometry::coreBars(const std::vector<double>& cores) {
    std::vector<CoreBar> bars;
    const std::size_t count = std::min(cores.size(), maxCoreBars);
    bars.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const double share = percentFraction(cores[i]);
        // A core at 50 gives 14 and one at 5 gives 1.4, raised to 2. The colour comes from the
        // unclamped percentage.
        bars.push_back({std::max(coreBarMinHeight, coreBarMaxHeight * share), loadColor(cores[i])});
    }
    return bars;
}

NotchColor NotchGeometry::healthColor(std::optional<int> score, bool isLowSpace) {
    if (isLowSpace) return {1.00, 0.78, 0.28, 1};
    if (!score) return {1, 1, 1, 0.70};
    // Both limits are exclusive: 75 is already yellow and 45 already red.
    if (*score > 75) return {0.62, 0.92, 0.72, 1};
    if (*score > 45) return {1.00, 0.84, 0.40, 1};
    return {1.00, 0.55, 0.48, 1};
}

double NotchGeometry::bezelCornerRadius(double width, double height, double bottomRadius) {
    const double radius = bottomRadius > 0 ? bottomRadius : 0;
    // An outline 100 by 20 allows at most 10, so a wanted radius of 16 becomes 10 and the two arcs
    // never overlap.
    const double limit = std::max(0.0, std::min(width, height) / 2);
    return std::min(radius, limit);
}

std::string NotchGeometry::bezelOutline(double width, double height, double bottomRadius) {
    // With 0.0 as the first argument, std::max also returns 0 for NaN.
    const double w = std::max(0.0, width);
    const double h = std::max(0.0, height);
    const double r = bezelCornerRadius(w, h, bottomRadius);
    // For 200 by 32 with radius 11, the rounded path below runs down to (200, 21), curves to (189,
    // 32), goes left to (11, 32) and curves up to (0, 21).
    if (r <= 0) return fmt::format("M 0 0 L {} 0 L {} {} L 0 {} Z", w, w, h, h);
    // Each arc is a quarter circle turning clockwise on screen (sweep flag 1).
    return fmt::format("M 0 0 L {0} 0 L {0} {1} A {2} {2} 0 0 1 {3} {4} L {2} {4} A {2} {2} 0 0 1 0 {1} Z", w, h - r,
                       r, w - r, h);
}

}  // namespace sorvi::notch
