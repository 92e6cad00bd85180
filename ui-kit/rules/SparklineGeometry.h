#pragma once

#include <cstddef>
#include <vector>

namespace sorvi::kit {

struct ChartPoint {
    double x = 0;
    double y = 0;
    friend bool operator==(const ChartPoint&, const ChartPoint&) = default;
};

// Geometry of a small rate chart (a sparkline) in a w × h rectangle (origin top-left, y down),
// shared by the overview's network card and the notch panel. Pure; thread-safe.
struct SparklineGeometry {
    SparklineGeometry() = delete;

    // One point per value, spread from x = 0 to x = w; each value's share of `peak` (a peak of
    // 0.0001 or less counts as 0.0001) limited to 0 … 1 and drawn from y = h − 2 (zero) up to
    // y = 2 (the peak). Fewer than 2 values give no points. A value that is not a finite number
    // is drawn as 0, so no coordinate is ever NaN.
    [[nodiscard]] static std::vector<ChartPoint> points(const std::vector<double>& values, double w, double h,
                                                        double peak);
    // The newest `count` values of a history, oldest first (all of them when there are fewer).
    [[nodiscard]] static std::vector<double> newest(const std::vector<double>& history, std::size_t count);
    // The shared top of a receive and a send chart: the largest sample of both whole histories,
    // or the larger current rate when both are empty; never below 0.01.
    [[nodiscard]] static double sharedPeak(const std::vector<double>& rx, const std::vector<double>& tx,
                                           double downRate, double upRate);
    // The closed area under the curve: (0, h), the points, (w, h). Empty without points.
    [[nodiscard]] static std::vector<ChartPoint> area(const std::vector<ChartPoint>& points, double w, double h);
};

}  // namespace sorvi::kit
