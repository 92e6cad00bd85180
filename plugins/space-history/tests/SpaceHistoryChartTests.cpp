/*
 * Checks the calculations behind the page's charts: axis ranges and marks, available-space points,
 * freed-space bins, growth bars and the smoothed curve. Inputs are built by hand around a fixed
 * base time, so expected numbers can be worked out on paper. Axis texts are compared with what
 * SizeText returns, so these tests follow its format and do not fix it themselves.
 */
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

// Names the points "P0", "P1" and so on and places them one hour apart, so they are already in
// time order. An empty list gives no points.
std::vector<StorageAvailablePoint> pointsOf(std::vector<double> values) {
    std::vector<StorageAvailablePoint> points;
    for (std::size_t i = 0; i < values.size(); ++i) {
        points.push_back({"P" + std::to_string(i), baseTime() + std::chrono::hours(i), values[i]});
    }
    return points;
}

// The expected ranges fit three rules: values that differ are padded by 18% of their spread on
// both sides, equal values by 8% of the value but at least 1, and the lower end never drops below
// 0.
TEST(SpaceHistoryCharts, ThePaddedVerticalRangeFollowsTheWindowsOwnValues) {
    // For 1000 and 2000 the padding is 180, giving 820 to 2180. For 100 and 1000 it is 162, so the
    // lower end would be -62 and stops at 0 while the upper reaches 1162. A flat 500,000,000 is
    // padded by 40,000,000; a flat 5 would get only 0.4 and takes the minimum of 1 instead. No
    // points at all give 0 to 1.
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
    // The middle snapshot has no figure and must vanish, not count as 0, which would draw a false
    // drop.
    const auto points = StorageAvailablePoint::points({snapshotAt(baseTime(), "A", 1000),
                                                       snapshotAt(baseTime() + 1h, "B", std::nullopt),
                                                       snapshotAt(baseTime() + 2h, "C", 400)});
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[1].id, "C");
    // The change is last minus first, 400 - 1000 = -600, so a loss of space is negative. A single
    // point has nothing to compare with and gives no value, which is different from a change of 0.
    EXPECT_EQ(StorageAvailablePoint::windowChange(points), -600);
    EXPECT_EQ(StorageAvailablePoint::windowChange({points[0]}), std::nullopt);
    // Twelve points is the largest count that still shows markers; from thirteen on this boundary
    // is crossed.
    EXPECT_TRUE(showsPointMarkers(12));
    EXPECT_FALSE(showsPointMarkers(13));
}

// The sign is added in front of the size of the magnitude, and zero gets no sign. The last check
// makes sure that no ASCII hyphen appears beside or instead of the real minus sign.
TEST(SpaceHistoryCharts, SignedSizeTextUsesTheMinusSign) {
    EXPECT_EQ(signedSizeText(2'000'000), "+" + scan::SizeText::bytes(2'000'000));
    EXPECT_EQ(signedSizeText(-2'000'000), "\u2212" + scan::SizeText::bytes(2'000'000));
    EXPECT_EQ(signedSizeText(0), scan::SizeText::bytes(0));
    EXPECT_EQ(signedSizeText(-2'000'000).find('-'), std::string::npos);
}

TEST(SpaceHistoryCharts, FreedPointsKeepTheWindowsEventsThatFreedSomething) {
    const auto now = baseTime();
    // The age is subtracted from the fixed time and converted to the history's own time format, so
    // each event's position relative to the window is exact.
    auto event = [&](std::string id, std::chrono::seconds age, std::optional<std::int64_t> delta) {
        cleanup::CleanupHistoryEvent e;
        e.id = std::move(id);
        e.recordedAt = cleanup::historyTime(now - age);
        e.observedAvailableDeltaBytes = delta;
        return e;
    };
    // Two events sit on either side of the day's limit of 86,400 seconds. The other four are well
    // inside it and differ only in their delta, so each rule is tested on its own.
    const std::vector<cleanup::CleanupHistoryEvent> events{
        event("edge", 86400s, 10), event("older", 86401s, 10), event("zero", 10s, 0),
        event("none", 10s, std::nullopt), event("negative", 10s, -5), event("recent", 10s, 7)};
    const auto points = CleanupFreedPoint::points(events, StorageHistoryWindow::day, now);
    std::vector<std::string> ids;
    for (const auto& point : points) ids.push_back(point.id);
    // An event exactly one day old still counts, while one a second older does not. Zero, missing
    // and negative deltas are left out because nothing was freed.
    EXPECT_EQ(ids, (std::vector<std::string>{"edge", "recent"}));
    EXPECT_EQ(points[1].freedBytes, 7);
    // The week also lets in the "older" event, which makes three. The zero, missing and negative
    // ones stay out whatever the window.
    EXPECT_EQ(CleanupFreedPoint::points(events, StorageHistoryWindow::week, now).size(), 3u);
    EXPECT_DOUBLE_EQ(historySeconds(now), cleanup::historyTime(now));
    // Converting to seconds and back must return the very same time point, or chart positions
    // would not map back to their events' dates.
    EXPECT_EQ(historyDate(historySeconds(now)), now);
}

