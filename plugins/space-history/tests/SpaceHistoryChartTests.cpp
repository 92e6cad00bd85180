#include <gtest/gtest.h>

#include <set>

#include "core/scan-model/SizeText.h"
#include "plugins/space-history/SpaceHistoryCharts.h"
#include "plugins/space-history/SpaceHistoryTexts.h"
#include "plugins/space-history/tests/SpaceHistoryTestSupport.h"

namespace sorvi::spacehistory {
namespace {

using namespace std::chrono_literals;
using status::StorageHistoryWindow;
using testing::baseTime;
using testing::snapshotAt;

std::vector<StorageAvailablePoint> pointsOf(std::vector<double> values) {
    std::vector<StorageAvailablePoint> points;
    for (std::size_t i = 0; i < values.size(); ++i) {
        points.push_back({"P" + std::to_string(i), baseTime() + std::chrono::hours(i), values[i]});
    }
    return points;
}

TEST(SpaceHistoryCharts, ThePaddedVerticalRangeFollowsTheWindowsOwnValues) {
    struct Case {
        std::vector<double> values;
        ChartRange expected;
    } cases[] = {
        {{}, {0, 1}},
        {{500'000'000, 500'000'000, 500'000'000}, {460'000'000, 540'000'000}},
        {{5, 5}, {4, 6}},
        {{0, 0}, {0, 1}},
        {{1000, 2000}, {820, 2180}},
        {{100, 1000}, {0, 1162}},
    };
    for (const Case& c : cases) {
        const ChartRange range = availableRange(pointsOf(c.values));
        EXPECT_DOUBLE_EQ(range.low, c.expected.low) << c.values.size();
        EXPECT_DOUBLE_EQ(range.high, c.expected.high) << c.values.size();
    }
}

TEST(SpaceHistoryCharts, PointsSkipSnapshotsWithoutAFigureAndTheWindowChangeNeedsTwo) {
    const auto points = StorageAvailablePoint::points({snapshotAt(baseTime(), "A", 1000),
                                                       snapshotAt(baseTime() + 1h, "B", std::nullopt),
                                                       snapshotAt(baseTime() + 2h, "C", 400)});
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[1].id, "C");
    EXPECT_EQ(StorageAvailablePoint::windowChange(points), -600);
    EXPECT_EQ(StorageAvailablePoint::windowChange({points[0]}), std::nullopt);
    EXPECT_TRUE(showsPointMarkers(12));
    EXPECT_FALSE(showsPointMarkers(13));
}

TEST(SpaceHistoryCharts, SignedSizeTextUsesTheMinusSign) {
    EXPECT_EQ(signedSizeText(2'000'000), "+" + scan::SizeText::bytes(2'000'000));
    EXPECT_EQ(signedSizeText(-2'000'000), "\u2212" + scan::SizeText::bytes(2'000'000));
    EXPECT_EQ(signedSizeText(0), scan::SizeText::bytes(0));
    EXPECT_EQ(signedSizeText(-2'000'000).find('-'), std::string::npos);
}

TEST(SpaceHistoryCharts, FreedPointsKeepTheWindowsEventsThatFreedSomething) {
    const auto now = baseTime();
    auto event = [&](std::string id, std::chrono::seconds age, std::optional<std::int64_t> delta) {
        cleanup::CleanupHistoryEvent e;
        e.id = std::move(id);
        e.recordedAt = cleanup::historyTime(now - age);
        e.observedAvailableDeltaBytes = delta;
        return e;
    };
    const std::vector<cleanup::CleanupHistoryEvent> events{
        event("edge", 86400s, 10), event("older", 86401s, 10), event("zero", 10s, 0),
        event("none", 10s, std::nullopt), event("negative", 10s, -5), event("recent", 10s, 7)};
    const auto points = CleanupFreedPoint::points(events, StorageHistoryWindow::day, now);
    std::vector<std::string> ids;
    for (const auto& point : points) ids.push_back(point.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"edge", "recent"}));
    EXPECT_EQ(points[1].freedBytes, 7);
    EXPECT_EQ(CleanupFreedPoint::points(events, StorageHistoryWindow::week, now).size(), 3u);
    EXPECT_DOUBLE_EQ(historySeconds(now), cleanup::historyTime(now));
    EXPECT_EQ(historyDate(historySeconds(now)), now);
}

