#pragma once

#include <vector>

#include "ui-kit/rules/SparklineGeometry.h"

namespace sorvi::overview {

using kit::ChartPoint;

struct ChartSegment {
    ChartPoint from;
    ChartPoint to;
    friend bool operator==(const ChartSegment&, const ChartSegment&) = default;
};

// Geometry of the network card's rate charts in a w × h rectangle (origin top-left, y down).
struct Sparkline {
    static constexpr std::size_t visibleSamples = 60;

    // The kit's sparkline points (kit::SparklineGeometry::points).
    [[nodiscard]] static std::vector<ChartPoint> points(const std::vector<double>& values, double w, double h, double peak) {
        return kit::SparklineGeometry::points(values, w, h, peak);
    }
    // The newest `visibleSamples` values (all of them when there are fewer).
    [[nodiscard]] static std::vector<double> visibleValues(const std::vector<double>& history) {
        return kit::SparklineGeometry::newest(history, visibleSamples);
    }
    // The shared top of both charts: the largest sample of both whole histories, or the larger
    // current rate when both are empty; never below 0.01.
    [[nodiscard]] static double sharedPeak(const std::vector<double>& rx, const std::vector<double>& tx, double downRate,
                                           double upRate) {
        return kit::SparklineGeometry::sharedPeak(rx, tx, downRate, upRate);
    }
    // The closed area under the curve: (0, h), the points, (w, h). Empty without points.
    [[nodiscard]] static std::vector<ChartPoint> area(const std::vector<ChartPoint>& points, double w, double h) {
        return kit::SparklineGeometry::area(points, w, h);
    }
    [[nodiscard]] static ChartSegment middleGuide(double w, double h) { return {{0, h * 0.5}, {w, h * 0.5}}; }
    [[nodiscard]] static ChartSegment baseGuide(double w, double h) { return {{0, h - 1}, {w, h - 1}}; }
};

}  // namespace sorvi::overview