TEST(SpaceHistoryCharts, GrowthItemsKeepTheFirstDeltasLabelledAmongThemselves) {
    std::vector<status::StorageGrowthDelta> deltas;
    // Growth falls from 20,000 for item 0 to 1,000 for item 19, so the list is already ordered
    // from largest to smallest and the first eight are the largest.
    for (int i = 0; i < 20; ++i) {
        // Item 0 and item 10 share their last component: only a kept twin lengthens a label.
        const std::string path = i == 10 ? "/home/you/Other/Cache0" : "/home/you/Stuff/Cache" + std::to_string(i);
        deltas.push_back(status::StorageGrowthDelta::make("K" + std::to_string(i), path, status::StorageHistoryKind::directory,
                                                          100, 100 + (20 - i) * 1000, false));
    }
    // The limit of 8 drops item 10 before labels are made, so item 0 has no twin left and keeps
    // the short "Cache0".
    const auto items = StorageGrowthBarItem::items(deltas, 8, {}, scan::AppResolvedLanguage::English);
    ASSERT_EQ(items.size(), 8u);
    EXPECT_EQ(items[0].id, "K0");
    EXPECT_EQ(items[0].label, "Cache0");
    EXPECT_EQ(items[0].deltaBytes, 20000);
    EXPECT_EQ(StorageGrowthBarItem::items({deltas.begin(), deltas.begin() + 3}, 8, {}, scan::AppResolvedLanguage::English).size(),
              3u);
    // With all twenty kept, items 0 and 10 both end in "Cache0", so the parent folder is added to
    // tell them apart.
    const auto all = StorageGrowthBarItem::items(deltas, 20, {}, scan::AppResolvedLanguage::English);
    EXPECT_EQ(all[0].label, "Stuff/Cache0");
    // Four bars need 140, while one bar or none gets 96, which acts as the minimum height.
    EXPECT_EQ(growthChartHeight(1), 96);
    EXPECT_EQ(growthChartHeight(4), 140);
    EXPECT_EQ(growthChartHeight(0), 96);
}

// A bar of a place whose folder's name says little reads what it holds, as the list under the
// chart names it; a label another bar would read too stays the path's.
TEST(SpaceHistoryCharts, GrowthBarsOfNamedPlacesReadWhatTheyHold) {
    using status::StorageHistoryKind;
    // The path serves as both the identifier and the displayed path. Growth starts from 0, so the
    // second argument is the delta itself.
    const auto delta = [](std::string path, std::int64_t grown) {
        return status::StorageGrowthDelta::make(path, path, StorageHistoryKind::directory, 0, grown, false);
    };
    // Downloads is a known place without a title of its own, so its bar must fall back to the
    // folder's name.
    const std::vector<status::StorageHistoryPlace> places{
        {"/home/you/.local/share", StorageHistoryKind::directory, scan::LocalizedText{"应用数据", "Application data"}},
        {"/home/you/.cache", StorageHistoryKind::cache, scan::LocalizedText{"缓存", "Caches"}},
        {"/home/you/Downloads", StorageHistoryKind::directory, std::nullopt}};
    const std::vector<status::StorageGrowthDelta> deltas{delta("/home/you/.local/share", 3000), delta("/home/you/Downloads", 2000),
                                                         delta("/home/you/.cache", 1000)};
    const auto labels = [&](const std::vector<status::StorageGrowthDelta>& shown, scan::AppResolvedLanguage language) {
        std::vector<std::string> texts;
        for (const auto& item : StorageGrowthBarItem::items(shown, 8, places, language)) texts.push_back(item.label);
        return texts;
    };
    EXPECT_EQ(labels(deltas, scan::AppResolvedLanguage::English),
              (std::vector<std::string>{"Application data", "Downloads", "Caches"}));
    // Only titled places change with the language; "Downloads" comes from the path and stays as it
    // is.
    EXPECT_EQ(labels(deltas, scan::AppResolvedLanguage::Chinese), (std::vector<std::string>{"应用数据", "Downloads", "缓存"}));
    // Each bar's label is the list's name for it.
    for (const auto& d : deltas) {
        // Each delta is charted alone, so no other bar can clash with its label and force it back
        // to the path.
        const auto items = StorageGrowthBarItem::items({d}, 8, places, scan::AppResolvedLanguage::English);
        EXPECT_EQ(items[0].label, status::StorageHistoryPlace::title(d.displayPath, places, scan::AppResolvedLanguage::English));
    }
    // A folder of the user's that happens to be called "Caches": both bars keep their paths' labels.
    EXPECT_EQ(labels({delta("/home/you/.cache", 1), delta("/home/you/Work/Caches", 1)}, scan::AppResolvedLanguage::English),
              (std::vector<std::string>{".cache", "Caches"}));
}