TEST(SpaceHistoryCharts, GrowthItemsKeepTheFirstDeltasLabelledAmongThemselves) {
    std::vector<status::StorageGrowthDelta> deltas;
    for (int i = 0; i < 20; ++i) {
        // Item 0 and item 10 share their last component: only a kept twin lengthens a label.
        const std::string path = i == 10 ? "/home/you/Other/Cache0" : "/home/you/Stuff/Cache" + std::to_string(i);
        deltas.push_back(status::StorageGrowthDelta::make("K" + std::to_string(i), path, status::StorageHistoryKind::directory,
                                                          100, 100 + (20 - i) * 1000, false));
    }
    const auto items = StorageGrowthBarItem::items(deltas, 8);
    ASSERT_EQ(items.size(), 8u);
    EXPECT_EQ(items[0].id, "K0");
    EXPECT_EQ(items[0].label, "Cache0");
    EXPECT_EQ(items[0].deltaBytes, 20000);
    EXPECT_EQ(StorageGrowthBarItem::items({deltas.begin(), deltas.begin() + 3}, 8).size(), 3u);
    const auto all = StorageGrowthBarItem::items(deltas, 20);
    EXPECT_EQ(all[0].label, "Stuff/Cache0");
    EXPECT_EQ(growthChartHeight(1), 96);
    EXPECT_EQ(growthChartHeight(4), 140);
    EXPECT_EQ(growthChartHeight(0), 96);
}

TEST(SpaceHistoryCharts, TheSmoothedCurvePassesThroughEveryPoint) {
    const std::vector<ChartPoint> points{{0, 10}, {10, 30}, {20, 5}, {30, 12}};
    const auto curve = smoothedPolyline(points, 2.0, 3.0, 8);
    ASSERT_EQ(curve.size(), 1u + 3u * 8u);
    for (std::size_t i = 0; i < points.size(); ++i) EXPECT_EQ(curve[i * 8], points[i]);
    // Between the points it bends: the curve is not the straight segments.
    EXPECT_NE(curve[4].y, (points[0].y + points[1].y) / 2);
    EXPECT_EQ(smoothedPolyline({{0, 1}, {1, 2}}, 1, 1), (std::vector<ChartPoint>{{0, 1}, {1, 2}}));
}

TEST(SpaceHistoryCharts, AxisMarksAreRoundAndLabelledInTheLanguage) {
    const auto bytes = byteMarks({0, 1000}, 4);
    std::vector<double> values;
    for (const auto& mark : bytes) values.push_back(mark.value);
    EXPECT_EQ(values, (std::vector<double>{0, 200, 400, 600, 800, 1000}));
    EXPECT_EQ(bytes[2].label, scan::SizeText::bytes(400));
    EXPECT_TRUE(byteMarks({5, 5}, 4).empty());

    const auto start = baseTime();
    const auto hourly = dateMarks(start, start + 24h, StorageHistoryWindow::day, 4, scan::AppResolvedLanguage::English);
    ASSERT_GE(hourly.size(), 3u);
    ASSERT_LE(hourly.size(), 6u);
    EXPECT_NE(hourly[0].label.find(':'), std::string::npos) << hourly[0].label;
    const auto daily = dateMarks(start, start + 24h * 7, StorageHistoryWindow::week, 4, scan::AppResolvedLanguage::English);
    ASSERT_GE(daily.size(), 3u);
    EXPECT_EQ(daily[0].label.find(':'), std::string::npos) << daily[0].label;
    EXPECT_NE(daily[0].label.find("Dec"), std::string::npos) << daily[0].label;
    const auto chinese = dateMarks(start, start + 24h * 7, StorageHistoryWindow::week, 4, scan::AppResolvedLanguage::Chinese);
    EXPECT_NE(chinese[0].label.find("月"), std::string::npos) << chinese[0].label;
    for (std::size_t i = 1; i < daily.size(); ++i) EXPECT_GT(daily[i].value, daily[i - 1].value);
}

TEST(SpaceHistoryCharts, FreedSpaceIsBinnedPerHourForADayAndPerDayOtherwise) {
    const auto hour = binStart(baseTime() + 30min, StorageHistoryWindow::day);
    const std::vector<CleanupFreedPoint> points{
        {"a", hour + 5min, 100}, {"b", hour + 50min, 50}, {"c", hour + 2h + 1min, 7}};
    const auto hourly = freedBins(points, StorageHistoryWindow::day);
    ASSERT_EQ(hourly.size(), 2u);
    EXPECT_EQ(hourly[0].freedBytes, 150);
    EXPECT_EQ(hourly[0].start, hour);
    EXPECT_EQ(hourly[0].end, hour + 1h);
    const auto daily = freedBins(points, StorageHistoryWindow::week);
    const std::set<TimePoint> days{binStart(points[0].date, StorageHistoryWindow::week),
                                   binStart(points[2].date, StorageHistoryWindow::week)};
    ASSERT_EQ(daily.size(), days.size());
    double total = 0;
    for (const auto& bin : daily) total += bin.freedBytes;
    EXPECT_EQ(total, 157);
}

}  // namespace
}  // namespace sorvi::spacehistory
