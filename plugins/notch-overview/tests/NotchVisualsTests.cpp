/*
 * Pins the numbers and wording that the notch view is drawn from, by calling static functions with
 * hand-made input; no state is carried from one test to the next. For the network curves, the
 * shared peak sets the scale, the points are placed within it, and the area closes them down to
 * the bottom edge. In these coordinates y grows downwards, so a larger value has a smaller y. The
 * label functions join figures with words in the requested language, and the tests compare the
 * English and Chinese results in full.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "plugins/notch-overview/NotchGeometry.h"
#include "plugins/notch-overview/NotchVisualTexts.h"

namespace sorvi::notch {
namespace {

using kit::ChartPoint;
using kit::StatusRole;
using Language = scan::AppResolvedLanguage;

// The x positions divide the width evenly, and y keeps 2 free at the top and bottom. With a height
// of 36 that leaves 32 for the values: y = 34 - 32 * value / peak, so 1 out of a peak of 2 lands
// at 18.
TEST(NotchGeometryTest, SparklinePointsOfFlatRisingAndEmptyHistories) {
    // Flat: every point lies 2 above the bottom when the peak is far above the values.
    EXPECT_EQ(NotchGeometry::sparklinePoints({0, 0, 0}, 100, 36, 0.01),
              (std::vector<ChartPoint>{{0, 34}, {50, 34}, {100, 34}}));
    // Rising to the peak: from 2 above the bottom to 2 below the top; half the peak halfway.
    EXPECT_EQ(NotchGeometry::sparklinePoints({0, 1, 2}, 100, 36, 2),
              (std::vector<ChartPoint>{{0, 34}, {50, 18}, {100, 2}}));
    // Above the peak and below zero are clamped.
    EXPECT_EQ(NotchGeometry::sparklinePoints({-1, 9}, 10, 36, 2), (std::vector<ChartPoint>{{0, 34}, {10, 2}}));
    // Empty and single-value histories give no points (the view draws the base line).
    EXPECT_TRUE(NotchGeometry::sparklinePoints({}, 100, 36, 1).empty());
    // One value leaves no gap between points to divide the width by, so it is treated like an
    // empty history.
    EXPECT_TRUE(NotchGeometry::sparklinePoints({0.5}, 100, 36, 1).empty());
    // A zero or negative peak never divides by zero.
    for (double peak : {0.0, -3.0, std::numeric_limits<double>::quiet_NaN()}) {
        // Comparisons with NaN are false, so a plain minimum or maximum can let it through into
        // the coordinates. The checks demand finite values inside the 2 to 34 band even then.
        for (const ChartPoint& point : NotchGeometry::sparklinePoints({0, 0.00005, 5}, 60, 36, peak)) {
            EXPECT_TRUE(std::isfinite(point.y));
            EXPECT_GE(point.y, 2);
            EXPECT_LE(point.y, 34);
        }
    }
    // The area starts on the bottom edge under the first point and ends there under the last one,
    // so that it can be filled as a closed shape.
    EXPECT_EQ(NotchGeometry::sparklineArea({{0, 10}, {40, 20}}, 40, 36),
              (std::vector<ChartPoint>{{0, 36}, {0, 10}, {40, 20}, {40, 36}}));
}

TEST(NotchGeometryTest, SparklineDrawsOnlyTheNewestFortyValues) {
    std::vector<double> history;
    // Values 0 to 59 are zeros and 60 to 99 are ones. If an older value were drawn, the first
    // point would lie at 34 instead of 2.
    for (int i = 0; i < 100; ++i) history.push_back(i < 60 ? 0.0 : 1.0);
    const auto points = NotchGeometry::sparklinePoints(history, 390, 36, 1);
    ASSERT_EQ(points.size(), 40u);
    EXPECT_EQ(points.front(), (ChartPoint{0, 2}));  // value 60, the first of the newest 40
    EXPECT_EQ(points.back(), (ChartPoint{390, 2}));
    // Forty points have 39 gaps, and 390 / 39 = 10.
    EXPECT_DOUBLE_EQ(points[1].x, 10);
}

TEST(NotchGeometryTest, SparklinePeakIsSharedAndAtLeastOneHundredth) {
    struct Case {
        std::vector<double> rx, tx;
        double down, up, peak;
    };
    // The current rates are a fallback for when both histories are empty. One recorded value on
    // either side, even a zero, shuts them out, as the rate of 40 beside a peak of 0.01 shows.
    for (const Case& c : std::vector<Case>{
             {{}, {}, 0, 0, 0.01},             // nothing at all
             {{}, {}, 3.5, 0.2, 3.5},          // no histories: the larger current rate
             {{0, 0}, {0}, 40, 9, 0.01},       // only zeros: the rates do not count
             {{0.5, 2}, {7, 0.1}, 1, 1, 7},    // the largest of both histories
             {{0.001}, {}, 80, 0, 0.01},       // tiny history, never below 0.01
         }) {
        EXPECT_DOUBLE_EQ(NotchGeometry::sparklinePeak(c.rx, c.tx, c.down, c.up), c.peak);
    }
}

TEST(NotchGeometryTest, MeterStubsAndFractions) {
    // The width is share times track: 0.001 gives 0.2 and 0.01 gives 2, both raised to the stub of
    // 3, while 0.02 gives 4 and stands as it is.
    EXPECT_DOUBLE_EQ(NotchGeometry::meterFillWidth(0.001, 200), 3);  // a stub for any positive share
    EXPECT_DOUBLE_EQ(NotchGeometry::meterFillWidth(0.01, 200), 3);
    EXPECT_DOUBLE_EQ(NotchGeometry::meterFillWidth(0.02, 200), 4);
    EXPECT_DOUBLE_EQ(NotchGeometry::meterFillWidth(0, 200), 0);
    EXPECT_DOUBLE_EQ(NotchGeometry::meterFillWidth(-0.5, 200), 0);
    EXPECT_DOUBLE_EQ(NotchGeometry::meterFillWidth(std::numeric_limits<double>::quiet_NaN(), 200), 0);
    EXPECT_DOUBLE_EQ(NotchGeometry::meterFillWidth(1.5, 200), 200);
    // The track width limits the stub too: without this a bar would stick out 3 from a track that
    // has no width.
    EXPECT_DOUBLE_EQ(NotchGeometry::meterFillWidth(0.5, 0), 0);  // not laid out yet

    EXPECT_DOUBLE_EQ(NotchGeometry::percentFraction(std::nullopt), 0);
    EXPECT_DOUBLE_EQ(NotchGeometry::percentFraction(-4), 0);
    EXPECT_DOUBLE_EQ(NotchGeometry::percentFraction(0), 0);
    // Turns a percentage into the 0 to 1 share that the fill width takes, limited at both ends; a
    // missing percentage counts as 0.
    EXPECT_DOUBLE_EQ(NotchGeometry::percentFraction(63.5), 0.635);
    EXPECT_DOUBLE_EQ(NotchGeometry::percentFraction(140), 1);
}

TEST(NotchGeometryTest, LoadColoursChangeAtSeventyAndEightyEight) {
    EXPECT_EQ(NotchGeometry::loadColor(std::nullopt), StatusRole::Quiet);
    EXPECT_EQ(NotchGeometry::loadColor(0), StatusRole::Success);
    EXPECT_EQ(NotchGeometry::loadColor(69), StatusRole::Success);
    // The limits apply to the unrounded load: 69.9 keeps the lower colour although it would round
    // to 70, and 87.9 does the same below 88.
    EXPECT_EQ(NotchGeometry::loadColor(69.9), StatusRole::Success);
    EXPECT_EQ(NotchGeometry::loadColor(70), StatusRole::Amber);
    EXPECT_EQ(NotchGeometry::loadColor(87), StatusRole::Amber);
    EXPECT_EQ(NotchGeometry::loadColor(87.9), StatusRole::Amber);
    EXPECT_EQ(NotchGeometry::loadColor(88), StatusRole::Danger);
    EXPECT_EQ(NotchGeometry::loadColor(150), StatusRole::Danger);
}

TEST(NotchGeometryTest, CoreBarsForFourSixteenAndSixtyFourCores) {
    EXPECT_TRUE(NotchGeometry::coreBars({}).empty());
    // A full bar is 28 high: 50 % gives 14 and 75 % gives 21. 150 is cut to 28, and 0 is raised to
    // 2 so that an idle core stays visible. The colours follow the load limits of 70 and 88.
    EXPECT_EQ(NotchGeometry::coreBars({0, 50, 75, 150}),
              (std::vector<CoreBar>{{2, StatusRole::Success}, {14, StatusRole::Success}, {21, StatusRole::Amber},
                                    {28, StatusRole::Danger}}));
    std::vector<double> sixteen(16, 25.0);
    EXPECT_EQ(NotchGeometry::coreBars(sixteen), std::vector<CoreBar>(16, CoreBar{7, StatusRole::Success}));
    // Only the first sixteen of many cores are drawn, in core order.
    std::vector<double> many(64, 90.0);
    // The first and the sixteenth core get values of their own, so the test sees both that the
    // order is kept and that the cut falls after index 15.
    many[0] = 1;
    many[15] = 100;
    const auto bars = NotchGeometry::coreBars(many);
    ASSERT_EQ(bars.size(), 16u);
    EXPECT_EQ(bars.front(), (CoreBar{2, StatusRole::Success}));  // 0.28 points rise to the 2-point floor
    EXPECT_EQ(bars.back(), (CoreBar{28, StatusRole::Danger}));
    EXPECT_EQ(bars[1], (CoreBar{28 * 0.9, StatusRole::Danger}));
}

TEST(NotchGeometryTest, HealthColourThresholdsAndLowSpaceOverride) {
    const NotchColor green{0.62, 0.92, 0.72, 1}, yellow{1.00, 0.84, 0.40, 1}, red{1.00, 0.55, 0.48, 1},
        amber{1.00, 0.78, 0.28, 1}, unchecked{1, 1, 1, 0.70};
    // A missing score has its own colour; treated as 0 it would turn red.
    EXPECT_EQ(NotchGeometry::healthColor(std::nullopt, false), unchecked);
    EXPECT_EQ(NotchGeometry::healthColor(100, false), green);
    EXPECT_EQ(NotchGeometry::healthColor(76, false), green);
    EXPECT_EQ(NotchGeometry::healthColor(75, false), yellow);
    EXPECT_EQ(NotchGeometry::healthColor(46, false), yellow);
    EXPECT_EQ(NotchGeometry::healthColor(45, false), red);
    EXPECT_EQ(NotchGeometry::healthColor(0, false), red);
    // Takes the missing score and one score from each colour band: low space wins over each of
    // them.
    for (std::optional<int> score : {std::optional<int>{}, std::optional<int>{90}, std::optional<int>{50},
                                     std::optional<int>{10}}) {
        EXPECT_EQ(NotchGeometry::healthColor(score, true), amber);
    }
}

// The outline runs clockwise from the top left, with square top corners and arcs only at the
// bottom. For 304 by 32 and radius 11, the right side ends at 32 - 11 = 21 and the arc at 304 - 11
// = 293.
TEST(NotchGeometryTest, BezelOutlineForCollapsedAndExpandedRadii) {
    // Collapsed strip of the default layout, then the expanded panel.
    EXPECT_EQ(NotchGeometry::bezelOutline(304, 32, NotchGeometry::collapsedBottomRadius),
              "M 0 0 L 304 0 L 304 21 A 11 11 0 0 1 293 32 L 11 32 A 11 11 0 0 1 0 21 Z");
    EXPECT_EQ(NotchGeometry::bezelOutline(329, 265, NotchGeometry::expandedBottomRadius),
              "M 0 0 L 329 0 L 329 249 A 16 16 0 0 1 313 265 L 16 265 A 16 16 0 0 1 0 249 Z");
    // Mid-animation radii are drawn as they come.
    EXPECT_EQ(NotchGeometry::bezelOutline(100, 50, 12.5),
              "M 0 0 L 100 0 L 100 37.5 A 12.5 12.5 0 0 1 87.5 50 L 12.5 50 A 12.5 12.5 0 0 1 0 37.5 Z");
    // A radius above half the shorter side is limited to it; a negative one gives square corners.
    EXPECT_DOUBLE_EQ(NotchGeometry::bezelCornerRadius(304, 20, 16), 10);
    // Half the shorter side is 10, so the requested 40 becomes 10 and the two arcs cannot overlap.
    EXPECT_EQ(NotchGeometry::bezelOutline(304, 20, 40),
              "M 0 0 L 304 0 L 304 10 A 10 10 0 0 1 294 20 L 10 20 A 10 10 0 0 1 0 10 Z");
    EXPECT_DOUBLE_EQ(NotchGeometry::bezelCornerRadius(304, 32, -3), 0);
    // Without a radius the arcs are left out altogether, not drawn with a radius of 0.
    EXPECT_EQ(NotchGeometry::bezelOutline(304, 32, -3), "M 0 0 L 304 0 L 304 32 L 0 32 Z");
    // Before layout the size is 0, which limits the radius to 0 as well and keeps negative
    // coordinates out of the path.
    EXPECT_EQ(NotchGeometry::bezelOutline(0, 0, 11), "M 0 0 L 0 0 L 0 0 L 0 0 Z");
}

TEST(NotchVisualTextsTest, StripLabelsInBothLanguages) {
    // The names and values arrive already translated and formatted. The label function only joins
    // them, and ignores them while its first argument is false.
    const NotchVisualTexts::StripFigure leftEn{"Health", "87"}, rightEn{"Free Space", "128.4 GB"};
    const NotchVisualTexts::StripFigure leftZh{"健康", "87"}, rightZh{"可用空间", "128.4 GB"};
    EXPECT_EQ(NotchVisualTexts::stripLabel(false, leftEn, rightEn, Language::English), "Sorvi overview, loading");
    EXPECT_EQ(NotchVisualTexts::stripLabel(false, leftZh, rightZh, Language::Chinese), "Sorvi 概览，正在加载");
    EXPECT_EQ(NotchVisualTexts::stripLabel(true, leftEn, rightEn, Language::English),
              "Sorvi overview, Health 87, Free Space 128.4 GB");
    EXPECT_EQ(NotchVisualTexts::stripLabel(true, leftZh, rightZh, Language::Chinese),
              "Sorvi 概览，健康 87，可用空间 128.4 GB");
    EXPECT_EQ(NotchVisualTexts::panel().stripHint.in(Language::English), "Show or hide overview details");
    EXPECT_EQ(NotchVisualTexts::panel().stripHint.in(Language::Chinese), "显示或收起概览详情");
}

TEST(NotchVisualTextsTest, RingMeterProcessorAndNetworkLabelsInBothLanguages) {
    // A missing score is a dash in the ring but is spelled out in the label, while 0 is a real
    // score and is shown as such.
    EXPECT_EQ(NotchVisualTexts::ringScore(std::nullopt), "—");
    EXPECT_EQ(NotchVisualTexts::ringScore(0), "0");
    EXPECT_EQ(NotchVisualTexts::ringLabel(87, Language::English), "Health 87");
    EXPECT_EQ(NotchVisualTexts::ringLabel(87, Language::Chinese), "健康 87");
    EXPECT_EQ(NotchVisualTexts::ringLabel(std::nullopt, Language::English), "Health not checked");
    EXPECT_EQ(NotchVisualTexts::ringLabel(std::nullopt, Language::Chinese), "健康 未检查");

    // Sizes use decimal units: 128,400,000,000 / 10^9 = 128.4. Binary units would give about
    // 119.6.
    EXPECT_EQ(NotchVisualTexts::diskDetail(128'400'000'000, Language::English), "128.4 GB free");
    EXPECT_EQ(NotchVisualTexts::diskDetail(128'400'000'000, Language::Chinese), "可用 128.4 GB");
    EXPECT_EQ(NotchVisualTexts::diskDetail(std::nullopt, Language::English), "Unknown free");
    EXPECT_EQ(NotchVisualTexts::meterLabel("Memory", "63.4%"), "Memory 63.4%");

    EXPECT_EQ(NotchVisualTexts::percent(63.44, Language::English), "63.4%");
    EXPECT_EQ(NotchVisualTexts::cpuLabel(std::nullopt, Language::English), "CPU Unknown");
    EXPECT_EQ(NotchVisualTexts::cpuLabel(std::nullopt, Language::Chinese), "CPU 未知");
    EXPECT_EQ(NotchVisualTexts::cpuLabel(12.0, Language::Chinese), "CPU 12.0%");

    // The rate is text that was formatted earlier; only the arrow and the unit are added here.
    EXPECT_EQ(NotchVisualTexts::downRate("1.25"), "↓ 1.25 MB/s");
    EXPECT_EQ(NotchVisualTexts::upRate("0"), "↑ 0 MB/s");
    EXPECT_EQ(NotchVisualTexts::networkLabel("1.25", "0.04", Language::English),
              "Network down 1.25 MB/s up 0.04 MB/s");
    EXPECT_EQ(NotchVisualTexts::networkLabel("1.25", "0.04", Language::Chinese), "网络 下载 1.25 MB/s 上传 0.04 MB/s");
    EXPECT_EQ(NotchVisualTexts::panel().openOverview.in(Language::Chinese), "打开概览");
    EXPECT_EQ(NotchVisualTexts::panel().openOverviewHint.in(Language::English), "Open Overview in the app window");
}

}  // namespace
}  // namespace sorvi::notch
