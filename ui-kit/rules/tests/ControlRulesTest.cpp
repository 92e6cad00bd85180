/*
 * Checks the kit's control rules by calling them with fixed numbers and comparing the results,
 * with no window involved. The tests cover focus movement and scrolling, button looks, spring
 * motion, progress values, page, segment and tab layout, and the texts and states of batch
 * selection. Tables of cases are used where one rule has many branches, and failure messages name
 * the inputs. Apart from the sliding bar's state object, which is driven through a sequence of
 * calls, no state carries over from one check to the next.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "ui-kit/rules/BatchSelection.h"
#include "ui-kit/rules/ButtonLook.h"
#include "ui-kit/rules/FocusNavigation.h"
#include "ui-kit/rules/KitLayout.h"
#include "ui-kit/rules/SlidingSegmentBar.h"
#include "ui-kit/rules/SpringCurve.h"

namespace sorvi::kit {
namespace {

// NaN compares unequal to everything, itself included, so the tests pass it in and expect an
// ordinary value or an empty result back, never NaN.
constexpr double controlNan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();
using scan::AppResolvedLanguage;

// Seven cards three to a row (rows 0-2, 3-5, 6), and a list of three rows.
TEST(FocusNavigationTest, ArrowsMoveThroughAGridInReadingOrderAndStopAtItsEnds) {
    // An empty expected result means that the key is not consumed by the group. Left and Right
    // step by one and so cross row ends, while Up and Down step by the column count. Up from 2
    // would be -1 and has no target. Down from 4 would be 7, one past the end, but a shorter row
    // still lies below, so it lands on 6.
    struct Case {
        FocusKey key;
        int index;
        int count;
        int columns;
        std::optional<int> to;
    };
    const Case cases[] = {
        {FocusKey::Right, 2, 7, 3, 3},          // across the row end
        {FocusKey::Left, 3, 7, 3, 2},
        {FocusKey::Left, 0, 7, 3, std::nullopt},  // first item: passes on
        {FocusKey::Right, 6, 7, 3, std::nullopt},
        {FocusKey::Down, 1, 7, 3, 4},
        {FocusKey::Down, 4, 7, 3, 6},           // above the short last row: its last item
        {FocusKey::Down, 6, 7, 3, std::nullopt},
        {FocusKey::Up, 4, 7, 3, 1},
        {FocusKey::Up, 2, 7, 3, std::nullopt},
        {FocusKey::Home, 5, 7, 3, 0},
        {FocusKey::Home, 0, 7, 3, std::nullopt},
        {FocusKey::End, 1, 7, 3, 6},
        {FocusKey::Other, 1, 7, 3, std::nullopt},
        {FocusKey::Down, 0, 3, 1, 1},           // a list
        {FocusKey::Down, 1, 3, 0, 2},           // no columns counts as one
        {FocusKey::Down, 2, 3, 1, std::nullopt},
        {FocusKey::Up, 0, 3, 1, std::nullopt},
        {FocusKey::Down, 0, 0, 1, std::nullopt},  // empty group
        {FocusKey::Down, 5, 3, 1, std::nullopt},  // outside the group
        {FocusKey::Left, -1, 3, 1, std::nullopt},
    };
    for (const Case& c : cases) {
        // The key and all three numbers are printed, because the cases share this one line and a
        // failure would not tell them apart.
        EXPECT_EQ(focusStep(c.key, c.index, c.count, c.columns), c.to)
            << static_cast<int>(c.key) << " from " << c.index << " of " << c.count << " by " << c.columns;
    }
}

// A 400-high viewport over 2000 of content, items revealed with a 12 margin.
TEST(FocusNavigationTest, FocusedItemsScrollIntoViewWithTheLeastMovement) {
    // The arguments are the current offset, viewport, content length, item start, item length and
    // margin. The view shows 100 to 500, and the item with its margins takes 188 to 262, so
    // nothing moves.
    EXPECT_EQ(offsetRevealing(100, 400, 2000, 200, 50, 12), 100);   // already shown
    // The item ends at 650, plus 12 is 662, minus the 400 of the viewport gives 262.
    EXPECT_EQ(offsetRevealing(100, 400, 2000, 600, 50, 12), 262);   // below: bottom edge to the bottom
    // The start wins when the item lies above: 300 - 12 = 288.
    EXPECT_EQ(offsetRevealing(500, 400, 2000, 300, 50, 12), 288);   // above: top edge to the top
    // A 600-high item cannot fit in 400, so its start is shown: 900 - 12 = 888.
    EXPECT_EQ(offsetRevealing(0, 400, 2000, 900, 600, 12), 888);    // taller than the viewport: its top
    // The bottom rule alone would give 1980 + 20 + 12 - 400 = 1612; the largest offset is 2000 -
    // 400 = 1600.
    EXPECT_EQ(offsetRevealing(0, 400, 2000, 1980, 20, 12), 1600);   // never past the end
    // The top rule alone would give 5 - 12 = -7, which is held at 0.
    EXPECT_EQ(offsetRevealing(300, 400, 2000, 5, 20, 12), 0);       // never before the start
    EXPECT_EQ(offsetRevealing(0, 400, 300, 250, 20, 12), 0);        // content shorter than the viewport
    // An item position that is not a number leaves the offset where it was.
    EXPECT_EQ(offsetRevealing(70, 400, 2000, controlNan, 20, 12), 70);
}

// The rows show that reduced motion removes the pressed shrink but keeps the dimming: a pressed
// Pressable button goes from scale 0.975 to 1.0 while its opacity stays 0.82. The styles also
// differ in which opacity a disabled button lowers, so each needs its own row.
TEST(ButtonLookTest, OpacityAndScaleByStyleAndState) {
    struct Case {
        ButtonStyle style;
        ButtonState state;
        ButtonLook expected;
    };
    const Case cases[] = {
        {ButtonStyle::Pressable, {false, false, false}, {1.0, 0.46, 1.0, 1.0, true}},
        {ButtonStyle::Pressable, {true, true, false}, {0.975, 0.82, 1.0, 1.0, true}},
        {ButtonStyle::Pressable, {true, true, true}, {1.0, 0.82, 1.0, 1.0, false}},
        {ButtonStyle::Destructive, {false, false, false}, {1.0, 1.0, 0.55, 0.38, true}},
        {ButtonStyle::Destructive, {true, true, false}, {0.98, 1.0, 1.0, 0.88, true}},
        // A disabled quiet button dims only its label; the surface stays.
        {ButtonStyle::Quiet, {false, false, false}, {1.0, 1.0, 0.45, 1.0, true}},
        {ButtonStyle::Quiet, {true, true, true}, {1.0, 0.82, 1.0, 1.0, false}},
        // A disabled prominent button dims as a whole.
        {ButtonStyle::Prominent, {false, false, false}, {1.0, 0.45, 1.0, 1.0, true}},
        {ButtonStyle::Prominent, {true, true, false}, {0.98, 0.85, 1.0, 1.0, true}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(buttonLook(c.style, c.state), c.expected) << static_cast<int>(c.style) << c.state.enabled
                                                            << c.state.pressed << c.state.reduceMotion;
    }
    // The optional last argument replaces the pressed scale of 0.975 seen in the table above.
    EXPECT_EQ(buttonLook(ButtonStyle::Pressable, {true, true, false}, 0.985).scale, 0.985);
}

TEST(SpringCurveTest, StartsAtRestAndSettlesAtOne) {
    for (const SpringCurve spring : {pressSpring, selectionMarkSpring, switchSpring, segmentSpring}) {
        EXPECT_EQ(spring.value(0), 0.0);
        EXPECT_NEAR(spring.value(5.0), 1.0, 1e-9);
        const double settle = spring.settlingTime();
        EXPECT_GT(settle, 0.05);
        EXPECT_LT(settle, 1.0);
        EXPECT_NEAR(spring.value(settle), 1.0, 0.001);
    }
    // A critically damped spring never overshoots; an underdamped one does.
    double maxCritical = 0, maxUnder = 0;
    // Samples the first second in steps of one millisecond and keeps each curve's peak. The
    // critically damped peak is compared with 1.0 without tolerance, so even a rounding excess
    // would fail.
    for (int ms = 0; ms < 1000; ++ms) {
        maxCritical = std::max(maxCritical, pressSpring.value(ms / 1000.0));
        maxUnder = std::max(maxUnder, selectionMarkSpring.value(ms / 1000.0));
    }
    EXPECT_LE(maxCritical, 1.0);
    EXPECT_GT(maxUnder, 1.0);
    // A stiffer (shorter) response settles sooner.
    EXPECT_LT((SpringCurve{0.1, 1.0}).settlingTime(), (SpringCurve{0.4, 1.0}).settlingTime());
}

TEST(SlidingSegmentBarTest, SegmentGeometry) {
    const auto narrow = slidingSegmentGeometry(100, 4);
    ASSERT_TRUE(narrow);
    // The same share of the width as in the wide case, 0.32, would give 32 here, so the expected
    // 48 stands for a lower limit.
    EXPECT_EQ(narrow->segmentWidth, 48);
    EXPECT_EQ(narrow->cornerRadius, 2);
    const auto wide = slidingSegmentGeometry(300, 4);
    ASSERT_TRUE(wide);
    // For a width of 300 the numbers are 0.32 * 300 = 96 for the segment, (300 - 96) / 2 = 102 for
    // its centred rest position, and -0.35 and 1.05 times the width, -105 and 315, for the ends of
    // the slide.
    EXPECT_DOUBLE_EQ(wide->segmentWidth, 96);
    EXPECT_DOUBLE_EQ(wide->restLeft, 102);
    EXPECT_DOUBLE_EQ(wide->slideFromLeft, -105);
    EXPECT_DOUBLE_EQ(wide->slideToLeft, 315);
    EXPECT_EQ(wide->cycleMilliseconds, 1400);
    // Whole segment is off the track at both ends of a cycle for a bar wider than s / 0.35.
    EXPECT_LT(wide->slideFromLeft + wide->segmentWidth, 0);
    // A bar without a usable width has no geometry at all, so callers must test the result before
    // reading it.
    EXPECT_FALSE(slidingSegmentGeometry(0, 4));
    EXPECT_FALSE(slidingSegmentGeometry(controlNan, 4));
}

// The order of the calls matters, since each answer depends on the width and the setting seen
// before. A width of 0 starts nothing, the first real width starts the slide, and repeating it
// must not restart the animation. Turning animation off yields PlaceStill once and then None.
TEST(SlidingSegmentBarTest, SlideRestartsOnlyForNewWidthOrAnimatesChange) {
    SlidingSegmentState state;
    state.setAnimates(true);
    EXPECT_EQ(state.layout(0), SlidingSegmentState::Action::None);
    EXPECT_EQ(state.layout(200), SlidingSegmentState::Action::StartSlide);
    EXPECT_EQ(state.layout(200), SlidingSegmentState::Action::None);
    EXPECT_EQ(state.layout(250), SlidingSegmentState::Action::StartSlide);
    state.setAnimates(true);  // unchanged: nothing forced
    EXPECT_EQ(state.layout(250), SlidingSegmentState::Action::None);
    state.setAnimates(false);  // reduce motion turned on
    EXPECT_EQ(state.layout(250), SlidingSegmentState::Action::PlaceStill);
    EXPECT_EQ(state.layout(250), SlidingSegmentState::Action::None);
}

// The two functions clamp finite input alike, -0.5 to 0 and 1.7 to 1, but part ways on values that
// are not finite: progress becomes empty, while the gauge shows 0. Infinity is therefore not
// clamped to 1 by either.
TEST(ProgressValuesTest, DeterminateProgressAndGaugeClampAndRejectNonFinite) {
    EXPECT_EQ(determinateProgress(std::nullopt), std::nullopt);
    EXPECT_EQ(determinateProgress(controlNan), std::nullopt);
    EXPECT_EQ(determinateProgress(inf), std::nullopt);
    EXPECT_EQ(determinateProgress(-0.5), 0.0);
    EXPECT_EQ(determinateProgress(1.7), 1.0);
    EXPECT_EQ(determinateProgress(0.25), 0.25);
    EXPECT_EQ(gaugeFraction(-0.2), 0.0);
    EXPECT_EQ(gaugeFraction(1.7), 1.0);
    EXPECT_EQ(gaugeFraction(0.25), 0.25);
    EXPECT_EQ(gaugeFraction(controlNan), 0.0);
    EXPECT_EQ(gaugeFraction(inf), 0.0);
}

// The column is the available width less 68, held between 0 and 980: 500 gives 432, 1048 just
// reaches the upper limit, and 50 would be -18 and gives 0.
TEST(KitLayoutTest, PageColumnWidth) {
    EXPECT_EQ(pageColumnWidth(50), 0);
    EXPECT_EQ(pageColumnWidth(68), 0);
    EXPECT_EQ(pageColumnWidth(500), 432);
    EXPECT_EQ(pageColumnWidth(1048), 980);
    EXPECT_EQ(pageColumnWidth(2000), 980);
    EXPECT_EQ(pageColumnWidth(controlNan), 0);
}

TEST(KitLayoutTest, SegmentFramesShareTheWidthEqually) {
    EXPECT_TRUE(segmentFrames(200, 0).empty());
    const auto three = segmentFrames(200, 3);
    ASSERT_EQ(three.size(), 3u);
    // The 8 is an inset of 4 at both ends and the 6 is two gaps of 3, which leaves 186, or 62 for
    // each segment. The frames start at 4, 69 and 134, and the last one ends at 196, which is 4
    // short of the full width.
    const double w = (200 - 8 - 6) / 3.0;
    EXPECT_EQ(three[0], (SegmentFrame{4, w}));
    EXPECT_DOUBLE_EQ(three[1].x, 4 + w + 3);
    EXPECT_DOUBLE_EQ(three[2].x + three[2].width, 196);
    // Too narrow: segments collapse to zero width rather than negative.
    for (const SegmentFrame& f : segmentFrames(5, 4)) {
        // Here 5 - 8 - 9 = -12 would remain for four segments.
        EXPECT_EQ(f.width, 0);
    }
    // The expected values follow 40 plus 80 for each choice: 40, 200 and 280.
    EXPECT_EQ(settingsChoiceMaxWidth(0), 40);
    EXPECT_EQ(settingsChoiceMaxWidth(2), 200);
    EXPECT_EQ(settingsChoiceMaxWidth(3), 280);
}

// The room for a label is the segment width less 20, and the size is 12 scaled by room over label
// width, rounded down and kept between 9 and 12. For 118 in a 133.5 segment that is 113.5 / 118 *
// 12 = 11.5, so 11. For 50 in a 60 segment it is 9.6, so 9.
TEST(KitLayoutTest, SegmentLabelsShareOneTypeSize) {
    struct Case {
        double segmentWidth;
        double widestLabel;
        int size;
    };
    const Case cases[] = {
        {133.5, 113.5, 12},    // fits exactly inside the padding
        {133.5, 118, 11},      // "Delete permanently" in a settings row: a size smaller, for all
        {100, 120, 9},         // 80 of room for 120: 8 by scale, held at 9
        {60, 50, 9},           // 40 of room
        {15, 50, 9},           // no room at all
        {200, 0, 12},
        {200, controlNan, 12}, // not measured yet
        {controlNan, 50, 9},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(segmentLabelPixelSize(c.segmentWidth, c.widestLabel), c.size) << c.segmentWidth << " " << c.widestLabel;
    }
}

// Content widths close to the category strip's eight tabs (badge and title, or status line).
const std::vector<double> englishTabs{92, 115, 96, 66, 72, 74, 58, 66};
// With 16 of padding for each tab and seven gaps of 6, these labels need 480 + 128 + 42 = 650 in
// one row, and the English ones need 639 + 128 + 42 = 809.
const std::vector<double> chineseTabs{66, 90, 54, 54, 54, 54, 54, 54};

// One row of equal tabs is preferred, then one row sized by content, then several equal rows. At
// 884 the Chinese tabs would get 105.25 each, less than the 106 the widest needs, so they are
// sized by content. At 684 the English tabs miss their 809 and go to two rows of four, 166.5 each.
// At 450 three tabs fit in a row at 146 each, which makes three rows.
TEST(KitLayoutTest, TabStripPicksOneRowEqualThenByContentThenRows) {
    struct Case {
        const char* name;
        double width;
        const std::vector<double>* contents;
        std::size_t rows;
        bool equalWidths;
    };
    // 884 and 684 are the strip at the window's default (1180) and minimum (980) widths.
    const Case cases[] = {
        {"chinese, wide column", 952, &chineseTabs, 1, true},
        {"chinese, default window", 884, &chineseTabs, 1, false},
        {"chinese, smallest window", 684, &chineseTabs, 1, false},
        {"english, wide column", 1200, &englishTabs, 1, true},
        {"english, default window", 884, &englishTabs, 1, false},
        {"english, smallest window", 684, &englishTabs, 2, true},
        {"english, three to a row", 450, &englishTabs, 3, true},
        {"english, one to a row", 140, &englishTabs, 8, true},
        {"english, narrower than a tab", 100, &englishTabs, 8, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TabStripLayout layout = tabStripLayout(c.width, *c.contents, 52);
        ASSERT_EQ(layout.frames.size(), c.contents->size());
        EXPECT_EQ(layout.rows, c.rows);
        // Rows are 52 high with 6 between them, so two rows take 110.
        EXPECT_DOUBLE_EQ(layout.height, 52.0 * static_cast<double>(c.rows) + 6.0 * static_cast<double>(c.rows - 1));
        bool equal = true;
        double rightmost = 0;
        for (std::size_t i = 0; i < layout.frames.size(); ++i) {
            const TabFrame& f = layout.frames[i];
            equal = equal && std::abs(f.width - layout.frames[0].width) < 1e-9;
            rightmost = std::max(rightmost, f.x + f.width);
            EXPECT_GE(f.x, 0);
            // A tab must hold its content plus 16 whenever the strip is that wide. At a width of
            // 100 the first tab needs 108, so it is given the whole strip instead.
            if (c.width >= (*c.contents)[i] + 16) {
                EXPECT_GE(f.width + 1e-9, (*c.contents)[i] + 16) << "tab " << i;
            } else {
                EXPECT_DOUBLE_EQ(f.width, c.width) << "tab " << i;
            }
            // The first tab of a row has a different y from the one before it, so the gap of 6 is
            // checked between neighbours in the same row alone.
            if (i > 0 && f.y == layout.frames[i - 1].y) {
                const TabFrame& before = layout.frames[i - 1];
                EXPECT_DOUBLE_EQ(f.x, before.x + before.width + 6) << "tab " << i;
            }
        }
        EXPECT_EQ(equal, c.equalWidths);
        EXPECT_LE(rightmost, c.width + 1e-9);
        // A full row reaches the strip's right edge.
        if (c.rows == 1) {
            // This holds for content-sized rows too: at 884 the English tabs need 809, and the 75
            // left over must be shared out.
            EXPECT_NEAR(rightmost, c.width, 1e-9);
        }
    }
    // Two rows fill the first row before the second, in order.
    const TabStripLayout two = tabStripLayout(684, englishTabs, 52);
    ASSERT_EQ(two.frames.size(), 8u);
    // Each step is 166.5 + 6 = 172.5, so the fourth tab starts at 517.5 and ends at exactly 684.
    EXPECT_EQ(two.frames[3], (TabFrame{3 * (166.5 + 6), 0, 166.5}));
    // The second row starts at x 0 and at y 52 + 6 = 58.
    EXPECT_EQ(two.frames[4], (TabFrame{0, 58, 166.5}));
}

TEST(KitLayoutTest, TabStripKeepsEveryTabWholeAtEveryWidth) {
    // The sweep starts at 131 because the widest label, 115, needs that much with its padding.
    // Half steps are exact in binary, so the loop adds up no rounding error.
    for (double width = 131; width <= 1300; width += 0.5) {
        const TabStripLayout layout = tabStripLayout(width, englishTabs, 52);
        for (std::size_t i = 0; i < englishTabs.size(); ++i) {
            // The assertion stops the test at the first bad width, where an expectation could
            // report thousands of them.
            ASSERT_GE(layout.frames[i].width + 1e-9, englishTabs[i] + 16) << width << " tab " << i;
            ASSERT_LE(layout.frames[i].x + layout.frames[i].width, width + 1e-9) << width << " tab " << i;
        }
    }
    EXPECT_TRUE(tabStripLayout(500, {}, 52).frames.empty());
    // No tabs means no height at all, unlike the unknown widths below, which keep the height of
    // one row.
    EXPECT_EQ(tabStripLayout(500, {}, 52).height, 0);
    // Not laid out yet: one row of empty tabs.
    for (const double width : {0.0, -5.0, controlNan, inf}) {
        const TabStripLayout unlaid = tabStripLayout(width, englishTabs, 52);
        EXPECT_EQ(unlaid.rows, 1u);
        EXPECT_EQ(unlaid.height, 52);
        // Eight default frames are expected, one for each tab, so code that indexes frames by tab
        // still finds an entry.
        EXPECT_EQ(unlaid.frames, std::vector<TabFrame>(8));
    }
    // Unmeasured contents count as empty.
    const TabStripLayout odd = tabStripLayout(100, {controlNan, -20, inf}, 52);
    EXPECT_EQ(odd.rows, 1u);
    // Each of the three tabs counts as 0 wide plus padding, and they share the strip equally: (100
    // - 12) / 3 is about 29.3, with the last one ending at 100.
    EXPECT_NEAR(odd.frames[2].x + odd.frames[2].width, 100, 1e-9);
}

TEST(KitLayoutTest, SelectionMarkAndSwitchGeometry) {
    // The hit area is the mark plus 4 but at least 18, so sizes 10 and 14 give the same 18 while
    // 20 gives 24.
    EXPECT_EQ(selectionMarkGeometry(10).hitSide, 18);
    EXPECT_EQ(selectionMarkGeometry(14).hitSide, 18);
    EXPECT_EQ(selectionMarkGeometry(20).hitSide, 24);
    // The check is 0.6 and the corner radius 0.27 of the mark's size, here 14.
    EXPECT_DOUBLE_EQ(selectionMarkGeometry(14).checkSize, 8.4);
    EXPECT_DOUBLE_EQ(selectionMarkGeometry(14).cornerRadius, 3.78);

    // The first argument is the selected state and the second the enabled state. A disabled mark
    // keeps its check, so the choice stays readable, but loses the accent colour and drops to
    // 0.45.
    const SelectionMarkLook onDisabled = selectionMarkLook(true, false);
    EXPECT_TRUE(onDisabled.filled);
    EXPECT_FALSE(onDisabled.fillIsAccent);
    EXPECT_EQ(onDisabled.fillOpacity, 0.45);
    EXPECT_TRUE(onDisabled.showsCheck);
    EXPECT_FALSE(onDisabled.outlined);
    const SelectionMarkLook offDisabled = selectionMarkLook(false, false);
    EXPECT_FALSE(offDisabled.filled);
    EXPECT_FALSE(offDisabled.showsCheck);
    EXPECT_EQ(offDisabled.outlineOpacity, 0.45);
    EXPECT_TRUE(selectionMarkLook(true, true).fillIsAccent);
    EXPECT_EQ(selectionMarkLook(false, true).outlineOpacity, 1.0);

    EXPECT_EQ(switchKnob(false).x, 2);
    // The knob travels 14, from 2 to 16, and with a diameter of 16 its right edge then lies at 32.
    EXPECT_EQ(switchKnob(true).x, 16);
    EXPECT_EQ(switchKnob(true).diameter, 16);
}

TEST(BatchSelectionTest, ContentForSelections) {
    // Nothing to choose and nothing chosen: no "0 of 0" count, nothing to select or clear.
    for (const auto language : {AppResolvedLanguage::English, AppResolvedLanguage::Chinese}) {
        // Details are asked for here, yet stay hidden because nothing is chosen; the case of 3 out
        // of 10 below shows them.
        const auto none = batchSelectionContent(0, 0, true, language);
        EXPECT_EQ(none.countText, "");
        EXPECT_EQ(none.symbol, "circle");
        EXPECT_FALSE(none.countIsAccent);
        EXPECT_FALSE(none.selectEnabled);
        EXPECT_FALSE(none.showsDetail);
        EXPECT_FALSE(none.commitEnabled);
    }
    // Choosing and committing are enabled separately: with 4 items and none chosen, selecting is
    // possible but there is nothing to commit.
    const auto noneChosen = batchSelectionContent(0, 4, false, AppResolvedLanguage::English);
    EXPECT_EQ(noneChosen.countText, "0 of 4 selected");
    EXPECT_EQ(noneChosen.selectButton, KitText::SelectAll);
    EXPECT_TRUE(noneChosen.selectEnabled);
    EXPECT_FALSE(noneChosen.commitEnabled);

    const auto some = batchSelectionContent(3, 10, true, AppResolvedLanguage::English);
    EXPECT_EQ(some.countText, "3 of 10 selected");
    EXPECT_EQ(some.symbol, "checkmark.circle.fill");
    EXPECT_TRUE(some.countIsAccent);
    EXPECT_EQ(some.selectButton, KitText::SelectAll);
    EXPECT_TRUE(some.showsDetail);
    EXPECT_TRUE(some.commitEnabled);
    EXPECT_FALSE(batchSelectionContent(3, 10, false, AppResolvedLanguage::English).showsDetail);
    // The button turns into ClearAll when the chosen count reaches the total; 3 of 10 still offers
    // SelectAll.
    EXPECT_EQ(batchSelectionContent(10, 10, false, AppResolvedLanguage::English).selectButton, KitText::ClearAll);
    EXPECT_TRUE(batchSelectionContent(10, 10, false, AppResolvedLanguage::English).selectEnabled);

    EXPECT_EQ(batchCountText(3, 10, AppResolvedLanguage::Chinese), "已选 3 / 10 个");
    // Large counts are written without digit grouping.
    EXPECT_EQ(batchCountText(12345, 67890, AppResolvedLanguage::English), "12345 of 67890 selected");
    // The two calls lie half a unit on either side of 400, so they fix the switch from wide to
    // narrow without testing equality itself.
    EXPECT_EQ(batchArrangement(400, 399.5), BatchArrangement::Wide);
    EXPECT_EQ(batchArrangement(400, 400.5), BatchArrangement::Narrow);
}

}  // namespace
}  // namespace sorvi::kit