TEST(SpaceHistoryCharts, TheSmoothedCurvePassesThroughEveryPoint) {
    const std::vector<ChartPoint> points{{0, 10}, {10, 30}, {20, 5}, {30, 12}};
    const auto curve = smoothedPolyline(points, 2.0, 3.0, 8);
    // Four points make three segments of 8 steps each, plus the starting point: 25 in total. Every
    // eighth entry is therefore an original point, which the loop compares for exact equality.
    ASSERT_EQ(curve.size(), 1u + 3u * 8u);
    for (std::size_t i = 0; i < points.size(); ++i) EXPECT_EQ(curve[i * 8], points[i]);
    // Between the points it bends: the curve is not the straight segments.
    EXPECT_NE(curve[4].y, (points[0].y + points[1].y) / 2);
    // Two points come back unchanged, with no steps added between them.
    EXPECT_EQ(smoothedPolyline({{0, 1}, {1, 2}}, 1, 1), (std::vector<ChartPoint>{{0, 1}, {1, 2}}));
}

TEST(SpaceHistoryCharts, AxisMarksAreRoundAndLabelledInTheLanguage) {
    // The 4 is a target and not a limit: the round step chosen here is 200,000,000, which gives
    // six marks from 0 to 1,000,000,000. Both ends of the range carry a mark.
    const auto bytes = byteMarks({0, 1e9}, 4);
    std::vector<double> values;
    for (const auto& mark : bytes) values.push_back(mark.value);
    EXPECT_EQ(values, (std::vector<double>{0, 2e8, 4e8, 6e8, 8e8, 1e9}));
    EXPECT_EQ(bytes[2].label, scan::SizeText::bytes(400'000'000));
    // A range without width has no step to choose, so it gives no marks.
    EXPECT_TRUE(byteMarks({5, 5}, 4).empty());

    const auto start = baseTime();
    const auto hourly = dateMarks(start, start + 24h, StorageHistoryWindow::day, 4, scan::AppResolvedLanguage::English);
    // The number of marks is checked as a span, because round clock steps need not hit the
    // requested 4 exactly.
    ASSERT_GE(hourly.size(), 3u);
    ASSERT_LE(hourly.size(), 6u);
    EXPECT_NE(hourly[0].label.find(':'), std::string::npos) << hourly[0].label;
    // Labels of a week name the day, so they carry no colon as clock times do. The check for "Dec"
    // depends on the base time; moving it to another month would break this test.
    const auto daily = dateMarks(start, start + 24h * 7, StorageHistoryWindow::week, 4, scan::AppResolvedLanguage::English);
    ASSERT_GE(daily.size(), 3u);
    EXPECT_EQ(daily[0].label.find(':'), std::string::npos) << daily[0].label;
    EXPECT_NE(daily[0].label.find("Dec"), std::string::npos) << daily[0].label;
    const auto chinese = dateMarks(start, start + 24h * 7, StorageHistoryWindow::week, 4, scan::AppResolvedLanguage::Chinese);
    EXPECT_NE(chinese[0].label.find("月"), std::string::npos) << chinese[0].label;
    // Marks must rise strictly, which the category axis in ChartStyle::setMarks also relies on.
    for (std::size_t i = 1; i < daily.size(); ++i) EXPECT_GT(daily[i].value, daily[i - 1].value);
}

