/*
 * Checks what the conversations page draws and writes: the bar of data kinds, the weekly timeline
 * with its shapes, row and detail texts, filter tiles and the deletion bar. Sizes and marks go
 * through chatTimeline into weekly bins, weeklyBar turns a bin into heights, and weeklyBarShape
 * turns heights into outlines. The geometry is checked by area and by points lying inside, not by
 * exact vertices, so the number of points on a corner may change. Times are relative to one fixed
 * moment. Tests of texts that depend on the ambient language set it with a LanguageScope as well
 * as passing one.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "core/coding-agents/AgentText.h"
#include "plugins/editor-chats/CursorChatsViewTexts.h"
#include "plugins/editor-chats/CursorChatsViewValues.h"
#include "plugins/editor-chats/tests/EditorChatsTestSupport.h"

namespace sorvi::editorchats {
namespace {

using namespace std::chrono_literals;
using scan::AppLanguagePreference;
using scan::AppResolvedLanguage;
using testing::conversation;
using testing::LanguageScope;
using testing::secondsAfterEpoch;

constexpr auto kEnglish = AppResolvedLanguage::English;
constexpr auto kChinese = AppResolvedLanguage::Chinese;
// A fixed "now" keeps ages exact to the second, so the limits between weeks can be tested without
// depending on the clock.
const CursorChatTime kNow = secondsAfterEpoch(1'800'000'000);

// Reduces the parts to their titles, in order, so that one comparison checks which parts are
// there, how they are sorted and how they are named.
std::vector<std::string> titlesOf(const std::vector<CompositionPart>& parts) {
    std::vector<std::string> titles;
    for (const CompositionPart& part : parts) titles.push_back(part.title);
    return titles;
}

// Parts are sorted by size, largest first, except for the leftover: with 10'000'000 bytes it is
// the largest here and still comes last.
TEST(CursorChatsComposition, SmallKindsAreLeftOutAndTheLeftoverComesLastInBothLanguages) {
    // Messages are one byte below the limit and Checkpoints exactly on it, so the limit of
    // 1'000'000 itself is included.
    const std::map<CursorChatPart, std::int64_t> parts{{CursorChatPart::Messages, 999'999},
                                                       {CursorChatPart::Checkpoints, 1'000'000},
                                                       {CursorChatPart::Other, 5'000'000}};
    const auto english = compositionParts(parts, 10'000'000, kEnglish);
    EXPECT_EQ(titlesOf(english), (std::vector<std::string>{"Other", "Checkpoints", "Left by deleted chats"}));
    ASSERT_EQ(english.size(), 3U);
    EXPECT_EQ(english[0].bytes, 5'000'000);
    EXPECT_EQ(english[1].help, "Snapshots for undoing a conversation's file changes.");
    // The leftover has no kind of its own and is told apart by isLeftover(), not by its translated
    // title.
    EXPECT_TRUE(english[2].isLeftover());
    EXPECT_EQ(english[2].bytes, 10'000'000);
    EXPECT_EQ(english[2].help, "The conversations are gone, but these messages and checkpoints are still stored.");
    EXPECT_FALSE(english[0].isLeftover());

    const auto chinese = compositionParts(parts, 10'000'000, kChinese);
    EXPECT_EQ(titlesOf(chinese), (std::vector<std::string>{"其他", "检查点", "已删除对话的残留"}));
    EXPECT_EQ(chinese[0].help, "Cursor 的其他设置和状态。");

    // A leftover of 999,999 bytes is left out; nothing above the threshold leaves an empty bar.
    EXPECT_EQ(titlesOf(compositionParts(parts, 999'999, kEnglish)), (std::vector<std::string>{"Other", "Checkpoints"}));
    EXPECT_TRUE(compositionParts({{CursorChatPart::Messages, 10}}, 0, kEnglish).empty());
}

TEST(CursorChatsComposition, EqualSizesKeepTheKindsOrderAndShadesAndWidthsFollowTheRules) {
    // With equal sizes the sort has nothing to go by, so the order must come from the kinds
    // themselves.
    std::map<CursorChatPart, std::int64_t> parts;
    for (const CursorChatPart kind : codingagents::allCursorChatParts) parts[kind] = 2'000'000;
    const auto list = compositionParts(parts, 0, kEnglish);
    EXPECT_EQ(titlesOf(list), (std::vector<std::string>{"Messages", "Agent content", "Checkpoints", "Request context",
                                                        "Code changes", "File snapshots", "Conversation state", "Other"}));

    // Shades fall for the first six positions and then stay at 0.19, so later parts remain
    // visible. The shade goes by position in the list, not by kind.
    const std::vector<double> shades{1.0, 0.72, 0.52, 0.38, 0.27, 0.19, 0.19, 0.19};
    for (std::size_t i = 0; i < shades.size(); ++i) EXPECT_DOUBLE_EQ(compositionShade(i), shades[i]) << i;

    // 206 points less 3 gaps of 1.5 leaves 201.5, shared by bytes; a sliver is still 2 wide.
    const std::vector<CompositionPart> three{{CursorChatPart::Messages, "a", 3'000'000, ""},
                                             {CursorChatPart::Other, "b", 1'000'000, ""},
                                             {std::nullopt, "c", 1, ""}};
    const auto widths = compositionWidths(three, 206);
    ASSERT_EQ(widths.size(), 3U);
    // Worked out, the first two parts are about 151.1 and 50.4 wide. The third would get about
    // 0.00005 and is raised to 2, without the others giving up any of their width.
    EXPECT_NEAR(widths[0], 201.5 * 3'000'000 / 4'000'001.0, 1e-9);
    EXPECT_NEAR(widths[1], 201.5 * 1'000'000 / 4'000'001.0, 1e-9);
    EXPECT_DOUBLE_EQ(widths[2], 2);
    EXPECT_TRUE(compositionWidths({}, 100).empty());
}

TEST(CursorChatsOverviewFigures, MarkedBytesAndWhatWouldBeLeft) {
    CursorChatOverview overview;
    overview.fileBytes = 1'000;
    CursorChatSizes sizes;
    // Together the two come to 1'100, more than the 1'000 of the file, which is what makes the
    // limit at 0 below matter.
    sizes.conversations = {{"a", 400}, {"b", 700}};
    EXPECT_EQ(markedBytes(std::nullopt, {"a"}), 0);
    EXPECT_EQ(markedBytes(sizes, {"a", "gone"}), 400);  // an id without a size adds 0
    // The file's size less the marked bytes: 1'000 - 400.
    EXPECT_EQ(bytesAfterwards(&overview, sizes, {"a"}), 600);
    EXPECT_EQ(bytesAfterwards(&overview, sizes, {"a", "b"}), 0);  // never below 0
    // Without an overview there is no file size to start from, so the result is 0.
    EXPECT_EQ(bytesAfterwards(nullptr, sizes, {}), 0);
}

// One conversation's age and the index of the bin it has to land in. Bin 26 is the newest week,
// bin 0 the oldest.
struct BinCase {
    const char* name;
    std::optional<std::chrono::seconds> age;  // none: undated
    int bin;
};

// The bin is 26 less the number of whole weeks, held within the range. Six days are 0 weeks and
// give 26, seven days give 25, and 182 days are 26 weeks and give 0. A date in the future is held
// at 26, and an undated conversation goes to the oldest bin, just as the age filters take it as
// old.
TEST(CursorChatsTimeline, ConversationsFallIntoTheirWeek) {
    const std::vector<BinCase> cases{
        {"six days ago", 6 * 24h, 26},
        {"seven days ago", 7 * 24h, 25},
        {"182 days ago", 182 * 24h, 0},
        {"undated", std::nullopt, 0},
        {"a day ahead", -24h, 26},
    };
    for (const BinCase& c : cases) {
        CursorChatOverview overview;
        overview.conversations.push_back(conversation("c", c.age ? std::optional(kNow - *c.age) : std::nullopt));
        // Without sizes a conversation weighs 1, so the total of a bin can be compared with a
        // plain count.
        const WeeklyBins bins = chatTimeline(&overview, std::nullopt, {}, ChatFilter::All, kNow);
        // Every bin is checked, not just the expected one, so a conversation counted twice would
        // show.
        for (int i = 0; i < kWeeklyBins; ++i) {
            EXPECT_EQ(bins[static_cast<std::size_t>(i)].total(), i == c.bin ? 1 : 0) << c.name << " bin " << i;
        }
    }
}

TEST(CursorChatsTimeline, WeightsAndSharesFollowSizesMarksAndTheFilter) {
    CursorChatOverview overview;
    // Three of the four share one week, which lets a single bin show how marks, filter and missing
    // sizes split its weight.
    auto old = conversation("old", kNow - 40 * 24h);
    auto recent = conversation("recent", kNow - 24h);
    auto marked = conversation("marked", kNow - 40 * 24h);
    auto unmeasured = conversation("unmeasured", kNow - 40 * 24h);
    overview.conversations = {old, recent, marked, unmeasured};
    CursorChatSizes sizes;
    sizes.conversations = {{"old", 300}, {"recent", 50}, {"marked", 7}};
    // weeklyBinIndex takes an age in seconds. 40 days are 5 whole weeks, so this is bin 21.
    const auto oldBin = static_cast<std::size_t>(weeklyBinIndex(std::chrono::duration<double>(40 * 24h).count()));

    // Under "Unused 30 days": the old one striped, the marked one selected whatever the filter.
    WeeklyBins bins = chatTimeline(&overview, sizes, {"marked"}, ChatFilter::OlderThan30, kNow);
    // The three numbers are the marked, the filtered and the remaining weight. "marked" also
    // passes the filter but is counted once, under the marks.
    EXPECT_EQ(bins[oldBin], (WeeklyBin{7, 300, 0}));  // "unmeasured" weighs 0
    // One day old, "recent" does not pass the filter, so its 50 bytes count as the rest.
    EXPECT_EQ(bins[26], (WeeklyBin{0, 0, 50}));

    // Under "all" nothing is striped; before measuring each conversation counts 1.
    bins = chatTimeline(&overview, std::nullopt, {"marked"}, ChatFilter::All, kNow);
    // Here "unmeasured" counts like the others: one marked, and two in the rest.
    EXPECT_EQ(bins[oldBin], (WeeklyBin{1, 0, 2}));
    EXPECT_EQ(bins[26], (WeeklyBin{0, 0, 1}));
    EXPECT_EQ(chatTimeline(nullptr, sizes, {}, ChatFilter::All, kNow), WeeklyBins{});

    // The fullest bin is 40 points of the 50; a tiny one is still 3; an empty one draws nothing.
    const std::int64_t scale = weeklyScale(chatTimeline(&overview, sizes, {}, ChatFilter::All, kNow));
    // The scale is the total of the fullest bin: 300 and 7 in the 40-day week, against 50 in the
    // newest.
    EXPECT_EQ(scale, 307);
    EXPECT_DOUBLE_EQ(weeklyBar({0, 0, 307}, scale, timelineFullBar).height(), 40);
    // In proportion this would be 40 / 307, about 0.13 points; the minimum of 3 keeps it visible.
    // A bin with no weight does not get the minimum, so an empty week is not mistaken for a quiet
    // one.
    EXPECT_DOUBLE_EQ(weeklyBar({0, 0, 1}, scale, timelineFullBar).height(), 3);
    EXPECT_DOUBLE_EQ(weeklyBar({}, scale, timelineFullBar).height(), 0);
    EXPECT_EQ(thresholdDays(ChatFilter::OlderThan30), 30);
    EXPECT_EQ(thresholdDays(ChatFilter::OlderThan90), 90);
    // Only the two age filters have a limit to draw on the timeline.
    EXPECT_EQ(thresholdDays(ChatFilter::Archived), std::nullopt);
}

// The arguments are left, top, right and bottom. Lines start one height to the left of the area,
// at 10 - 4 = 6, so that the upper left corner is covered too. They go on by 4.5 while below the
// right edge: 6, 10.5, 15, and 19.5 is past 19.
TEST(CursorChatsTimeline, StripesRiseToTheRightEveryFourAndAHalfPoints) {
    const auto lines = stripeLines(10, 20, 19, 24);
    ASSERT_EQ(lines.size(), 3U);  // x = 6, 10.5, 15
    // Each line runs from the bottom edge to the top edge and moves as far right as the area is
    // high, here 4, which makes 45 degrees.
    EXPECT_EQ(lines[0], (StripeLine{6, 24, 10, 20}));
    EXPECT_EQ(lines[2], (StripeLine{15, 24, 19, 20}));
    // An area without height or without width has no lines.
    EXPECT_TRUE(stripeLines(0, 0, 10, 0).empty());
    EXPECT_TRUE(stripeLines(0, 0, 0, 10).empty());
}

// The area by the shoelace formula: cross products of neighbouring points, summed and halved. The
// modulo closes the outline from the last point to the first. The absolute value makes the
// direction of turning irrelevant, and an empty outline gives 0.
double areaOf(const ShapeOutline& outline) {
    double twice = 0;
    for (std::size_t i = 0; i < outline.size(); ++i) {
        const ShapePoint a = outline[i];
        const ShapePoint b = outline[(i + 1) % outline.size()];
        twice += a.x * b.y - b.x * a.y;
    }
    return std::abs(twice) / 2;
}

// Within the rectangle and, near a corner, within the corner's circle.
bool insideRounded(ShapePoint p, double width, double height, double radius) {
    // Allows for rounding in computed points, so one lying on the edge is not refused.
    constexpr double slack = 1e-9;
    if (p.x < -slack || p.y < -slack || p.x > width + slack || p.y > height + slack) return false;
    // The point is moved to the nearest place in the rectangle shrunk by the radius, and must lie
    // within one radius of it. For 10 × 6 and radius 1.5, the corner (0, 0) moves to (1.5, 1.5),
    // about 2.12 away, and is outside; (0, 3) is exactly 1.5 away and inside. The radius must not
    // exceed half of either side, as std::clamp needs its lower bound not above the upper one.
    const double cx = std::clamp(p.x, radius, width - radius);
    const double cy = std::clamp(p.y, radius, height - radius);
    return std::hypot(p.x - cx, p.y - cy) <= radius + slack;
}

// When several things change at once one spring has to be chosen: the file size comes first, then
// the filter, then the marks. No change among these means no spring, and the new state is shown at
// once.
TEST(CursorChatsOverviewMotion, EachChangeMovesWithItsSpringAndTheFileSizeWins) {
    struct Case {
        const char* name;
        // Given in the order: marks changed, filter changed, file size before, file size after.
        OverviewChange change;
        const kit::SpringCurve* spring;
    };
    // Stands for an overview that is not loaded. Going from none to a size or back counts as a
    // change of size, while none on both sides does not.
    const std::optional<std::int64_t> none;
    const Case cases[] = {
        {"marks", {true, false, 100, 100}, &marksSpring},
        {"filter", {false, true, 100, 100}, &filterSpring},
        {"filter over marks", {true, true, 100, 100}, &filterSpring},
        {"file size", {false, false, 100, 90}, &fileSizeSpring},
        {"overview loaded", {false, false, none, 100}, &fileSizeSpring},
        {"overview gone", {false, false, 100, none}, &fileSizeSpring},
        {"file size over the others", {true, true, 100, 90}, &fileSizeSpring},
        {"anything else, at once", {false, false, 100, 100}, nullptr},
        {"nothing loaded", {false, false, none, none}, nullptr},
    };
    // Compares addresses, not values, so the result has to be one of the shared spring objects or
    // null.
    for (const Case& c : cases) EXPECT_EQ(overviewSpring(c.change), c.spring) << c.name;
    EXPECT_DOUBLE_EQ(marksSpring.response, 0.35);
    EXPECT_DOUBLE_EQ(marksSpring.dampingFraction, 0.86);
    EXPECT_DOUBLE_EQ(filterSpring.response, 0.4);
    EXPECT_DOUBLE_EQ(fileSizeSpring.dampingFraction, 0.88);
}

TEST(CursorChatsTimeline, RoundedOutlinesKeepOffTheCornersAndClampTheirRadius) {
    struct Case {
        const char* name;
        // radius is what the caller asks for, shownRadius what is expected after lowering it to
        // half the shorter side: 10 × 2 allows 1, and 1 × 40 allows 0.5.
        double width, height, radius, shownRadius;
    };
    const Case cases[] = {
        {"a bar's radius", 10, 6, 1.5, 1.5},
        {"lowered to half a low bar", 10, 2, 1.5, 1},
        {"lowered to half a narrow bar", 1, 40, 1.5, 0.5},
        {"square", 4, 3, 0, 0},
    };
    for (const Case& c : cases) {
        const ShapeOutline outline = roundedRectOutline(0, 0, c.width, c.height, c.radius);
        ASSERT_GE(outline.size(), 4U) << c.name;
        const double r = c.shownRadius;
        // The expected radius is used here, not the requested one; with the larger one the clamp
        // in insideRounded would have no valid range for the low and narrow bars.
        for (const ShapePoint point : outline) EXPECT_TRUE(insideRounded(point, c.width, c.height, r)) << c.name;
        // Each edge is reached where its straight part starts.
        for (const ShapePoint edge : {ShapePoint{0, r}, ShapePoint{r, 0}, ShapePoint{c.width, c.height - r},
                                      ShapePoint{c.width - r, c.height}}) {
            EXPECT_TRUE(std::ranges::any_of(outline, [&](ShapePoint p) {
                return std::hypot(p.x - edge.x, p.y - edge.y) < 1e-9;
            })) << c.name;
        }
        // The corners' area is cut off (the quarter circles drawn with chords, a little less).
        const double cut = c.width * c.height - areaOf(outline);
        // Four corner squares less their quarter circles lose (4 - π)r², about 1.93 for a radius
        // of 1.5. Chords lie inside the circle and cut a little more, so this is the lower bound,
        // and the next line allows up to 0.05r² extra.
        EXPECT_GE(cut, (4 - std::numbers::pi) * r * r - 1e-9) << c.name;
        EXPECT_LE(cut, (4 - std::numbers::pi) * r * r + 0.05 * r * r) << c.name;
    }
    // A rectangle without width or height gives no outline at all, not a flat one.
    EXPECT_TRUE(roundedRectOutline(0, 0, 0, 5, 1.5).empty());
    EXPECT_TRUE(roundedRectOutline(0, 0, 5, 0, 1.5).empty());
}

TEST(CursorChatsTimeline, ClippingKeepsWhatLiesInsideWhicheverWayTheOutlineTurns) {
    // The two shapes overlap from x 2 to 4 and from y 1 to 3. The second outline is also tried
    // backwards, since which side counts as inside depends on the direction of turning and must
    // not change the result.
    const ShapeOutline square{{0, 0}, {4, 0}, {4, 4}, {0, 4}};
    const ShapeOutline shifted{{2, 1}, {6, 1}, {6, 3}, {2, 3}};
    const ShapeOutline reversed(shifted.rbegin(), shifted.rend());
    EXPECT_DOUBLE_EQ(areaOf(clipOutline(square, shifted)), 4);  // 2 × 2
    EXPECT_DOUBLE_EQ(areaOf(clipOutline(square, reversed)), 4);
    EXPECT_DOUBLE_EQ(areaOf(clipOutline(shifted, square)), 4);
    // Shapes that are apart, or share just an edge, give an empty outline, so callers can test for
    // "nothing to draw" with empty().
    EXPECT_TRUE(clipOutline(square, {{5, 5}, {6, 5}, {6, 6}, {5, 6}}).empty());
    EXPECT_TRUE(clipOutline(square, {{4, 0}, {6, 0}, {6, 4}, {4, 4}}).empty());  // touching only
    EXPECT_TRUE(clipOutline({}, square).empty());
}

// The parts are cut from one rounded outline of the full bar, so only its outer ends are round and
// the seams between parts are straight. Heights 2, 4 and 6 put the seams at y 2 and y 6, with y
// growing downwards.
TEST(CursorChatsTimeline, BarsAreRoundedAtTheirEndsAndSplitIntoTheirParts) {
    // Others 2 on top, filtered 4, marked 6 at the bottom, 5 wide.
    const WeeklyBarShape shape = weeklyBarShape({2, 4, 6}, 5);
    // The area lost at all four corners together. Each end of the bar has two of them, hence the
    // halves below; the tolerance of 0.1 covers the chords.
    const double corners = (4 - std::numbers::pi) * kWeeklyBarRadius * kWeeklyBarRadius;
    // The filtered part lies between the rounded ends: a plain rectangle.
    EXPECT_NEAR(areaOf(shape.shown), 5 * 4, 1e-9);
    // Half the corners' area goes from the top part, half from the bottom one.
    EXPECT_NEAR(areaOf(shape.rest), 5 * 2 - corners / 2, 0.1);
    EXPECT_NEAR(areaOf(shape.marked), 5 * 6 - corners / 2, 0.1);
    // The areas of the parts add up to the whole outline, so the cuts neither lose nor repeat
    // anything at the seams.
    EXPECT_NEAR(areaOf(shape.rest) + areaOf(shape.shown) + areaOf(shape.marked),
                areaOf(roundedRectOutline(0, 0, 5, 12, kWeeklyBarRadius)), 1e-9);
    // Bounds on position as well as on area: a part of the right size in the wrong place would
    // otherwise pass.
    for (const ShapePoint p : shape.rest) EXPECT_TRUE(insideRounded(p, 5, 12, kWeeklyBarRadius) && p.y <= 2 + 1e-9);
    for (const ShapePoint p : shape.marked) EXPECT_TRUE(insideRounded(p, 5, 12, kWeeklyBarRadius) && p.y >= 6 - 1e-9);
    // The stripes cover the filtered part only: x from -4 by 4.5 while below 5, so two strokes.
    ASSERT_EQ(shape.stripes.size(), 2U);
    // The strokes start and end outside the band and have to be cut at its sides as well as at its
    // top and bottom.
    for (const ShapeOutline& stripe : shape.stripes) {
        for (const ShapePoint p : stripe) {
            EXPECT_TRUE(p.x >= -1e-9 && p.x <= 5 + 1e-9 && p.y >= 2 - 1e-9 && p.y <= 6 + 1e-9);
        }
    }
    // A stroke 1.4 wide cut to the band; the one crossing the middle keeps its full width.
    EXPECT_NEAR(areaOf(shape.stripes[1]), 1.4 * 4 * std::numbers::sqrt2, 0.7 * 1.4 * 2);

    // Filtered on top of marked: the filtered part takes the rounded top, the stripes stay inside it.
    const WeeklyBarShape topped = weeklyBarShape({0, 3, 1}, 4);
    // A height of 0 gives an empty part, and the rounded top passes to the next part below.
    EXPECT_TRUE(topped.rest.empty());
    EXPECT_NEAR(areaOf(topped.shown), 4 * 3 - corners / 2, 0.1);
    for (const ShapeOutline& stripe : topped.stripes) {
        for (const ShapePoint p : stripe) EXPECT_TRUE(insideRounded(p, 4, 4, kWeeklyBarRadius) && p.y <= 3 + 1e-9);
    }
    // Only marked: one part rounded at both ends; an empty bar draws nothing.
    const WeeklyBarShape marked = weeklyBarShape({0, 0, 3}, 4);
    // Stripes belong to the filtered part, so without it there are none.
    EXPECT_TRUE(marked.rest.empty() && marked.shown.empty() && marked.stripes.empty());
    EXPECT_NEAR(areaOf(marked.marked), 4 * 3 - corners, 0.1);
    const WeeklyBarShape empty = weeklyBarShape({}, 4);
    EXPECT_TRUE(empty.rest.empty() && empty.shown.empty() && empty.marked.empty() && empty.stripes.empty());
}

TEST(CursorChatsRows, SubtitlesJoinWhatAppliesWithSubagentCounts) {
    // This conversation has everything a subtitle can show, which fixes the order of the pieces.
    // The two below have one piece and none.
    auto full = conversation("a", kNow - 3h);
    full.project = "/home/u/src/billing";
    full.isArchived = true;
    full.listing = CursorChatListing::None;
    full.subagentIDs = {"s1", "s2", "s3"};
    auto one = conversation("b", std::nullopt);
    one.subagentIDs = {"s1"};
    auto bare = conversation("c", std::nullopt);
    {
        // The language is set both here and as the argument, so that all pieces, the relative time
        // included, are asked for in the same one.
        LanguageScope language(AppLanguagePreference::English);
        EXPECT_EQ(rowSubtitle(full, kNow, kEnglish), "billing · 3 hr. ago · Archived · Not in Cursor · 3 subagents");
        EXPECT_EQ(rowSubtitle(one, kNow, kEnglish), "1 subagent");
        // With nothing to join the result is empty, without a stray separator.
        EXPECT_EQ(rowSubtitle(bare, kNow, kEnglish), "");
    }
    {
        LanguageScope language(AppLanguagePreference::Chinese);
        EXPECT_EQ(rowSubtitle(full, kNow, kChinese), "billing · 3小时前 · 已归档 · Cursor 里看不到 · 3 个子助手");
        EXPECT_EQ(rowSubtitle(one, kNow, kChinese), "1 个子助手");
    }
    // One markable conversation among those shown is enough. A list with only project-listed ones,
    // or an empty list, offers nothing to mark.
    EXPECT_TRUE(canMarkShown({bare, conversation("p", std::nullopt, CursorChatListing::Project)}));
    EXPECT_FALSE(canMarkShown({conversation("p", std::nullopt, CursorChatListing::Project)}));
    EXPECT_FALSE(canMarkShown({}));
}

// English counts take the singular for exactly one; Chinese stays as it is.
TEST(CursorChatsRows, EnglishCountsOfOneTakeTheSingular) {
    struct Case {
        std::int64_t n;
        std::string row, detail, first, chosen, ago, subagents;
    };
    // The total in showingFirst stays at 9, so the singular has to follow the number shown and not
    // the total. Zero takes the plural here as well.
    for (const Case& c : {
             Case{0, "0 msgs", "0 messages", "Showing the first 0 messages with text, of 9", "0 conversations chosen",
                  "0 days ago", "0 subagents"},
             Case{1, "1 msg", "1 message", "Showing the first 1 message with text, of 9", "1 conversation chosen",
                  "1 day ago", "1 subagent"},
             Case{2, "2 msgs", "2 messages", "Showing the first 2 messages with text, of 9", "2 conversations chosen",
                  "2 days ago", "2 subagents"},
         }) {
        const std::string k = std::to_string(c.n);
        EXPECT_EQ(CursorChatsViewTexts::rowMessages(c.n, kEnglish), c.row);
        EXPECT_EQ(CursorChatsViewTexts::rowMessages(c.n, kChinese), k + " 条");
        EXPECT_EQ(CursorChatsViewTexts::detailMessages(c.n, kEnglish), c.detail);
        EXPECT_EQ(CursorChatsViewTexts::detailMessages(c.n, kChinese), k + " 条消息");
        EXPECT_EQ(CursorChatsViewTexts::showingFirst(c.n, 9, kEnglish), c.first);
        EXPECT_EQ(CursorChatsViewTexts::showingFirst(c.n, 9, kChinese), "显示前 " + k + " 条有文字的消息，共 9 条");
        EXPECT_EQ(CursorChatsViewTexts::chosen(c.n, kEnglish), c.chosen);
        EXPECT_EQ(CursorChatsViewTexts::chosen(c.n, kChinese), "已选 " + k + " 个对话");
        EXPECT_EQ(CursorChatsViewTexts::daysAgo(static_cast<int>(c.n), kEnglish), c.ago);
        EXPECT_EQ(CursorChatsViewTexts::daysAgo(static_cast<int>(c.n), kChinese), k + " 天前");
        EXPECT_EQ(CursorChatsViewTexts::subagents(c.n, kEnglish), c.subagents);
        EXPECT_EQ(CursorChatsViewTexts::subagents(c.n, kChinese), k + " 个子助手");
    }
}

// The limit counts characters as a reader sees them. Counting bytes or code points would cut
// earlier and could split an emoji or separate a letter from its accent.
TEST(CursorChatsDetail, AMessageIsCutAtFourThousandUserPerceivedCharacters) {
    // A family emoji is seven code points joined into one character.
    const std::string family = "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7\xE2\x80\x8D\xF0\x9F\x91\xA6";
    std::string text;
    // Even positions hold the family and odd ones the pair, so the limit is counted across
    // characters of different lengths. With 4001 in all, the text is one character over the limit.
    for (int i = 0; i < 4001; ++i) text += (i % 2 == 0) ? family : std::string("e\xCC\x81");  // e + combining acute
    ASSERT_EQ(codingagents::AgentText::characterCount(text), 4001U);

    const std::string shown = shownMessageText(text);
    // The ellipsis is added after the 4,000 kept characters, not counted among them.
    EXPECT_EQ(codingagents::AgentText::characterCount(shown), 4001U);  // 4,000 and the ellipsis
    ASSERT_GE(shown.size(), 3U);
    EXPECT_EQ(shown.substr(shown.size() - 3), "\xE2\x80\xA6");
    const std::string kept = shown.substr(0, shown.size() - 3);
    EXPECT_EQ(codingagents::AgentText::characterCount(kept), 4000U);
    // What is kept must be the unchanged beginning of the text, byte for byte.
    EXPECT_EQ(text.compare(0, kept.size(), kept), 0);
    // The cut falls after a whole family (the 4,000th character is the combining pair).
    EXPECT_EQ(kept.substr(kept.size() - 3), "e\xCC\x81");

    // Exactly 4,000 characters stay whole; a text already cut is not cut again.
    const std::string whole = text.substr(0, kept.size());
    EXPECT_EQ(shownMessageText(whole), whole);
    // The cut text has 4,001 characters and would be over the limit if counted again, yet it comes
    // back as it is. Showing a message twice therefore does not shorten it or add a second
    // ellipsis.
    EXPECT_EQ(shownMessageText(shown), shown);
}

TEST(CursorChatsDetail, TagsComeInOrderAndOnlyWhenTheyApply) {
    LanguageScope language(AppLanguagePreference::English);
    auto c = conversation("a", kNow - 2h);
    // 12:00 UTC, the same calendar day in every time zone from UTC−11 to UTC+11.
    c.createdAt = secondsAfterEpoch(1'736'078'400);  // 5 January 2025
    c.subagentIDs = {"s"};
    c.isArchived = true;
    c.listing = CursorChatListing::None;
    CursorChatSizes sizes;
    sizes.conversations = {{"a", 2'500'000}};
    // A measured count of 0 is still a tag, "0 messages". The size and count tags are missing only
    // when there are no sizes, as in the Chinese case below.
    sizes.messageCounts = {{"a", 0}};
    EXPECT_EQ(detailTags(c, sizes, kNow, kEnglish),
              (std::vector<std::string>{"2.5 MB", "0 messages", "Last used 2 hr. ago", "Created Jan 5, 2025", "1 subagent",
                                        "Archived", "Not in Cursor"}));
    language.set(AppLanguagePreference::Chinese);
    EXPECT_EQ(detailTags(c, std::nullopt, kNow, kChinese),
              (std::vector<std::string>{"最后使用 2小时前", "创建于 2025年1月5日", "1 个子助手", "已归档", "Cursor 里看不到"}));
    // A conversation with no dates, marks of state or sizes has no tags, so nothing is shown as
    // unknown.
    EXPECT_TRUE(detailTags(conversation("b", std::nullopt), std::nullopt, kNow, kChinese).empty());
    EXPECT_EQ(CursorChatsViewTexts::showingFirst(4, 184, kEnglish), "Showing the first 4 messages with text, of 184");
    EXPECT_EQ(CursorChatsViewTexts::showingFirst(4, 184, kChinese), "显示前 4 条有文字的消息，共 184 条");
}

// Ties three lists together by position: the tiles, their symbols and their titles.
TEST(CursorChatsFilters, TilesAndCaptionsInBothLanguages) {
    const std::vector<std::pair<std::string, std::string>> tiles{
        {"全部", "All"}, {"30 天没用", "Unused 30 days"}, {"90 天没用", "Unused 90 days"}, {"已归档", "Archived"},
        {"列表里看不到", "Unlisted"}};
    const std::vector<std::string_view> symbols{"tray.full", "calendar", "calendar.badge.clock", "archivebox", "eye.slash"};
    ASSERT_EQ(chatFilterTiles().size(), 5U);
    for (std::size_t i = 0; i < 5; ++i) {
        const ChatFilterTile& tile = chatFilterTiles()[i];
        // A tile's position must equal the number of its filter, so reordering either the tiles or
        // the enum fails here.
        EXPECT_EQ(static_cast<std::size_t>(tile.filter), i);
        EXPECT_EQ(tile.symbol, symbols[i]);
        EXPECT_EQ(CursorChatsViewTexts::tileTitle(tile.filter).zh, tiles[i].first);
        EXPECT_EQ(CursorChatsViewTexts::tileTitle(tile.filter).en, tiles[i].second);
    }
    // An absent size leaves out the separator and the figure, whereas a size of 0 further down is
    // shown as "0 KB".
    EXPECT_EQ(CursorChatsViewTexts::caption(ChatFilter::All, {8, std::nullopt}, kEnglish), "All conversations: 8");
    EXPECT_EQ(CursorChatsViewTexts::caption(ChatFilter::All, {8, std::nullopt}, kChinese), "全部对话：8 个");
    EXPECT_EQ(CursorChatsViewTexts::caption(ChatFilter::Unlisted, {1, 95'000'000}, kEnglish),
              "No longer in Cursor's lists: 1 · 95 MB");
    EXPECT_EQ(CursorChatsViewTexts::caption(ChatFilter::OlderThan90, {2, 0}, kChinese), "90 天没用过的：2 个 · 0 KB");
    EXPECT_EQ(CursorChatsViewTexts::caption(ChatFilter::Archived, {12345, std::nullopt}, kChinese), "在 Cursor 里归档的：12345 个");
}

TEST(CursorChatsOverviewTexts, FiguresAndTheMeasuringControl) {
    EXPECT_EQ(CursorChatsViewTexts::conversationCount(0, kChinese), "0 个");
    EXPECT_EQ(CursorChatsViewTexts::conversationCount(1234, kEnglish), "1234");
    // Cut, not rounded: 0.999 stays at 99%, so measuring does not read as complete while it is
    // still running.
    EXPECT_EQ(CursorChatsViewTexts::measuringProgress(0.999, kEnglish), "Measuring 99%");
    EXPECT_EQ(CursorChatsViewTexts::measuringProgress(0.42, kChinese), "正在统计大小 42%");
    EXPECT_EQ(CursorChatsViewTexts::measured("5 min. ago", kEnglish), "Measured 5 min. ago");
    // The flag says whether sizes are known. Without them the bars count conversations, and the
    // title has to say so; with them they stand for bytes.
    EXPECT_EQ(CursorChatsViewTexts::timelineTitle(false, kEnglish), "By last use (conversations)");
    EXPECT_EQ(CursorChatsViewTexts::timelineTitle(true, kChinese), "按最后使用时间");
    EXPECT_EQ(CursorChatsViewTexts::daysAgo(90, kEnglish), "90 days ago");
    EXPECT_EQ(CursorChatsViewTexts::daysAgo(30, kChinese), "30 天前");
    EXPECT_EQ(CursorChatsViewTexts::chosen(1, kEnglish), "1 conversation chosen");
    EXPECT_EQ(CursorChatsViewTexts::chosen(2, kChinese), "已选 2 个对话");
    EXPECT_EQ(CursorChatsViewTexts::segmentHelp("Messages", 2'000'000, "Each."), "Messages 2 MB · Each.");
    // Goes through the keys the texts themselves list, so a new one that lacks either language
    // fails without any change here.
    for (const std::string& key : CursorChatsViewTexts::fixedKeys()) {
        EXPECT_FALSE(CursorChatsViewTexts::fixed(key).zh.empty()) << key;
        EXPECT_FALSE(CursorChatsViewTexts::fixed(key).en.empty()) << key;
    }
    EXPECT_EQ(CursorChatsViewTexts::fixed("nothing").en, "");
}

TEST(CursorChatsDeletionBar, DeleteWaitsForSizesAndEveryBlocker) {
    // The deletion bar gets its language as an argument, but the blocker's text inside a note
    // follows the ambient one, so both have to agree.
    LanguageScope language(AppLanguagePreference::English);
    EXPECT_FALSE(deletionAllowed(std::nullopt));
    // The first argument says whether sizes are measured. Until then the note explains the wait;
    // once they are, a missing plan needs no note.
    EXPECT_EQ(deletionBarNote(false, std::nullopt, kEnglish), "Deleting starts once sizes are measured.");
    EXPECT_EQ(deletionBarNote(false, std::nullopt, kChinese), "统计完大小后才能删除。");
    EXPECT_EQ(deletionBarNote(true, std::nullopt, kEnglish), std::nullopt);

    // A plan that may go ahead: one group, enough room and no flag set. Each case below changes
    // exactly one thing in it.
    DeletionPlan plan;
    plan.groups = {{"a", {"a"}}};
    plan.availableBytes = 2'000'000'000;
    EXPECT_TRUE(deletionAllowed(plan));
    EXPECT_EQ(deletionBarNote(true, plan, kEnglish), std::nullopt);

    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing.
        void (*change)(DeletionPlan&);
        std::optional<std::string> note;
    };
    // The last case is the odd one: empty groups forbid deleting but give no note, because they
    // are no blocker. deletionAllowed must therefore look at the groups as well as at blocker().
    const std::vector<Case> cases{
        {"running", [](DeletionPlan& p) { p.cursorIsRunning = true; }, "Cursor is running. Quit Cursor, then delete."},
        {"protected", [](DeletionPlan& p) { p.isProtected = true; },
         "Cursor's folder is on the protection list, so Sorvi leaves it alone."},
        {"low space", [](DeletionPlan& p) { p.availableBytes = 999'999'999; },
         "Deleting needs about 1 GB free to record its changes; there's 1 GB."},
        {"empty", [](DeletionPlan& p) { p.groups.clear(); }, std::nullopt},
    };
    for (const Case& c : cases) {
        // Works on a copy, so that no case inherits a change made by the one before it.
        DeletionPlan changed = plan;
        c.change(changed);
        EXPECT_FALSE(deletionAllowed(changed)) << c.name;
        EXPECT_EQ(deletionBarNote(true, changed, kEnglish), c.note) << c.name;
    }
}

}  // namespace
}  // namespace sorvi::editorchats
