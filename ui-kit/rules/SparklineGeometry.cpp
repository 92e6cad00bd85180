/*
 * Turns rate samples into chart coordinates. newest trims a history, sharedPeak gives two charts
 * one scale, points places the samples against that peak, and area closes the resulting line into
 * a fillable shape.
 */
#include "ui-kit/rules/SparklineGeometry.h"

#include <algorithm>
#include <cmath>

namespace sorvi::kit {

std::vector<ChartPoint> SparklineGeometry::points(const std::vector<double>& values, double w, double h,
                                                  double peak) {
    std::vector<ChartPoint> out;
    if (values.size() < 2) return out;
    const double step = w / static_cast<double>(values.size() - 1);
    const double scale = std::isfinite(peak) && peak > 0.0001 ? peak : 0.0001;
    out.reserve(values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        double share = std::isfinite(values[i]) ? values[i] / scale : 0.0;
        // The negated test sends negative shares to the baseline along with zero.
        if (!(share > 0)) share = 0;
        if (share > 1) share = 1;
        // The 2-unit margins keep the line inside the rectangle: with h = 40, a share of 0 gives y
        // = 38, 0.5 gives 20 and 1 gives 2.
        out.push_back({step * static_cast<double>(i), (h - 2) - (h - 4) * share});
    }
    return out;
}

std::vector<double> SparklineGeometry::newest(const std::vector<double>& history, std::size_t count) {
    if (history.size() <= count) return history;
    return {history.end() - static_cast<std::ptrdiff_t>(count), history.end()};
}

double SparklineGeometry::sharedPeak(const std::vector<double>& rx, const std::vector<double>& tx, double downRate,
                                     double upRate) {
    double peak = 0;
    auto consider = [&peak](double value) {
        if (std::isfinite(value)) peak = std::max(peak, value);
    };
    // Current rates count only when both histories are empty; one sample in either is enough to
    // leave them out.
    if (rx.empty() && tx.empty()) {
        consider(downRate);
        consider(upRate);
    } else {
        for (double value : rx) consider(value);
        for (double value : tx) consider(value);
    }
    return std::max(peak, 0.01);
}

std::vector<ChartPoint> SparklineGeometry::area(const std::vector<ChartPoint>& points, double w, double h) {
    if (points.empty()) return {};
    std::vector<ChartPoint> out;
    out.reserve(points.size() + 2);
    out.push_back({0, h});
    out.insert(out.end(), points.begin(), points.end());
    out.push_back({w, h});
    return out;
}

}  // namespace sorvi::kit