// Every text on a byte axis says its mark's value and differs from the others: a series that
// moved by a few megabytes at 63 GB gets no row of "63.13 GB", one that moved less than the
// texts' last digit gets an axis widened to two marks around it.
TEST(SpaceHistoryCharts, ByteMarksReadDifferentlyAndSayTheirValues) {
    // Each case strains the labels differently: a spread smaller than the last digit shown, no
    // spread at all, a range that crosses from one unit to the next, and values of only a few
    // bytes.
    struct Case {
        const char* name;
        std::vector<double> values;
    } cases[] = {
        {"a few megabytes at 63 GB", {63'128'000'000, 63'131'000'000, 63'124'000'000, 63'133'000'000}},
        {"less than the last digit", {63'122'600'000, 63'125'400'000}},
        {"flat", {63'130'000'000, 63'130'000'000, 63'130'000'000}},
        {"large", {480'000'000'000, 1'900'000'000'000, 1'200'000'000'000}},
        {"across megabytes and gigabytes", {995'000'000, 1'004'000'000}},
        {"kilobytes", {1'200, 1'900, 1'500}},
        {"a few bytes", {5, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto points = pointsOf(c.values);
        const ByteAxis axis = availableAxis(points, 4);
        ASSERT_GE(axis.marks.size(), 2u);
        // The request is for 4 marks, but up to 8 are accepted, since round steps and widening can
        // change the count.
        EXPECT_LE(axis.marks.size(), 8u);
        // Widening the axis must never push a value outside it, or part of the line would be cut
        // off.
        for (const double value : c.values) {
            EXPECT_LE(axis.range.low, value);
            EXPECT_GE(axis.range.high, value);
        }
        std::set<std::string> texts;
        for (const AxisMark& mark : axis.marks) {
            // Inserting into the set fails when the text is already there, which is how a repeated
            // label is caught.
            EXPECT_TRUE(texts.insert(mark.label).second) << mark.label << " twice";
            EXPECT_GE(mark.value, axis.range.low);
            EXPECT_LE(mark.value, axis.range.high);
            // The text says the value: the value is a whole number of its text's last digit.
            const auto bytes = std::llround(mark.value);
            // With a resolution of 10,000,000, a mark at 63,130,000,000 passes, while one at
            // 63,128,000,000 would leave 8,000,000 and fail, because its text would hide that
            // part.
            EXPECT_EQ(bytes % scan::SizeText::resolution(bytes), 0) << mark.label << " at " << bytes;
            EXPECT_EQ(mark.label, scan::SizeText::bytes(bytes));
        }
        // The same rule serves the other byte axes.
        std::set<std::string> seen;
        // Here the marks come from the padded range without any widening. Only uniqueness is
        // checked, so a range too narrow for distinct marks may give few or none.
        for (const AxisMark& mark : byteMarks(availableRange(points), 4)) EXPECT_TRUE(seen.insert(mark.label).second) << mark.label;
    }
    // A range wider than the texts' last digit keeps its padded bounds.
    const auto wide = pointsOf({60e9, 63e9});
    EXPECT_EQ(availableAxis(wide, 4).range, availableRange(wide));
    EXPECT_EQ(availableAxis({}, 4).range, (ChartRange{0, 1}));
}

TEST(SpaceHistoryCharts, FreedSpaceIsBinnedPerHourForADayAndPerDayOtherwise) {
    // The start of the bin that holds the half hour is used as the origin, so the offsets below
    // fall at known places inside hourly bins.
    const auto hour = binStart(baseTime() + 30min, StorageHistoryWindow::day);
    const std::vector<CleanupFreedPoint> points{
        {"a", hour + 5min, 100}, {"b", hour + 50min, 50}, {"c", hour + 2h + 1min, 7}};
    const auto hourly = freedBins(points, StorageHistoryWindow::day);
    // The first two points share an hour and add up to 150. The third falls two hours later, and
    // the empty hour between gets no bin, which leaves two instead of three.
    ASSERT_EQ(hourly.size(), 2u);
    EXPECT_EQ(hourly[0].freedBytes, 150);
    EXPECT_EQ(hourly[0].start, hour);
    EXPECT_EQ(hourly[0].end, hour + 1h);
    const auto daily = freedBins(points, StorageHistoryWindow::week);
    // The expected days are computed because the points may fall on either side of midnight. The
    // set merges equal days, so it holds one or two. The second point shares the first one's hour
    // and adds no day.
    const std::set<TimePoint> days{binStart(points[0].date, StorageHistoryWindow::week),
                                   binStart(points[2].date, StorageHistoryWindow::week)};
    ASSERT_EQ(daily.size(), days.size());
    double total = 0;
    for (const auto& bin : daily) total += bin.freedBytes;
    // However the points are split over days, the sum must stay 100 + 50 + 7 = 157, so none is
    // lost or counted twice.
    EXPECT_EQ(total, 157);
}

}  // namespace
}  // namespace sorvi::spacehistory
