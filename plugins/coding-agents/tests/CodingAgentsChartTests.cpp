/*
 * Checks the pure calculations behind the coding-agent charts and the texts that go with them. For
 * the timeline, dated members are sorted into 27 weekly bins, which timelineGeometry turns into
 * bars, a marker and labels, while timelineSummary separately adds up what a clean would take. For
 * the strata, strataRows picks and scales the agents to list, and strataBar, stripes and
 * roundedLayerOutline shape a row's layers. Ages count from the fixture's fixed scan date, so the
 * results don't depend on the clock.
 */
#include "plugins/coding-agents/CodingAgentsCharts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <tuple>
#include <vector>

#include "core/coding-agents/CodingAgentCatalog.h"
#include "core/scan-model/SizeText.h"
#include "plugins/coding-agents/CodingAgentsChartTexts.h"
#include "plugins/coding-agents/tests/CodingAgentsFixture.h"

namespace sorvi::codingagentsfeature {
namespace {

using namespace testing;
using std::chrono::seconds;

CodingAgentEntry history(std::string id, Handling handling, std::vector<Member> members, std::string agentID = "claude") {
    return entry(std::move(id), std::move(agentID), Kind::History, std::move(handling), std::move(members));
}

// Expected sizes go through the same formatter as the code under test, so these tests check the
// wording around a size rather than the number format.
std::string size(std::int64_t bytes) { return scan::SizeText::bytes(bytes); }

// --- Retention timeline ---

TEST(CodingAgentsTimeline, AgesCountFromTheReportTimeInWholeWeeks) {
    const Date now = scanDate();
    struct Case {
        const char* name;
        std::optional<Date> modified;
        int bin;
    };
    // Bin 26 is the newest week and bin 0 the oldest. The index is 26 less the age in whole weeks,
    // kept within 0 and 26: 181 days is 25 whole weeks, so bin 1, and a year falls back to bin 0.
    // A future date counts as new, a missing one as oldest.
    const Case cases[] = {
        {"exactly 7 days old", now - seconds(604'800), 25},
        {"a second younger", now - seconds(604'799), 26},
        {"8 days old", now - seconds(8 * 86'400), 25},
        {"just now", now, 26},
        {"a date after the report", now + seconds(3'600), 26},
        {"undated", std::nullopt, 0},
        {"26 weeks old", now - seconds(182 * 86'400), 0},
        {"a year old", now - seconds(365 * 86'400), 0},
        {"25 weeks and 6 days", now - seconds(181 * 86'400), 1},
    };
    for (const Case& c : cases) EXPECT_EQ(timelineBinIndex(c.modified, now), c.bin) << c.name;

    const auto bins = timelineBins({history("h", Handling::review(),
                                            {Member("/a", 10, now - seconds(604'800)), Member("/b", 20, std::nullopt),
                                             Member("/c", 30, now - seconds(604'799)), Member("/d", 40, now)})},
                                   now);
    EXPECT_EQ(bins[25].bytes, 10);
    EXPECT_EQ(bins[0].bytes, 20);
    // /c, one second short of a week, and /d share the newest bin: 30 + 40.
    EXPECT_EQ(bins[26].bytes, 70);
    // A bin's newestDays is the youngest age it can hold, 7 days for each step back from bin 26:
    // 26 × 7 = 182 for bin 0.
    EXPECT_EQ(bins[0].newestDays, 182);
    EXPECT_EQ(bins[25].newestDays, 7);
    EXPECT_EQ(bins[26].newestDays, 0);
}

TEST(CodingAgentsTimeline, TheSummaryCountsOnlyWhatACleanWouldTake) {
    const Date now = scanDate();
    const std::vector<CodingAgentEntry> entries{
        history("review", Handling::review(),
                {Member("/old", 100, daysBefore(40)), Member("/undated", 1'000, std::nullopt),
                 Member("/new", 10, daysBefore(3))}),
        history("kept", Handling::kept({"在用", "In use"}), {Member("/keptOld", 5'000, daysBefore(60))}),
        // A transcript in a folder `sudo` left to root: the Trash refuses it.
        history("rooted", Handling::review(),
                {Member("/root/old", 700, daysBefore(50))
                     .refusedBy({cleanup::RemovalRefusal{scan::NonDeletableRationale::PermissionDenied, "permission denied"},
                                 std::nullopt})}),
    };
    // Only /old is left. /new is too young, /undated has no age to compare, and the kept and the
    // refused member are left out although both are over 30 days old.
    EXPECT_EQ(timelineSummary(entries, 30, now), (TimelineSummary{1, 100}));
    EXPECT_EQ(timelineSummary(entries, 7, now), (TimelineSummary{1, 100}));
    // /old is 40 days old, short of 90.
    EXPECT_EQ(timelineSummary(entries, 90, now), (TimelineSummary{0, 0}));
    EXPECT_EQ(timelineSummary({}, 30, now), (TimelineSummary{0, 0}));
    // The kept entry's, the locked and the undated member's bytes are still charted.
    const auto bins = timelineBins(entries, now);
    // 50 days is 7 whole weeks, bin 19, and 60 days is 8, bin 18, so neither bin holds another
    // member's bytes.
    EXPECT_EQ(bins[timelineBinIndex(daysBefore(50), now)].bytes, 700);
    EXPECT_EQ(bins[timelineBinIndex(daysBefore(60), now)].bytes, 5'000);
    EXPECT_EQ(bins[0].bytes, 1'000);

    const auto none = CodingAgentsChartTexts::timelineSummary(0, 0);
    // Written out in full, unlike the sizes elsewhere, so the form of a zero size is checked as
    // well.
    EXPECT_EQ(none.en, "0 items · 0 KB");
    EXPECT_EQ(none.zh, "0 项 · 0 KB");
    const auto some = CodingAgentsChartTexts::timelineSummary(3, 2'500'000);
    EXPECT_EQ(some.en, "3 items · " + size(2'500'000));
    EXPECT_EQ(some.zh, "3 项 · " + size(2'500'000));
}

TEST(CodingAgentsTimeline, BinsAreColouredByTheChoice) {
    TimelineBins bins = timelineBins({}, scanDate());
    // Gives each bin the same content, so the colour can depend on nothing but age.
    for (auto& bin : bins) bin.bytes = 1;
    const auto byNewest = [&](const TimelineGeometry& g, double newestDays) {
        // Turns a bin's youngest age back into its index: 35 days gives 26 - 5 = 21.
        return g.bars[static_cast<std::size_t>(26 - newestDays / 7)].accent;
    };
    const auto thirty = timelineGeometry(bins, 270, 30);
    EXPECT_FALSE(byNewest(thirty, 28));  // ages 28 to 35 days: the marker crosses it, it stays grey
    // A bar takes the accent once even its youngest possible content has reached the chosen age:
    // 35 is past 30, while 28 is not.
    EXPECT_TRUE(byNewest(thirty, 35));
    EXPECT_TRUE(byNewest(thirty, 182));
    EXPECT_FALSE(byNewest(thirty, 0));
    const auto seven = timelineGeometry(bins, 270, 7);
    // The limit itself is included: 7 days with a choice of 7.
    EXPECT_TRUE(byNewest(seven, 7));
    EXPECT_FALSE(byNewest(seven, 0));
    const auto ninety = timelineGeometry(bins, 270, 90);
    EXPECT_FALSE(byNewest(ninety, 84));
    EXPECT_TRUE(byNewest(ninety, 91));
}

TEST(CodingAgentsTimeline, HeightsGrowWithTheSquareRootAndKeepAMinimum) {
    EXPECT_DOUBLE_EQ(timelineBarHeight(500, 500), 32);
    // Height is 32 × the square root of the share of the peak: 100 of 10,000 is 0.01, its root
    // 0.1, so 3.2. For 50 bytes that would be about 2.26, which is raised to the minimum of 3.
    EXPECT_DOUBLE_EQ(timelineBarHeight(100, 10'000), 3.2);
    EXPECT_DOUBLE_EQ(timelineBarHeight(50, 10'000), 3);
    EXPECT_DOUBLE_EQ(timelineBarHeight(1, 10'000), 3);
    // The minimum is for bins with content; an empty bin draws no bar.
    EXPECT_DOUBLE_EQ(timelineBarHeight(0, 10'000), 0);
    EXPECT_DOUBLE_EQ(timelineBarHeight(2'500, 10'000), 16);

    TimelineBins bins = timelineBins({}, scanDate());
    bins[20].bytes = 7;
    const auto g = timelineGeometry(bins, 270, 30);
    EXPECT_EQ(timelinePeak(bins), 7);
    EXPECT_DOUBLE_EQ(g.bars[20].rect.height, 32);
    EXPECT_DOUBLE_EQ(g.bars[20].rect.y, 12);  // bottom-aligned in the 44-point chart
    EXPECT_DOUBLE_EQ(g.bars[19].rect.height, 0);
    // With no bytes anywhere the peak is 1 rather than 0, so a share of the peak can still be
    // worked out.
    EXPECT_EQ(timelinePeak(timelineBins({}, scanDate())), 1);
}

TEST(CodingAgentsTimeline, SlotsMarkerAndLabelsStandWhereTheWeeksAre) {
    const TimelineBins bins = timelineBins({}, scanDate());
    const auto g = timelineGeometry(bins, 270, 7);  // 10 points a week
    // The bar is centred in its 10-point slot: 1.4 free on the left, 7.2 of bar, 1.4 on the right.
    // Bar 26 repeats this from x = 260.
    EXPECT_DOUBLE_EQ(g.bars[0].rect.x, 1.4);
    EXPECT_DOUBLE_EQ(g.bars[0].rect.width, 7.2);
    EXPECT_DOUBLE_EQ(g.bars[26].rect.x, 261.4);
    EXPECT_EQ(g.baseline, (ChartRect{0, 43, 270, 1}));
    // The marker stands at the right edge less the chosen days in weeks: 7 days is one slot, so
    // 270 - 10. Its label starts 5 points further right.
    EXPECT_EQ(g.marker, (ChartRect{260, 0, 1, 44}));  // on the left edge of the newest bin
    EXPECT_DOUBLE_EQ(g.markerLabelX, 265);
    EXPECT_DOUBLE_EQ(g.markerLabelBottom, 12);
    // 13 slots from the right edge. The one-month mark below goes by days instead: 30 / 7 slots of
    // 10 points.
    EXPECT_DOUBLE_EQ(g.threeMonthsX, 140);
    EXPECT_NEAR(g.oneMonthX, 270 - 300.0 / 7, 1e-9);
    EXPECT_NEAR(timelineGeometry(bins, 270, 90).marker.x, 270 - 900.0 / 7, 1e-9);
    // Narrow slots keep half a point on each side.
    const auto narrow = timelineGeometry(bins, 27, 30);
    // Slots are one point wide here, so half a point on each side leaves the bar no width; it
    // comes out as 0, not negative.
    EXPECT_DOUBLE_EQ(narrow.bars[3].rect.x, 3.5);
    EXPECT_DOUBLE_EQ(narrow.bars[3].rect.width, 0);
}

TEST(CodingAgentsTimeline, TextsInBothLanguages) {
    // English takes the singular for exactly one; Chinese stays as it is.
    for (const auto& [n, days, ago, items, more, knows] : std::vector<std::tuple<int, std::string, std::string, std::string,
                                                                                  std::string, std::string>>{
             {0, "0 days", "0 days ago", "0 items · ", "0 more agents · ", "Knows 0 coding agents"},
             {1, "1 day", "1 day ago", "1 item · ", "1 more agent · ", "Knows 1 coding agent"},
             {2, "2 days", "2 days ago", "2 items · ", "2 more agents · ", "Knows 2 coding agents"},
         }) {
        const std::string k = std::to_string(n);
        EXPECT_EQ(CodingAgentsChartTexts::dayChoice(n).en, days);
        EXPECT_EQ(CodingAgentsChartTexts::dayChoice(n).zh, k + " 天");
        EXPECT_EQ(CodingAgentsChartTexts::markerLabel(n).en, ago);
        EXPECT_EQ(CodingAgentsChartTexts::markerLabel(n).zh, k + " 天前");
        // Zero bytes keep the size part the same in each round, so only the count and its noun
        // vary.
        EXPECT_EQ(CodingAgentsChartTexts::timelineSummary(n, 0).en, items + size(0));
        EXPECT_EQ(CodingAgentsChartTexts::timelineSummary(n, 0).zh, k + " 项 · " + size(0));
        EXPECT_EQ(CodingAgentsChartTexts::moreAgents(static_cast<std::size_t>(n), 0).en, more + size(0));
        EXPECT_EQ(CodingAgentsChartTexts::moreAgents(static_cast<std::size_t>(n), 0).zh, "还有 " + k + " 个助手 · " + size(0));
        EXPECT_EQ(CodingAgentsChartTexts::contractSubtitle(static_cast<std::size_t>(n)).en, knows);
        EXPECT_EQ(CodingAgentsChartTexts::contractSubtitle(static_cast<std::size_t>(n)).zh, "认得 " + k + " 个编程助手");
    }
    EXPECT_EQ(CodingAgentsChartTexts::dayChoice(30).en, "30 days");
    EXPECT_EQ(CodingAgentsChartTexts::dayChoice(30).zh, "30 天");
    EXPECT_EQ(CodingAgentsChartTexts::markerLabel(30).en, "30 days ago");
    EXPECT_EQ(CodingAgentsChartTexts::markerLabel(7).zh, "7 天前");
    EXPECT_EQ(CodingAgentsChartTexts::sixMonthsAgo().en, "6+ months ago");
    EXPECT_EQ(CodingAgentsChartTexts::cleanOlderThan().zh, "历史记录只清理早于");
}

// --- Agent strata ---

StrataAgent figures(std::string id, std::int64_t total, std::int64_t cleanable = 0, std::int64_t selected = 0) {
    return {std::move(id), total, cleanable, selected};
}

TEST(CodingAgentsStrata, SixRowsFoldTheRestIntoTheFooter) {
    std::vector<StrataAgent> list;
    for (int i = 0; i < 7; ++i) list.push_back(figures("a" + std::to_string(i), 1'000'000 * (10 - i)));
    // Placed in the middle so that skipping it shifts the rows against the list: a row's `agent`
    // has to index the list passed in, not the rows.
    list.insert(list.begin() + 3, figures("empty", 0));

    const auto folded = strataRows(list, std::nullopt, false);
    ASSERT_EQ(folded.rows.size(), 6u);
    EXPECT_EQ(folded.listedCount, 7u);
    EXPECT_TRUE(folded.hasFooter);
    // Seven agents have content and six rows fit, which hides a6 with 1,000,000 × (10 - 6) bytes.
    EXPECT_EQ(folded.hiddenCount, 1u);
    EXPECT_EQ(folded.hiddenBytes, 4'000'000);
    const auto more = CodingAgentsChartTexts::moreAgents(folded.hiddenCount, folded.hiddenBytes);
    EXPECT_EQ(more.en, "1 more agent · " + size(4'000'000));
    EXPECT_EQ(more.zh, "还有 1 个助手 · " + size(4'000'000));

    const auto open = strataRows(list, std::nullopt, true);
    EXPECT_EQ(open.rows.size(), 7u);
    // The footer stays when the list is open although nothing is hidden; whether it appears
    // depends on having more than six listed agents.
    EXPECT_TRUE(open.hasFooter);
    EXPECT_EQ(open.hiddenCount, 0u);
    for (const auto& row : open.rows) EXPECT_NE(list[row.agent].id, "empty");
    // a3 sits at index 4 of the list, behind the empty agent, and still comes out as the fourth
    // row.
    EXPECT_EQ(list[open.rows[3].agent].id, "a3");

    // Drops a6, the last element, which leaves exactly six agents with content, and those need no
    // folding.
    list.pop_back();
    const auto six = strataRows(list, std::nullopt, false);
    EXPECT_EQ(six.rows.size(), 6u);
    EXPECT_FALSE(six.hasFooter);

    const auto none = strataRows({figures("empty", 0)}, std::nullopt, false);
    EXPECT_TRUE(none.rows.empty());
    EXPECT_FALSE(none.hasFooter);
}

TEST(CodingAgentsStrata, RowsScaleByTheFirstListedAgentAndFollowTheFilter) {
    const std::vector<StrataAgent> list{figures("a", 0), figures("b", 400), figures("c", 100), figures("d", 800)};
    const auto rows = strataRows(list, std::string("c"), false);
    ASSERT_EQ(rows.rows.size(), 3u);
    // "a" has no bytes and gets no row, so "b" comes first and its 400 bytes are the measure for
    // the scales below: 400 / 400, 100 / 400 and 800 / 400.
    EXPECT_EQ(rows.rows[0].agent, 1u);
    EXPECT_DOUBLE_EQ(rows.rows[0].scale, 1);
    EXPECT_DOUBLE_EQ(rows.rows[1].scale, 0.25);
    EXPECT_DOUBLE_EQ(rows.rows[2].scale, 2);  // listed after a smaller one: the report's order holds
    EXPECT_TRUE(rows.rows[0].isDimmed);
    EXPECT_FALSE(rows.rows[0].isChosen);
    EXPECT_TRUE(rows.rows[1].isChosen);
    EXPECT_FALSE(rows.rows[1].isDimmed);

    // A filter that matches no row still dims them; without a filter nothing is dimmed or chosen.
    for (const auto& row : strataRows(list, std::string("nobody"), false).rows) EXPECT_TRUE(row.isDimmed);
    for (const auto& row : strataRows(list, std::nullopt, false).rows) EXPECT_FALSE(row.isDimmed || row.isChosen);

    // Choosing the agent already filtered clears the filter, and choosing another replaces it.
    EXPECT_EQ(toggledFilter(std::nullopt, "b"), std::optional<std::string>("b"));
    EXPECT_EQ(toggledFilter(std::string("b"), "b"), std::nullopt);
    EXPECT_EQ(toggledFilter(std::string("b"), "c"), std::optional<std::string>("c"));
}

TEST(CodingAgentsStrata, LayersFillExactlyTheBarAndNeverOverflowIt) {
    struct Case {
        const char* name;
        std::int64_t total, cleanable, selected;
        double scale;
        double track, striped, chosen;  // expected widths
    };
    // Selected bytes are part of the cleanable ones, so the striped layer shows the difference.
    // For 1000, 600 and 200 the selection takes 20, the stripes (600 - 200) / 1000 = 40 and the
    // track the other 40. Figures above the total are cut to it and negative ones count as 0. The
    // bar is 100 × scale wide, held between 4 and 100: scale 2.5 gives 100, and 0.00001 gives 4.
    const Case cases[] = {
        {"all three layers", 1000, 600, 200, 1, 40, 40, 20},
        {"selected above cleanable: no striped layer", 1000, 200, 600, 1, 40, 0, 60},
        {"both above the total", 1000, 5000, 3000, 1, 0, 0, 100},
        {"cleanable above the total", 1000, 5000, 0, 1, 0, 100, 0},
        {"nothing cleanable", 1000, 0, 0, 1, 100, 0, 0},
        {"negative figures", 1000, -5, -5, 1, 100, 0, 0},
        {"half the first agent", 1000, 500, 0, 0.5, 25, 25, 0},
        {"listed after a larger one", 1000, 0, 0, 2.5, 100, 0, 0},
        {"a very small agent", 1, 1, 0, 0.00001, 0, 4, 0},
    };
    for (const Case& c : cases) {
        const StrataBar bar = strataBar(100, 11, c.total, c.scale, c.cleanable, c.selected);
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(bar.track.width, c.track, 1e-9);
        EXPECT_NEAR(bar.cleanable.width, c.striped, 1e-9);
        EXPECT_NEAR(bar.selected.width, c.chosen, 1e-9);
        // The layers add up to the bar exactly, even where the figures contradict each other or
        // the minimum width applies.
        EXPECT_NEAR(bar.track.width + bar.cleanable.width + bar.selected.width, bar.width, 1e-9);
        EXPECT_LE(bar.selected.x + bar.selected.width, bar.width + 1e-9);
        // The layers stand edge to edge: track, then cleanable, then selected.
        EXPECT_DOUBLE_EQ(bar.cleanable.x, bar.track.width);
        EXPECT_DOUBLE_EQ(bar.selected.x, bar.track.width + bar.cleanable.width);
        EXPECT_EQ(bar.stripes.empty(), c.striped == 0);
        for (const ChartRect& layer : {bar.track, bar.cleanable, bar.selected}) EXPECT_EQ(layer.height, 11);
    }
}

TEST(CodingAgentsStrata, StripesRiseEveryFourAndAHalfPointsAcrossTheWholeLayer) {
    const auto lines = stripes({10, 0, 20, 11});
    ASSERT_FALSE(lines.empty());
    // The first line starts one layer height left of the layer, 10 - 11 = -1, and rises at 45
    // degrees to its top left corner. Lines therefore reach past the layer's edges, and drawing
    // has to clip them to it.
    EXPECT_EQ(lines.front(), (StripeSegment{-1, 11, 10, 0}));
    for (std::size_t i = 1; i < lines.size(); ++i) EXPECT_DOUBLE_EQ(lines[i].x1 - lines[i - 1].x1, 4.5);
    EXPECT_LT(lines.back().x1, 30);
    // The next start would be 30.5, past the right edge at 30, so no stripe is missing there.
    EXPECT_GE(lines.back().x1 + 4.5, 30);
    EXPECT_EQ(lines.size(), 7u);  // starts at -1, 3.5, 8, … 26
    // A layer without width has no stripes, and neither does one with a second argument of 0.
    EXPECT_TRUE(stripes({0, 0, 0, 11}).empty());
    EXPECT_TRUE(stripes({0, 0, 10, 11}, 0).empty());
}

TEST(CodingAgentsStrata, TextsInBothLanguages) {
    const auto help = CodingAgentsChartTexts::rowHelp(3'000'000, 1'000'000, 0);
    // The arguments are used, cleanable and selected, in that order; the three amounts differ, so
    // a swap would show.
    EXPECT_EQ(help.en, size(3'000'000) + " used · " + size(1'000'000) + " cleanable · " + size(0) + " selected");
    EXPECT_EQ(help.zh, "占用 " + size(3'000'000) + " · 可清理 " + size(1'000'000) + " · 已选 " + size(0));
    EXPECT_EQ(CodingAgentsChartTexts::showFewer().en, "Show Fewer");
    EXPECT_EQ(CodingAgentsChartTexts::showAll().zh, "显示全部");
}

TEST(CodingAgentsStrata, LayerOutlinesFollowTheRoundedCorners) {
    // A whole bar 20 × 11: its ends are cut by the corners, its middle is square.
    const auto whole = roundedLayerOutline({0, 0, 20, 11}, 20);
    ASSERT_FALSE(whole.empty());
    // The corner radius is 3, so the outline starts on the left edge 3 points below the top.
    EXPECT_EQ(whole.front(), (ChartPoint{0, 3}));
    for (const ChartPoint& p : whole) {
        EXPECT_GE(p.x, 0);
        EXPECT_LE(p.x, 20);
        EXPECT_GE(p.y, 0);
        EXPECT_LE(p.y, 11);
        // Between the corners, from 3 to 20 - 3 = 17, the outline may touch nothing but the top
        // and bottom edges.
        if (p.x >= 3 && p.x <= 17) {
            EXPECT_TRUE(p.y == 0 || p.y == 11);
        }
    }
    // A middle layer is its plain rectangle.
    EXPECT_EQ(roundedLayerOutline({5, 0, 10, 11}, 20),
              (std::vector<ChartPoint>{{5, 0}, {15, 0}, {15, 11}, {5, 11}}));
    // The trailing layer ends in the right-hand corners.
    const auto trailing = roundedLayerOutline({15, 0, 5, 11}, 20);
    // Its left side meets the neighbouring layer, so it starts in a square corner at the top.
    EXPECT_EQ(trailing.front(), (ChartPoint{15, 0}));
    // The first point on the right edge lies where the upper corner ends, 3 points down.
    const auto end = std::find_if(trailing.begin(), trailing.end(), [](const ChartPoint& p) { return p.x == 20; });
    ASSERT_NE(end, trailing.end());
    EXPECT_DOUBLE_EQ(end->y, 3);
    EXPECT_TRUE(roundedLayerOutline({5, 0, 0, 11}, 20).empty());
    // A bar of the 4-point minimum rounds by at most half its width.
    for (const ChartPoint& p : roundedLayerOutline({0, 0, 4, 11}, 4)) EXPECT_LE(p.y, 11);
}

// --- About This Cleanup ---

TEST(CodingAgentsScanContract, NamesTheCatalogueAndItsThreePromises) {
    const std::size_t known = codingagents::CodingAgentCatalog::all().size();
    // The expected English text below uses the plural, so it holds for a catalogue of more than
    // one agent.
    ASSERT_GT(known, 0u);
    const auto subtitle = CodingAgentsChartTexts::contractSubtitle(known);
    EXPECT_EQ(subtitle.en, "Knows " + std::to_string(known) + " coding agents");
    EXPECT_EQ(subtitle.zh, "认得 " + std::to_string(known) + " 个编程助手");
    EXPECT_EQ(CodingAgentsChartTexts::contractTitle().en, "About This Cleanup");
    const auto& columns = CodingAgentsChartTexts::contractColumns();
    // Asserted rather than expected, because the lines below index the columns and would read past
    // the end of a shorter list.
    ASSERT_EQ(columns.size(), 3u);
    EXPECT_EQ(columns[0].heading.en, "Suggested");
    EXPECT_EQ(columns[1].heading.zh, "需要复核");
    EXPECT_EQ(columns[2].symbol, "lock");
    for (const auto& column : columns) EXPECT_EQ(column.lines.size(), 3u);
    EXPECT_EQ(columns[1].lines[2].zh, "没有改动的 worktree");
    ASSERT_EQ(CodingAgentsChartTexts::contractPromises().size(), 3u);
    EXPECT_EQ(CodingAgentsChartTexts::contractPromises()[2].text.en, "Deletion mode is configurable in Settings");
}

}  // namespace
}  // namespace sorvi::codingagentsfeature
