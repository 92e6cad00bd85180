/*
 * Checks the geometry of the small history charts: values become points, points become a filled
 * area, and two charts can share one peak. Heights count downwards, so a larger value has a
 * smaller y.
 */
#include "app/overview/rules/Sparkline.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace sorvi::overview {
namespace {

TEST(SparklineTest, PointsSpreadOverTheWidthAndStayInside) {
    EXPECT_TRUE(Sparkline::points({}, 100, 30, 1).empty());
    EXPECT_TRUE(Sparkline::points({0.5}, 100, 30, 1).empty());
    // At height 30 the line keeps 2 away from both edges: y = 28 - 26 * value / peak.
    EXPECT_EQ(Sparkline::points({0, 1}, 100, 30, 1), (std::vector<ChartPoint>{{0, 28}, {100, 2}}));
    // Half the peak sits in the middle; above the peak at the top; negative at the bottom.
    EXPECT_EQ(Sparkline::points({0.5, 7, -3}, 100, 30, 1), (std::vector<ChartPoint>{{0, 15}, {50, 2}, {100, 28}}));
    // A zero peak does not divide by zero.
    EXPECT_EQ(Sparkline::points({0, 0, 0}, 60, 30, 0), (std::vector<ChartPoint>{{0, 28}, {30, 28}, {60, 28}}));
}

TEST(SparklineTest, NonFiniteValuesAndPeaksNeverGiveNaNCoordinates) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (double peak : {nan, inf, -1.0, 1.0}) {
        for (const auto& point : Sparkline::points({nan, inf, -inf, 0.5}, 90, 46, peak)) {
            EXPECT_TRUE(std::isfinite(point.x) && std::isfinite(point.y)) << peak;
            EXPECT_GE(point.y, 2);
            EXPECT_LE(point.y, 44);
        }
    }
    // A NaN is drawn as 0 and keeps its place, so the next value does not move left.
    EXPECT_EQ(Sparkline::points({nan, 1}, 10, 30, 1).front(), (ChartPoint{0, 28}));
}

TEST(SparklineTest, GuidesAreaWindowAndSharedPeak) {
    EXPECT_EQ(Sparkline::middleGuide(200, 46), (ChartSegment{{0, 23}, {200, 23}}));
    EXPECT_EQ(Sparkline::baseGuide(200, 46), (ChartSegment{{0, 45}, {200, 45}}));
    EXPECT_EQ(Sparkline::area({{0, 10}, {50, 20}}, 50, 30),
              (std::vector<ChartPoint>{{0, 30}, {0, 10}, {50, 20}, {50, 30}}));
    EXPECT_TRUE(Sparkline::area({}, 50, 30).empty());

    std::vector<double> history(200, 1.0);
    history[10] = 50;  // an old spike outside the drawn window
    const auto visible = Sparkline::visibleValues(history);
    ASSERT_EQ(visible.size(), 60u);
    // The peak comes from the whole history, although only the last 60 values are drawn.
    EXPECT_EQ(Sparkline::sharedPeak(history, {2.0}, 0, 0), 50);
    EXPECT_EQ(Sparkline::points(visible, 59, 30, 50)[0].y, 28 - 26 * (1.0 / 50));
    EXPECT_EQ(Sparkline::sharedPeak({}, {}, 0, 0), 0.01);
    EXPECT_EQ(Sparkline::sharedPeak({}, {}, 0.3, 2.5), 2.5);
    // The history is not empty, so the current rates of 9 are ignored; its NaN counts for nothing
    // and the floor of 0.01 remains.
    EXPECT_EQ(Sparkline::sharedPeak({std::numeric_limits<double>::quiet_NaN()}, {}, 9, 9), 0.01);
}

}  // namespace
}  // namespace sorvi::overview
