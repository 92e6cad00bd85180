#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "ui-kit/rules/ColorRoles.h"
#include "ui-kit/rules/SparklineGeometry.h"

namespace sorvi::notch {

// A colour of the notch drawings: sRGB components and opacity, each 0…1.
struct NotchColor {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 1;
    friend bool operator==(const NotchColor&, const NotchColor&) = default;
};

// One bar of the processor figure: its height in points and the load colour of its core.
struct CoreBar {
    double height = 0;
    kit::StatusRole color = kit::StatusRole::Quiet;
    friend bool operator==(const CoreBar&, const CoreBar&) = default;
};

// The numbers and shapes of the notch panel's drawings, in points (origin top-left, y down).
// QML draws what these give; every threshold and clamp lives here. Pure; thread-safe.
struct NotchGeometry {
    NotchGeometry() = delete;

    static constexpr std::size_t sparklineSamples = 40;
    static constexpr std::size_t maxCoreBars = 16;
    static constexpr double coreBarMaxHeight = 28;
    static constexpr double coreBarMinHeight = 2;
    static constexpr double meterMinimumStub = 3;
    static constexpr double collapsedBottomRadius = 11;
    static constexpr double expandedBottomRadius = 16;
    // The expansion animation, which the panel's delayed shrink waits for.
    static constexpr int expansionMilliseconds = 460;

    // The history line's points in a w × h area: the newest 40 values, point i at
    // x = i × w / (n − 1) and y = (h − 2) − (h − 4) × min(max(value / max(peak, 0.0001), 0), 1).
    // Fewer than two values give no points (the view then draws its flat base line).
    [[nodiscard]] static std::vector<kit::ChartPoint> sparklinePoints(const std::vector<double>& values, double width,
                                                                      double height, double peak);
    // The area under a history line: bottom-left, the points, bottom-right; empty without points.
    [[nodiscard]] static std::vector<kit::ChartPoint> sparklineArea(const std::vector<kit::ChartPoint>& points,
                                                                    double width, double height);
    // The shared top of the receive and send lines: the largest value of both histories, or
    // the larger current rate when both histories are empty; at least 0.01.
    [[nodiscard]] static double sparklinePeak(const std::vector<double>& rxHistory, const std::vector<double>& txHistory,
                                              double downRate, double upRate);

    // The filled share of a bar from a percentage: 0 when missing, not a number, or 0 or less;
    // otherwise min(percent / 100, 1).
    [[nodiscard]] static double percentFraction(std::optional<double> percent);
    // The meter's filled width on a bar `width` wide: 0 for a progress of 0 or less (or not a
    // number), else max(3, width × min(progress, 1)), so any positive progress shows a stub.
    [[nodiscard]] static double meterFillWidth(double progress, double width);

    // Memory and processor colours: no figure quiet, 88 % or more danger, 70 % or more amber,
    // anything lower success.
    [[nodiscard]] static kit::StatusRole loadColor(std::optional<double> percent);
    // One bar for each of the first 16 cores, in core order: height max(2, 28 × c) with c the
    // core's share clamped to 0…1, coloured by the core's load.
    [[nodiscard]] static std::vector<CoreBar> coreBars(const std::vector<double>& cores);

    // The accent of every health-related element: amber while space is low whatever the score;
    // else white 70 % without a score, green above 75, yellow above 45 and red otherwise.
    [[nodiscard]] static NotchColor healthColor(std::optional<int> score, bool isLowSpace);

    // The radius of the two lower corners in a w × h outline: `bottomRadius` (0 when negative or
    // not a number) limited to half the shorter side.
    [[nodiscard]] static double bezelCornerRadius(double width, double height, double bottomRadius);
    // The panel's outline as SVG path data: square top corners, the two lower corners rounded
    // with bezelCornerRadius, drawn clockwise from the top-left corner and closed.
    [[nodiscard]] static std::string bezelOutline(double width, double height, double bottomRadius);
};

}  // namespace sorvi::notch
