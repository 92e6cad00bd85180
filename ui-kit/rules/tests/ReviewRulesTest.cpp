/*
 * These tests pin down the text, selection and layout rules behind the review and receipt screens
 * by calling them with fixed input and comparing whole results. Many cases sit in tables, where a
 * row holds the input beside the expected answer and the loop streams something to identify a
 * failing row. Small builders make scan items and cleanup receipts, so a test spells out only the
 * values it is about. Wording is checked in English and, for many texts, in Chinese too, because
 * the two differ in punctuation, counting and word order as well as in vocabulary. The tests share
 * no mutable state and can run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "core/cleanup/CleanupReceipt.h"
#include "core/scan-model/CapacitySummary.h"
#include "core/scan-model/SizeText.h"
#include "ui-kit/rules/CapacityTexts.h"
#include "ui-kit/rules/FeatureNotices.h"
#include "ui-kit/rules/FlowLayout.h"
#include "ui-kit/rules/ImageLimits.h"
#include "ui-kit/rules/ProtectionListEditing.h"
#include "ui-kit/rules/ReceiptBanner.h"
#include "ui-kit/rules/ReceiptLines.h"
#include "ui-kit/rules/ReviewKeyMap.h"
#include "ui-kit/rules/ReviewRowRules.h"
#include "ui-kit/rules/TooltipPlacement.h"

namespace sorvi::kit {
namespace {

using scan::AppResolvedLanguage;
using scan::ByteMeasurement;
using scan::AggregateReclaimable;
using scan::DeletionDisposition;
using scan::DeletionRationale;
using scan::DeletionRisk;
using scan::ScanItemKind;
using Kind = ReviewKeyAction::Kind;
constexpr auto En = AppResolvedLanguage::English;
constexpr auto Zh = AppResolvedLanguage::Chinese;

// Expected texts get their byte counts from the same formatter that other parts of the program can
// use, so these tests fix the words around a size and not how a number such as 5,000,000 is
// written.
std::string size(std::int64_t n) { return scan::SizeText::bytes(n); }

// Builds a scan item whose id comes from its path, so two items made with one path also get equal
// ids. The default sizes differ on purpose in value, 10 logical against 4096 allocated, which
// keeps the two measurements distinguishable.
scan::ScanItem item(std::string path, DeletionDisposition disposition, DeletionRisk risk = DeletionRisk::Safe,
                    ScanItemKind kind = ScanItemKind::File, ByteMeasurement logical = ByteMeasurement::exact(10),
                    ByteMeasurement allocated = ByteMeasurement::exact(4096)) {
    return scan::ScanItem({.id = scan::ScanItemID(path),
                           .path = path,
                           .logicalBytes = logical,
                           .allocatedBytes = allocated,
                           .deletionDisposition = disposition,
                           .risk = risk,
                           .kind = kind});
}

// Fixes the deletion method to Move to Trash and leaves the rationale open, since the rationale is
// what the row rules below tell apart.
const auto allowedAs = [](DeletionRationale r) {
    return DeletionDisposition::allowed(scan::DeletionMethod::MoveToTrash, r);
};

// Each row gives one key, a modifier mask and the highlighted id, with the full action expected.
// Comparing the whole action also checks the id it carries, so a right kind aimed at the wrong row
// fails.
TEST(ReviewKeyMapTest, MapsKeysByPositionAndExactModifiers) {
    const std::vector<std::string_view> ids{"a", "b", "c"};
    const unsigned none = 0;
    // The modifiers travel as an unsigned bit mask, so a scoped modifier has to be cast when used
    // alone. Combined masks in the table are written with the | operator instead.
    const unsigned command = static_cast<unsigned>(KeyModifier::Command);
    struct Case {
        ReviewKey key;
        unsigned modifiers;
        std::optional<std::string> highlighted;
        ReviewKeyAction expected;
    };
    // With nothing highlighted, Down enters at the first row and Up at the last. Modifiers must
    // match exactly: Y needs Command and nothing else, so even Caps Lock added to Command makes it
    // ignored, and the plain keys stop working once Shift, Control, Option or Command is held. An
    // empty expected action {} means the key is ignored.
    const Case cases[] = {
        {ReviewKey::Down, none, std::nullopt, {Kind::Highlight, "a"}},
        {ReviewKey::Up, none, std::nullopt, {Kind::Highlight, "c"}},
        {ReviewKey::Down, none, "a", {Kind::Highlight, "b"}},
        {ReviewKey::Down, none, "c", {Kind::Highlight, "c"}},  // last row stays
        {ReviewKey::Up, none, "a", {Kind::Highlight, "a"}},    // first row stays
        {ReviewKey::Up, none, "c", {Kind::Highlight, "b"}},
        {ReviewKey::Down, none, "gone", {Kind::Highlight, "a"}},  // unknown counts as none
        {ReviewKey::Space, none, "b", {Kind::Toggle, "b"}},
        {ReviewKey::Space, none, std::nullopt, {}},
        {ReviewKey::Escape, none, std::nullopt, {Kind::ClearHighlight, {}}},
        {ReviewKey::Escape, none, "b", {Kind::ClearHighlight, {}}},
        {ReviewKey::Y, command, "b", {Kind::Preview, "b"}},
        {ReviewKey::Y, command, std::nullopt, {}},
        {ReviewKey::Y, none, "b", {}},
        {ReviewKey::Y, KeyModifier::Command | KeyModifier::Shift, "b", {}},
        {ReviewKey::Y, KeyModifier::Command | KeyModifier::CapsLock, "b", {}},
        {ReviewKey::Down, static_cast<unsigned>(KeyModifier::Shift), "a", {}},
        {ReviewKey::Space, static_cast<unsigned>(KeyModifier::Control), "a", {}},
        {ReviewKey::Escape, static_cast<unsigned>(KeyModifier::Option), "a", {}},
        {ReviewKey::Up, command, "b", {}},
        {ReviewKey::Other, none, "b", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(reviewKeyAction(c.key, c.modifiers, ids, c.highlighted), c.expected)
            << static_cast<int>(c.key) << " mods " << c.modifiers << " at " << c.highlighted.value_or("<none>");
    }
}

// An empty list takes precedence over the key: Escape, which clears the highlight when there are
// rows, is ignored here too, even though a stale highlight "a" is passed in.
TEST(ReviewKeyMapTest, EmptyListIgnoresEveryKeyAndDuplicatesUseFirstPosition) {
    for (const ReviewKey key : {ReviewKey::Down, ReviewKey::Up, ReviewKey::Space, ReviewKey::Escape, ReviewKey::Y}) {
        EXPECT_EQ(reviewKeyAction(key, 0, {}, std::string("a")).kind, Kind::Ignore);
    }
    // "dup" sits at positions 1 and 3. Down counts from the first of them and lands on "y" at
    // position 2; counting from the second would give "z".
    const std::vector<std::string_view> twice{"x", "dup", "y", "dup", "z"};
    EXPECT_EQ(reviewKeyAction(ReviewKey::Down, 0, twice, std::string("dup")), (ReviewKeyAction{Kind::Highlight, "y"}));
}

// Whether a key is used up depends on the action and, for Preview alone, on a handler being there.
// Clearing the highlight is reported as not consumed although it is an action, which sets it apart
// from Highlight and Toggle.
TEST(ReviewKeyMapTest, ConsumptionAndHighlightAfterChange) {
    EXPECT_TRUE(reviewKeyConsumed({Kind::Highlight, "a"}, PreviewHandler::Absent));
    EXPECT_TRUE(reviewKeyConsumed({Kind::Toggle, "a"}, PreviewHandler::Absent));
    EXPECT_TRUE(reviewKeyConsumed({Kind::Preview, "a"}, PreviewHandler::Present));
    EXPECT_FALSE(reviewKeyConsumed({Kind::Preview, "a"}, PreviewHandler::Absent));
    EXPECT_FALSE(reviewKeyConsumed({Kind::ClearHighlight, {}}, PreviewHandler::Present));
    EXPECT_FALSE(reviewKeyConsumed({}, PreviewHandler::Present));

    // The highlight follows the id and not the position: "b" keeps it wherever it now stands,
    // while "a" has left the list and the highlight is dropped instead of passing to a neighbour.
    const std::vector<std::string_view> moved{"c", "b"};
    EXPECT_EQ(highlightAfterRowsChanged(moved, std::string("b")), std::optional<std::string>("b"));
    EXPECT_EQ(highlightAfterRowsChanged(moved, std::string("a")), std::nullopt);
}

// The expected points follow from a gap of 4 between anchor and tip and a margin of 8 to the
// host's edges. The tip goes below if it fits there, else above if it fits, and otherwise it is
// held at the margin.
TEST(TooltipPlacementTest, BelowAboveAndClampedToEdges) {
    const TipSize host{800, 600};
    struct Case {
        TipRect anchor;
        TipSize tip;
        TipPoint expected;
    };
    // First row: the anchor's centre is 100 + 20 = 120, less half the tip gives x 70, and 100 + 20
    // + 4 gives y 124. For the boundary, an anchor at 538 puts the tip's bottom at 562 + 30 = 592,
    // exactly 600 - 8; at 539 it would be 593, so the tip moves up to 539 - 4 - 30 = 505. A tip
    // 900 wide cannot meet both margins, and the left one wins.
    const Case cases[] = {
        {{100, 100, 40, 20}, {100, 30}, {70, 124}},       // centred below
        {{100, 560, 40, 20}, {100, 30}, {70, 526}},       // near the bottom: above
        {{100, 538, 40, 20}, {100, 30}, {70, 562}},       // bottom lands exactly 8 above: stays below
        {{100, 539, 40, 20}, {100, 30}, {70, 505}},       // one point more: above
        {{100, 10, 40, 580}, {100, 700}, {70, 8}},        // fits neither side
        {{0, 100, 10, 10}, {100, 30}, {8, 114}},          // far left
        {{790, 100, 10, 10}, {100, 30}, {692, 114}},      // far right
        {{100, 100, 40, 20}, {900, 30}, {8, 124}},        // wider than the host
        {{100, 100, 40, 20}, {0, 0}, {119.5, 124}},       // sizes below 1 count as 1
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tooltipOrigin(c.anchor, c.tip, host), c.expected) << c.anchor.x << "," << c.anchor.y;
    }
    // A width of 0 is replaced by the 300 passed in and a height of 0 by 1, while a real width of
    // 120 is kept. The origin calculation above differs: there a zero width counts as 1, hence x
    // 119.5.
    EXPECT_EQ(tooltipEffectiveSize({0, 0}, 300).width, 300);
    EXPECT_EQ(tooltipEffectiveSize({0, 0}, 300).height, 1);
    EXPECT_EQ(tooltipEffectiveSize({120, 40}, 300).width, 120);
}

// Children are set 6 apart in both directions. Two of them take 90 + 6 + 90 = 186 of the 200
// offered, and a third would need 282, so it wraps. The next line starts below the tallest child
// of the first, at 30 + 6 = 36.
TEST(FlowLayoutTest, WrapsAtTheOfferedWidth) {
    const std::vector<FlowSize> three{{90, 20}, {90, 30}, {90, 25}};
    const auto offered = flowLayout(200.0, three);
    EXPECT_EQ(offered.origins, (std::vector<FlowPoint>{{0, 0}, {96, 0}, {0, 36}}));
    // The reported width is the 200 that was offered, not the 186 in use. The height adds the
    // tallest child of each line and the gap between the lines.
    EXPECT_EQ(offered.size, (FlowSize{200, 30 + 6 + 25}));

    // Exactly fitting stays on the line.
    const auto exact = flowLayout(186.0, three);
    // 186 is 90 + 6 + 90 with nothing to spare, so the fit test has to accept equality; a strict
    // comparison would send the second child to the next line.
    EXPECT_EQ(exact.origins[1], (FlowPoint{96, 0}));

    // A child wider than the width keeps the start of the first line.
    const std::vector<FlowSize> wide{{300, 10}};
    EXPECT_EQ(flowLayout(200.0, wide).origins[0], (FlowPoint{0, 0}));
}

// A missing, infinite, zero or negative width falls back to a single column, and so does 10000,
// which could otherwise hold the three children side by side.
TEST(FlowLayoutTest, NoUsableWidthGivesOneColumn) {
    const std::vector<FlowSize> children{{90, 20}, {120, 30}, {60, 25}};
    for (const std::optional<double> width :
         {std::optional<double>(), std::optional<double>(std::numeric_limits<double>::infinity()),
          std::optional<double>(10000), std::optional<double>(0), std::optional<double>(-5)}) {
        const auto column = flowLayout(width, children);
        // The rows start at 0, at 20 + 6 = 26 and at 26 + 30 + 6 = 62. The last child ends at 62 +
        // 25 = 87, and with no usable width offered the column is as wide as its widest child,
        // 120.
        EXPECT_EQ(column.origins, (std::vector<FlowPoint>{{0, 0}, {0, 26}, {0, 62}}));
        EXPECT_EQ(column.size, (FlowSize{120, 87}));
    }
    // Without children there is no height and no stray gap. A usable offered width is still
    // reported back, while a missing one gives 0.
    EXPECT_EQ(flowLayout(std::nullopt, {}).size, (FlowSize{0, 0}));
    EXPECT_EQ(flowLayout(300.0, {}).size, (FlowSize{300, 0}));
}

TEST(CapacityTextsTest, SummarySelectionAndRowInBothLanguages) {
    // A measured zero is a known value and reads "0 KB". It must stay distinct from the
    // default-constructed summary further down, which has no measurement and reads as unavailable.
    const scan::CapacitySummary zero{ByteMeasurement::exact(0), ByteMeasurement::exact(0), AggregateReclaimable::exact(0)};
    EXPECT_EQ(CapacityTexts::summaryDetail(zero, En),
              "File size 0 KB · Disk usage 0 KB · Estimated reclaimable 0 KB");
    EXPECT_EQ(CapacityTexts::summaryDetail(zero, Zh), "文件大小 0 KB · 磁盘占用 0 KB · 预计可释放 0 KB");

    // With no estimate the reclaimable part changes its phrase and not just its number: Chinese
    // uses 预计可释放量不可用 in place of 预计可释放 followed by a value.
    const scan::CapacitySummary none{};
    EXPECT_EQ(CapacityTexts::summaryDetail(none, En),
              "File size Unavailable · Disk usage Unavailable · Estimated reclaimable unavailable");
    EXPECT_EQ(CapacityTexts::summaryDetail(none, Zh), "文件大小 不可用 · 磁盘占用 不可用 · 预计可释放量不可用");
    // In a sentence nothing after its first word takes a capital.
    EXPECT_EQ(CapacityTexts::selectionDetail(none, En), "Disk usage unavailable, estimated reclaimable unavailable");
    EXPECT_EQ(CapacityTexts::selectionDetail(none, Zh), "磁盘占用 不可用，预计可释放量不可用");

    // One value of each certainty, since the wording follows it: an exact size stands bare, an
    // estimated one gets "about", and an upper bound gets "at most".
    const scan::CapacitySummary estimated{ByteMeasurement::exact(1), ByteMeasurement::estimated(5'000'000),
                                          AggregateReclaimable::upperBound(3'000'000)};
    EXPECT_EQ(CapacityTexts::selectionDetail(estimated, En),
              "Disk usage about " + size(5'000'000) + ", at most " + size(3'000'000) + " reclaimable");
    EXPECT_EQ(CapacityTexts::selectionDetail(estimated, Zh),
              "磁盘占用 约 " + size(5'000'000) + "，预计最多可释放 " + size(3'000'000));
    // The row text names the file size and the disk usage only. The reclaimable bound of 3,000,000
    // held by the same summary does not appear in it.
    EXPECT_EQ(CapacityTexts::rowDetail(estimated, En), "File " + size(1) + " · Disk about " + size(5'000'000));
    EXPECT_EQ(CapacityTexts::rowDetail(estimated, Zh), "文件 " + size(1) + " · 占用 约 " + size(5'000'000));
}

// The size is chosen in a fixed order: disk usage if known, else the file size, else the word for
// unavailable. An exact 0 on disk counts as known, so the first case shows "0 KB" and not the
// 9,000,000 bytes of file size.
TEST(CapacityTextsTest, RowSizePrefersKnownDiskUsage) {
    const auto allowed = allowedAs(DeletionRationale::UserSelected);
    EXPECT_EQ(CapacityTexts::rowSize(item("/a", allowed, DeletionRisk::Safe, ScanItemKind::File,
                                          ByteMeasurement::exact(9'000'000), ByteMeasurement::exact(0)),
                                     En),
              "0 KB");
    EXPECT_EQ(CapacityTexts::rowSize(item("/a", allowed, DeletionRisk::Safe, ScanItemKind::File,
                                          ByteMeasurement::exact(9'000'000), ByteMeasurement::unavailable()),
                                     En),
              size(9'000'000));
    EXPECT_EQ(CapacityTexts::rowSize(item("/a", allowed, DeletionRisk::Safe, ScanItemKind::File,
                                          ByteMeasurement::unavailable(), ByteMeasurement::unavailable()),
                                     Zh),
              "不可用");
}

// The disposition is asked first. A blocked item is called protected even at Safe risk, and a
// specific rationale such as duplicate content speaks for itself even at Dangerous. Only Other and
// a disposition not yet evaluated fall through to the risk.
TEST(ReviewRowRulesTest, ReasonByDispositionThenRisk) {
    struct Case {
        DeletionDisposition disposition;
        DeletionRisk risk;
        std::optional<std::string> en;
    };
    // No text is a valid answer: regenerable and user-selected items stay without a reason even
    // when the risk is Dangerous or Protected, and Review risk alone does not produce one either.
    const Case cases[] = {
        {DeletionDisposition::blocked(scan::NonDeletableRationale::PermissionDenied), DeletionRisk::Safe,
         "Protected — cannot clean"},
        {allowedAs(DeletionRationale::RegenerableData), DeletionRisk::Dangerous, std::nullopt},
        {allowedAs(DeletionRationale::UserSelected), DeletionRisk::Protected, std::nullopt},
        {allowedAs(DeletionRationale::DuplicateContent), DeletionRisk::Dangerous, "Duplicate content"},
        {allowedAs(DeletionRationale::InstallerArtifact), DeletionRisk::Safe, "Installer artifact"},
        {allowedAs(DeletionRationale::ApplicationLeftover), DeletionRisk::Safe, "Application leftover"},
        {allowedAs(DeletionRationale::CloudUserSelected), DeletionRisk::Safe, "In the folder you chose"},
        {allowedAs(DeletionRationale::Other), DeletionRisk::Review, std::nullopt},
        {allowedAs(DeletionRationale::Other), DeletionRisk::Dangerous, "High risk — not selected by default"},
        {DeletionDisposition::notEvaluated(), DeletionRisk::Review, std::nullopt},
        {DeletionDisposition::notEvaluated(), DeletionRisk::Protected, "Protected"},
    };
    for (const Case& c : cases) {
        // The reason holds both languages and may be missing. Its English text is wrapped in an
        // optional again, so that "no reason" and a wrong reason both show up in one comparison.
        const auto reason = ReviewRowRules::reason(item("/x", c.disposition, c.risk));
        EXPECT_EQ(reason ? std::optional(reason->en) : std::nullopt, c.en) << c.en.value_or("<none>");
    }
    EXPECT_EQ(ReviewRowRules::reason(item("/x", DeletionDisposition::blocked(scan::NonDeletableRationale::Other)))->zh,
              "受保护，不可清理");
}

TEST(ReviewRowRulesTest, AvailabilityLabelsAndPaths) {
    using A = ReviewActionAvailability;
    const auto allowed = allowedAs(DeletionRationale::UserSelected);
    // A symbolic link gets the same flags as a blocked file although its disposition is allowed,
    // so the kind of item can override the disposition. A directory not yet evaluated gets a third
    // flag that differs from both.
    EXPECT_EQ(A::forItem(ScanItemKind::SymbolicLink, allowed), (A{true, false, true}));
    EXPECT_EQ(A::forItem(ScanItemKind::File, DeletionDisposition::blocked(scan::NonDeletableRationale::Other)),
              (A{true, false, true}));
    EXPECT_EQ(A::forItem(ScanItemKind::Directory, DeletionDisposition::notEvaluated()), (A{true, true, false}));

    // The arguments come as path, reason, size, but the label puts the size before the reason. An
    // empty size counts as missing, so no doubled separator is left behind.
    EXPECT_EQ(ReviewRowRules::itemLabel("/a", std::string("Why"), std::string("")), "/a. Why");
    EXPECT_EQ(ReviewRowRules::itemLabel("/a", std::nullopt, std::nullopt), "/a");
    EXPECT_EQ(ReviewRowRules::itemLabel("/a", std::string("Why"), std::string("2 MB")), "/a. 2 MB. Why");

    // A reason why the row can't be selected outranks its selected state. Here presence decides
    // and not content: an empty reason still gives the "can't be selected" text, unlike the empty
    // size in the label above. With neither reason nor state the value is empty.
    EXPECT_EQ(ReviewRowRules::accessibilityValue(std::string("locked"), true, En), "Can't be selected: locked");
    EXPECT_EQ(ReviewRowRules::accessibilityValue(std::string(""), std::nullopt, Zh), "不可选择：");
    EXPECT_EQ(ReviewRowRules::accessibilityValue(std::nullopt, true, Zh), "已选择清理");
    EXPECT_EQ(ReviewRowRules::accessibilityValue(std::nullopt, false, En), "Not selected for cleanup");
    EXPECT_EQ(ReviewRowRules::accessibilityValue(std::nullopt, std::nullopt, En), "");

    // The home directory is matched by whole path components: /home/ab begins with the same
    // letters as /home/a but is not inside it, so it stays unshortened. A trailing slash on the
    // home makes no difference, and the home itself becomes a bare "~".
    EXPECT_EQ(ReviewRowRules::abbreviatedPath("/home/a/Downloads/x.zip", "/home/a"), "~/Downloads/x.zip");
    EXPECT_EQ(ReviewRowRules::abbreviatedPath("/home/ab/x", "/home/a"), "/home/ab/x");
    EXPECT_EQ(ReviewRowRules::abbreviatedPath("/home/a", "/home/a/"), "~");
    // Trailing slashes are ignored when the last component is taken, except that the root, which
    // has no component, is shown as "/".
    EXPECT_EQ(ReviewRowRules::displayName("/a/b/"), "b");
    EXPECT_EQ(ReviewRowRules::displayName("/"), "/");
}

TEST(ReviewRowRulesTest, SelectionCountsOnlyCurrentSelectableRows) {
    const auto allowed = allowedAs(DeletionRationale::UserSelected);
    // The path /a is listed twice and /b is blocked, so of four rows just /a and /c count as
    // selectable, each path once.
    const std::vector<scan::ScanItem> items{
        item("/a", allowed), item("/b", DeletionDisposition::blocked(scan::NonDeletableRationale::Other)),
        item("/c", allowed), item("/a", allowed)};
    // A stale path (/gone) and a blocked row's path (/b) are neither counted nor committed.
    const auto partial = ReviewSelection::of(items, {"/a", "/b", "/gone"});
    EXPECT_EQ(partial.selectableRows, 2u);
    EXPECT_EQ(partial.committedPaths, (std::vector<std::string>{"/a"}));
    EXPECT_FALSE(partial.allSelected());
    // A leftover path does not stop the selection from being complete, because completeness is
    // measured against the selectable rows and not against the size of the given set.
    EXPECT_TRUE(ReviewSelection::of(items, {"/a", "/c", "/gone"}).allSelected());
    // An empty list is not "all selected", although zero chosen out of zero would match if the
    // counts alone were compared.
    EXPECT_FALSE(ReviewSelection::of({}, {}).allSelected());
}

// Fills in the totals and the destination and nothing else. The item receipts and the estimate
// stay at their defaults until a test sets them, so totals and items can be varied independently.
cleanup::CleanupExecutionReceipt receipt(std::int64_t requested, std::int64_t succeeded, std::int64_t skipped,
                                         std::int64_t failed, scan::CleanupDestination destination) {
    cleanup::CleanupExecutionReceipt r;
    r.requestedCount = requested;
    r.succeededCount = succeeded;
    r.skippedCount = skipped;
    r.failedCount = failed;
    r.destination = destination;
    return r;
}

TEST(ReceiptBannerTest, CountsEstimateAndTrashInBothLanguages) {
    // Three of the twelve requested items are neither succeeded, skipped nor failed. That gap
    // alone raises no warning and adds no text; the banner shows the counts as they are.
    auto r = receipt(12, 9, 0, 0, scan::CleanupDestination::Trash);
    r.estimatedBytesBefore = AggregateReclaimable::upperBound(2'000'000);
    const auto en = ReceiptBannerContent::of(r, En);
    EXPECT_FALSE(en.warning);
    EXPECT_EQ(en.symbol, "checkmark.circle.fill");
    EXPECT_EQ(en.countsText, "Requested 12 · Succeeded 9");
    // The estimate is an upper bound, yet the receipt prints it without the "at most" that the
    // selection text uses for the same kind of value.
    EXPECT_EQ(en.estimateText, "Estimated before " + size(2'000'000));
    EXPECT_EQ(en.trashNote, "Moved to Trash. You can restore from Trash.");
    EXPECT_EQ(en.openTrashTitle, "Open Trash");
    // These test presence, so a text that is present but empty would fail here as well.
    EXPECT_FALSE(en.skippedText || en.failedText || en.failureExample);
    const auto zh = ReceiptBannerContent::of(r, Zh);
    EXPECT_EQ(zh.title, "清理回执");
    EXPECT_EQ(zh.countsText, "请求 12 项 · 成功 9");
    EXPECT_EQ(zh.estimateText, "清理前预计 " + size(2'000'000));
    EXPECT_EQ(zh.openTrashTitle, "打开回收站");

    // Permanent removal, or a Trash run that removed nothing, offers no Trash.
    EXPECT_FALSE(ReceiptBannerContent::of(receipt(3, 3, 0, 0, scan::CleanupDestination::Permanent), En).trashNote);
    // Three items were requested for the Trash and none succeeded, so there is nothing to open.
    // The destination alone is not enough to offer the button.
    EXPECT_FALSE(ReceiptBannerContent::of(receipt(3, 0, 0, 3, scan::CleanupDestination::Trash), En).openTrashTitle);
    EXPECT_FALSE(ReceiptBannerContent::of(receipt(1, 1, 0, 0, scan::CleanupDestination::Trash), En).estimateText);
}

// Emptying the Trash deletes for good even when the method is "Move to Trash": the note says
// so, and a run that only emptied the Trash offers nothing to restore.
TEST(ReceiptBannerTest, AnEmptiedTrashIsNeverCalledRestorable) {
    // Both receipts are successes in a run aimed at the Trash. The reason constant on this one is
    // the only thing that marks it as a permanent deletion, so it must be passed exactly.
    const cleanup::CleanupItemReceipt emptied{"/home/u/.local/share/Trash", cleanup::CleanupItemResult::Succeeded,
                                              std::string(cleanup::kTrashEmptiedReason)};
    const cleanup::CleanupItemReceipt moved{"/home/u/.cache", cleanup::CleanupItemResult::Succeeded, std::nullopt};
    auto onlyTrash = receipt(1, 1, 0, 0, scan::CleanupDestination::Trash);
    onlyTrash.itemReceipts = {emptied};
    EXPECT_FALSE(onlyTrash.canRecoverFromTrash());
    const auto en = ReceiptBannerContent::of(onlyTrash, En);
    EXPECT_EQ(en.trashNote, "The Trash was emptied: its contents were permanently deleted and cannot be restored.");
    EXPECT_FALSE(en.openTrashTitle);
    EXPECT_EQ(ReceiptBannerContent::of(onlyTrash, Zh).trashNote, "回收站已清空，其中的内容已被永久删除，无法恢复。");

    // One restorable item is enough to bring back the restore note and the Open Trash button, but
    // the warning about the emptied Trash still has to follow. English joins the two sentences
    // with a space, Chinese without one.
    auto both = receipt(2, 2, 0, 0, scan::CleanupDestination::Trash);
    both.itemReceipts = {moved, emptied};
    EXPECT_TRUE(both.canRecoverFromTrash());
    EXPECT_EQ(ReceiptBannerContent::of(both, En).trashNote,
              "Moved to Trash. You can restore from Trash. The Trash was emptied: its contents were permanently "
              "deleted and cannot be restored.");
    EXPECT_EQ(ReceiptBannerContent::of(both, Zh).trashNote,
              "已移到回收站，可从回收站恢复。回收站已清空，其中的内容已被永久删除，无法恢复。");
    EXPECT_TRUE(ReceiptBannerContent::of(both, En).openTrashTitle);
}

TEST(ReceiptBannerTest, EveryFailureAndSkipGroups) {
    auto r = receipt(4, 1, 2, 2, scan::CleanupDestination::Trash);
    // One success, two failures and two skips. The first failure carries no reason, to reach the
    // "Unknown reason" text, and the two skips have different reasons, to give two groups.
    r.itemReceipts = {{"/h/ok.log", cleanup::CleanupItemResult::Succeeded, std::nullopt},
                      {"/h/first.tmp", cleanup::CleanupItemResult::Failed, std::nullopt},
                      {"/h/second.tmp", cleanup::CleanupItemResult::Failed, std::string("busy")},
                      {"/h/kept.txt", cleanup::CleanupItemResult::Skipped, std::string("protected by whitelist")},
                      {"/h/old.txt", cleanup::CleanupItemResult::Skipped, std::string("missing")}};
    const auto en = ReceiptBannerContent::of(r, En);
    EXPECT_TRUE(en.warning);
    EXPECT_EQ(en.symbol, "exclamationmark.triangle.fill");
    EXPECT_EQ(en.failedText, "Failed 2");
    EXPECT_EQ(en.skippedText, "Skipped 2");
    // Every item that failed, named by its path from "~" (whole without a home), with its reason.
    EXPECT_EQ(en.failureExample, "Failed: /h/first.tmp — Unknown reason; /h/second.tmp — busy");
    // With "/h" as the home the paths shorten to "~". A raw reason such as "busy" is introduced in
    // Chinese as a system message, 系统信息, while the English line shows it as it came.
    EXPECT_EQ(ReceiptBannerContent::of(r, Zh, "/h").failureExample, "失败：~/first.tmp — 未知原因；~/second.tmp — 系统信息：busy");
    // This has to be an assertion that ends the test, because the lines after it index into the
    // groups and would read past the end if there were fewer than two.
    ASSERT_EQ(en.skipGroups.size(), 2u);
    EXPECT_EQ(en.skipGroups[0].heading, "Cleanup protection list (1)");
    // The group's example shows just the file name, while the Kept line further down shows the
    // path of the same item.
    EXPECT_EQ(en.skipGroups[0].examples, "Example: kept.txt");
    EXPECT_EQ(en.skipGroups[1].heading, "File no longer there (1)");
    EXPECT_FALSE(en.skipFallbackHeading);
    EXPECT_EQ(en.skippedAccessibleHint, "Shows why these items were skipped");
    EXPECT_NE(en.skippedAccessibleValue.find("Skipped 2 items."), std::string::npos);
    // What stayed is named on the banner itself, with the reason; what was already gone did not
    // stay, and is named by where it was.
    EXPECT_EQ(ReceiptBannerContent::of(r, En, "/h").keptText, "Kept: ~/kept.txt — Cleanup protection list");
    EXPECT_EQ(ReceiptBannerContent::of(r, Zh, "/h").keptText, "保留了：~/kept.txt — 清理保护名单");
    EXPECT_EQ(ReceiptBannerContent::of(r, En, "/h").goneText, "Already gone: ~/old.txt");
    EXPECT_EQ(ReceiptBannerContent::of(r, Zh, "/h").goneText, "已经不在原处：~/old.txt");

    // Skipped count without skipped receipts: the two fallback lines.
    const auto fallback = ReceiptBannerContent::of(receipt(1, 0, 1, 0, scan::CleanupDestination::Trash), Zh);
    // The skipped total says 1 but no item receipt backs it, so there is nothing to group and the
    // banner can only give a general explanation.
    EXPECT_TRUE(fallback.skipGroups.empty());
    EXPECT_EQ(fallback.skipFallbackHeading, "跳过 1 项。Sorvi 没有把它们移到回收站。");
    EXPECT_EQ(fallback.skipFallbackDetail, "原因通常是保护规则、权限或文件已经不在原路径。");
    // A skip is enough for the warning; this receipt has no failure at all.
    EXPECT_TRUE(fallback.warning);
    // English takes the singular for exactly one skipped item; Chinese stays as it is.
    EXPECT_EQ(ReceiptBannerContent::of(receipt(1, 0, 1, 0, scan::CleanupDestination::Trash), En).skipFallbackHeading,
              "Skipped 1 item. Sorvi did not move it to Trash.");
    EXPECT_EQ(ReceiptBannerContent::of(receipt(2, 0, 2, 0, scan::CleanupDestination::Trash), En).skipFallbackHeading,
              "Skipped 2 items. Sorvi did not move them to Trash.");
    EXPECT_EQ(ReceiptBannerContent::of(receipt(2, 0, 2, 0, scan::CleanupDestination::Trash), Zh).skipFallbackHeading,
              "跳过 2 项。Sorvi 没有把它们移到回收站。");
}

// A page that counts its own rows can count a row that kept one file and removed the rest as
// succeeded: the kept file is still named, and so is why it stayed.
TEST(ReceiptBannerTest, AKeptItemIsNamedWhateverTheCountsSay) {
    // The totals claim one success and no skips, while the item list holds a skipped file. The
    // Kept line is therefore built from the items; relying on the skipped total would lose the
    // file.
    auto r = receipt(1, 1, 0, 0, scan::CleanupDestination::Trash);
    r.itemReceipts = {{"/h/.claude/debug/a.txt", cleanup::CleanupItemResult::Succeeded, std::nullopt},
                      {"/h/.claude/debug/old.txt", cleanup::CleanupItemResult::Skipped, std::string("changed since scan")}};
    EXPECT_EQ(ReceiptBannerContent::of(r, En, "/h").keptText, "Kept: ~/.claude/debug/old.txt — Changed since scan");
    EXPECT_EQ(ReceiptBannerContent::of(r, Zh, "/h").keptText, "保留了：~/.claude/debug/old.txt — 扫描后有变化");

    auto many = receipt(5, 0, 5, 0, scan::CleanupDestination::Trash);
    for (const char* name : {"a", "b", "c", "d", "e"})
        many.itemReceipts.push_back({std::string("/h/") + name, cleanup::CleanupItemResult::Skipped, std::string("changed since scan")});
    // Five items share one reason and three are named. English counts the remainder, 5 - 3 = 2,
    // whereas Chinese 等 5 项 gives the total, so the two numbers differ and both are right.
    EXPECT_EQ(ReceiptBannerContent::of(many, En, "/h").keptText, "Kept: ~/a, ~/b, ~/c and 2 more — Changed since scan");
    EXPECT_EQ(ReceiptBannerContent::of(many, Zh, "/h").keptText, "保留了：~/a、~/b、~/c 等 5 项 — 扫描后有变化");
    // Without item receipts there are no names to show, and the line is left out instead of being
    // shown empty.
    EXPECT_FALSE(ReceiptBannerContent::of(receipt(2, 2, 0, 0, scan::CleanupDestination::Trash), En).keptText);

    // A page's own reason, of no kind, is its own explanation (not "Other reason").
    auto own = receipt(1, 0, 1, 0, scan::CleanupDestination::Trash);
    // The reason text matches no known kind and is passed through unchanged. Its own "Kept:"
    // therefore appears a second time after the line's prefix.
    own.itemReceipts = {{"/h/.var/app/org.gnome.Maps", cleanup::CleanupItemResult::Skipped,
                         std::string("Kept: the application itself was not uninstalled")}};
    EXPECT_EQ(ReceiptBannerContent::of(own, En, "/h").keptText,
              "Kept: ~/.var/app/org.gnome.Maps — Kept: the application itself was not uninstalled");
    own.itemReceipts.front().reason = "已保留：应用本身没有卸载";
    EXPECT_EQ(ReceiptBannerContent::of(own, Zh, "/h").keptText, "保留了：~/.var/app/org.gnome.Maps — 已保留：应用本身没有卸载");
}

// Gone is not kept: an item another program removed before the run came to it is named on a
// line of its own by where it was (the home written "~"), not among what the run kept. A Project
// Cleanup row, whose name alone ("node_modules") says nothing, reads as its place, kept or gone.
TEST(ReceiptBannerTest, AnItemAlreadyGoneIsNamedByWhereItWasNotAsKept) {
    auto r = receipt(3, 1, 2, 0, scan::CleanupDestination::Trash);
    // Two items were skipped, but for reasons that part them: "missing" sends a path to the Gone
    // line, and the other reason sends its path to the Kept line in friendlier words. The removed
    // item appears on neither.
    r.itemReceipts = {{"/home/u/code/web/node_modules", cleanup::CleanupItemResult::Succeeded, std::nullopt},
                      {"/home/u/code/app/node_modules", cleanup::CleanupItemResult::Skipped, std::string("missing")},
                      {"/home/u/code/api/node_modules", cleanup::CleanupItemResult::Skipped, std::string("in use by a project")}};
    const auto en = ReceiptBannerContent::of(r, En, "/home/u");
    EXPECT_EQ(en.goneText, "Already gone: ~/code/app/node_modules");
    EXPECT_EQ(en.keptText, "Kept: ~/code/api/node_modules — Still in use");
    const auto zh = ReceiptBannerContent::of(r, Zh, "/home/u");
    EXPECT_EQ(zh.goneText, "已经不在原处：~/code/app/node_modules");
    EXPECT_EQ(zh.keptText, "保留了：~/code/api/node_modules — 还在使用");
    // Only gone: no Kept line. Outside the home the path stays whole.
    r.itemReceipts.pop_back();
    // The item in use has just been removed from the list while the skipped total still says 2,
    // which again shows that the line depends on the items.
    EXPECT_FALSE(ReceiptBannerContent::of(r, En, "/home/u").keptText);
    EXPECT_EQ(ReceiptBannerContent::of(r, En, "/home/other").goneText, "Already gone: /home/u/code/app/node_modules");
}

// The one builder of the Kept, Failed and Gone lines: grouped by reason in the order the reasons
// first come, three distinct names a group, then the rest counted, in both languages, the names
// joined as each language lists them ("a, b" / "a、b").
TEST(ReceiptLinesTest, KeptFailedAndGoneLinesGroupNameThreeAndCountTheRest) {
    using Items = std::vector<ReceiptLineItem>;
    // An item is a name, a reason and a detail. The detail is empty in most cases here and matters
    // only for grouping.
    const Items fiveChanged = {{"a", "changed", ""}, {"b", "changed", ""}, {"c", "changed", ""}, {"d", "changed", ""},
                               {"e", "changed", ""}};
    struct Case {
        const char* name;
        Items items;
        std::optional<std::string> en;
        std::optional<std::string> zh;
    };
    // The number counted is that of items and not of names: "a", "a", "b" gives two names for
    // three items, so English adds "and 1 more" and Chinese says 3. In the grouping case "y" joins
    // "x" although "a" came between them. Equal reasons with different details stay apart, even
    // though the detail is not printed.
    const std::vector<Case> cases = {
        {"none", {}, std::nullopt, std::nullopt},
        {"one", {{"a.txt", "R", ""}}, "Kept: a.txt — R", "保留了：a.txt — R"},
        {"three names, no count", {{"a", "R", ""}, {"b", "R", ""}, {"c", "R", ""}}, "Kept: a, b, c — R", "保留了：a、b、c — R"},
        {"and N more", fiveChanged, "Kept: a, b, c and 2 more — changed", "保留了：a、b、c 等 5 项 — changed"},
        {"one more", {{"a", "R", ""}, {"b", "R", ""}, {"c", "R", ""}, {"d", "R", ""}}, "Kept: a, b, c and 1 more — R",
         "保留了：a、b、c 等 4 项 — R"},
        {"grouped in first-come order", {{"x", "P", ""}, {"a", "R", ""}, {"y", "P", ""}},
         "Kept: x, y — P; a — R", "保留了：x、y — P；a — R"},
        {"a name repeated is named once and counted", {{"a", "R", ""}, {"a", "R", ""}, {"b", "R", ""}},
         "Kept: a, b and 1 more — R", "保留了：a、b 等 3 项 — R"},
        {"one reason, two details: two groups", {{"a", "R", "busy"}, {"b", "R", "denied"}}, "Kept: a — R; b — R",
         "保留了：a — R；b — R"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ReceiptLines::kept(c.items, En), c.en) << c.name;
        EXPECT_EQ(ReceiptLines::kept(c.items, Zh), c.zh) << c.name;
    }
    // The name list is finished text, already cut to three, so the full count of 5 is kept beside
    // it in the group.
    EXPECT_EQ(ReceiptLines::grouped(fiveChanged, En), (std::vector<ReceiptLineGroup>{{0, "a, b, c and 2 more", 5}}));

    // What failed is grouped the same way; past three reasons, the failures of the others are
    // counted, so that the line stays short and still counts every failure.
    const Items fourReasons = {{"a", "R", ""}, {"b", "P", ""}, {"c", "Q", ""}, {"d", "S", ""}, {"e", "S", ""}, {"f", "R", ""}};
    EXPECT_EQ(ReceiptLines::failures({}, En), std::nullopt);
    EXPECT_EQ(ReceiptLines::failures({{"a", "R", ""}}, En), "Failed: a — R");
    // "a" and "f" share reason R and merge, which makes R, P and Q the three reasons shown. Reason
    // S comes fourth, and its two failures "d" and "e" become "and 2 more": failures are counted
    // there, not reasons.
    EXPECT_EQ(ReceiptLines::failures(fourReasons, En), "Failed: a, f — R; b — P; c — Q; and 2 more");
    EXPECT_EQ(ReceiptLines::failures(fourReasons, Zh), "失败：a、f — R；b — P；c — Q；另有 2 项");
    EXPECT_EQ(ReceiptLines::failures(fiveChanged, En), "Failed: a, b, c and 2 more — changed");
    EXPECT_EQ(ReceiptLines::failures(fiveChanged, Zh), "失败：a、b、c 等 5 项 — changed");

    // Five paths of which one lies outside the home. It keeps its full form while its neighbours
    // are shortened, and as there is no reason to group by, the first three are named in the given
    // order.
    const std::vector<std::string> gone = {"/home/u/a/node_modules", "/home/u/b", "/srv/c", "/home/u/d", "/home/u/e"};
    EXPECT_EQ(ReceiptLines::gone({}, "/home/u", En), std::nullopt);
    EXPECT_EQ(ReceiptLines::gone({gone[0]}, "/home/u", En), "Already gone: ~/a/node_modules");
    EXPECT_EQ(ReceiptLines::gone({gone[0]}, "/home/u", Zh), "已经不在原处：~/a/node_modules");
    EXPECT_EQ(ReceiptLines::gone(gone, "/home/u", En), "Already gone: ~/a/node_modules, ~/b, /srv/c and 2 more");
    EXPECT_EQ(ReceiptLines::gone(gone, "/home/u", Zh), "已经不在原处：~/a/node_modules、~/b、/srv/c 等 5 项");
}

TEST(ProtectionListEditingTest, LinesChecksAndWarning) {
    // Besides \n, the text is split at \r, \v, U+0085 and U+2028. Lines are trimmed at both ends
    // only, so "~/Keep me" keeps its inner space, and blank ones are dropped. A line starting with
    // # and a repeated line are both kept as written.
    EXPECT_EQ(ProtectionListEditing::linesToSave("  ~/Keep me  \r\n\n#note\r\u2028/a\u0085/a\v"),
              (std::vector<std::string>{"~/Keep me", "#note", "/a", "/a"}));
    EXPECT_EQ(ProtectionListEditing::editorText(std::vector<std::string>{"a", "b"}), "a\nb");
    // Text made of nothing but whitespace blocks saving only when the first argument is true; with
    // false even an empty text can be saved.
    EXPECT_FALSE(ProtectionListEditing::saveEnabled(true, "  \n \t\n"));
    EXPECT_TRUE(ProtectionListEditing::saveEnabled(true, "x"));
    EXPECT_TRUE(ProtectionListEditing::saveEnabled(false, ""));
    // Ideographic and no-break spaces are whitespace too: a line of them is blank.
    EXPECT_FALSE(ProtectionListEditing::saveEnabled(true, "\u3000\u3000\n\u00A0"));
    // The wide space inside the name survives, since trimming touches only the ends, and the last
    // line, a lone wide space, disappears.
    EXPECT_EQ(ProtectionListEditing::linesToSave("\u3000~/Keep\u3000me\u2003\n\u3000"),
              (std::vector<std::string>{"~/Keep\u3000me"}));

    using Check = ProtectionListEditing::SaveCheck;
    const std::vector<std::string> defaults{"~/Documents", "~/.ssh"};
    // An empty list also lacks the defaults, so the order of the checks matters: emptiness is
    // tested first and gets its own confirmation.
    EXPECT_EQ(ProtectionListEditing::saveCheck({}, defaults), Check::ConfirmEmpty);
    EXPECT_EQ(ProtectionListEditing::saveCheck(std::vector<std::string>{"~/.ssh"}, defaults),
              Check::ConfirmDroppedDefaults);
    // Neither the order of the lines nor an extra entry such as /x calls for a confirmation; it is
    // enough that both defaults are still there.
    EXPECT_EQ(ProtectionListEditing::saveCheck(std::vector<std::string>{"~/.ssh", "/x", "~/Documents"}, defaults),
              Check::Direct);

    // The problem text is inserted as given with a space after it, so its closing punctuation has
    // to come from the caller: "Not UTF-8." brings its full stop, and the Chinese sample without
    // one gets none.
    EXPECT_EQ(ProtectionListEditing::unreadableWarning("~/.config/quarn/whitelist", "Not UTF-8.", En),
              "Sorvi can't read the protection list file (~/.config/quarn/whitelist): Not UTF-8. Until it's fixed, "
              "cleanups remove nothing. Fix the file, or choose Restore Defaults and save to replace it with the "
              "default list.");
    EXPECT_EQ(ProtectionListEditing::unreadableWarning("~/x", "坏", Zh),
              "读不出保护名单文件（~/x）：坏 修好之前，所有清理都不会删除任何东西。可以修复这个文件，或者点「恢复默认」再保"
              "存，用默认名单替换它。");
}

// Lines shown for stored patterns go back to the patterns as written; a pattern shown by no
// line is never lost, a pattern left whole is stored once, a pattern cut short gives way to the
// lines left of it.
TEST(ProtectionListEditingTest, ShownLinesGoBackToThePatternsTheyShow) {
    using Shown = ProtectionListEditing::ShownPattern;
    // A stored pattern is paired with the lines that stand for it. The sample covers the awkward
    // cases: two patterns shown by the same line, one pattern shown by two lines, and two patterns
    // with no line at all, which the user therefore never sees.
    const std::vector<Shown> shown{{"$HOME/Library/Caches/A*", {"~/.cache/A*"}},
                                   {"$HOME/Library/Mobile Documents*", {}},
                                   {"$HOME/Library/Application Support/B", {"~/.config/B", "~/.local/share/B"}},
                                   {"$HOME/.cache/A*", {"~/.cache/A*"}},
                                   {"/opt/x", {"/opt/x"}},
                                   {"FINDER_METADATA", {}}};
    // The line shared by two patterns is shown once, and patterns without lines leave no gap.
    EXPECT_EQ(ProtectionListEditing::shownText(shown), "~/.cache/A*\n~/.config/B\n~/.local/share/B\n/opt/x");
    // Runs the text through the same splitting and trimming as a save, so the expected lists cover
    // the way from edited text to stored patterns.
    const auto stored = [&shown](std::string_view text) {
        return ProtectionListEditing::storedPatterns(ProtectionListEditing::linesToSave(text), shown);
    };
    // Unchanged text brings back all six patterns. The one cache line restores both patterns that
    // show it, and the two lines for "B" restore a single pattern. The order follows the lines,
    // which is why the second cache pattern now comes before "B".
    EXPECT_EQ(stored("~/.cache/A*\n~/.config/B\n~/.local/share/B\n/opt/x"),
              (std::vector<std::string>{"$HOME/Library/Caches/A*", "$HOME/Library/Mobile Documents*",
                                        "$HOME/.cache/A*", "$HOME/Library/Application Support/B", "/opt/x",
                                        "FINDER_METADATA"}));
    // Lines typed after the last shown one come after the unseen patterns that follow it.
    EXPECT_EQ(stored("~/.cache/A*\n~/.config/B\n~/.local/share/B\n/opt/x\n~/new"),
              (std::vector<std::string>{"$HOME/Library/Caches/A*", "$HOME/Library/Mobile Documents*",
                                        "$HOME/.cache/A*", "$HOME/Library/Application Support/B", "/opt/x",
                                        "FINDER_METADATA", "~/new"}));
    // Deleting the cache line drops both patterns behind it, and deleting both lines for "B" drops
    // that one too. The two unseen patterns stay, because the user had no line to delete for them.
    EXPECT_EQ(stored("/opt/x\n~/new"), (std::vector<std::string>{"$HOME/Library/Mobile Documents*", "/opt/x",
                                                                  "FINDER_METADATA", "~/new"}));
    // An unseen pattern right after a pattern cut short stays after that pattern's lines left.
    EXPECT_EQ(stored("~/.local/share/B\n~/new"),
              (std::vector<std::string>{"$HOME/Library/Mobile Documents*", "~/.local/share/B", "~/new",
                                        "FINDER_METADATA"}));
    // Clearing the editor removes just what was visible there; the two patterns without lines are
    // still stored.
    EXPECT_EQ(stored(""), (std::vector<std::string>{"$HOME/Library/Mobile Documents*", "FINDER_METADATA"}));
}

TEST(FeatureNoticesTest, BusyMessageByTitlePresence) {
    // The action word is supplied by the caller and set into the sentence as it is, so it has to
    // be in the same language as the one asked for.
    EXPECT_EQ(FeatureNotices::busyElsewhereMessage(std::nullopt, "scan", En),
              "Another task is running. You can scan when it finishes.");
    EXPECT_EQ(FeatureNotices::busyElsewhereMessage(std::nullopt, "扫描", Zh), "另一个任务正在进行，完成后才能扫描。");
    EXPECT_EQ(FeatureNotices::busyElsewhereMessage(std::string("Smart Clean"), "scan", En),
              "Smart Clean is running. You can scan when it finishes; Sorvi runs one task at a time.");
    // An empty title still counts as a title: the named form is used and its quotation marks
    // enclose nothing. Only a missing title selects the general sentence.
    EXPECT_EQ(FeatureNotices::busyElsewhereMessage(std::string(""), "扫描", Zh),
              "「」正在进行，完成后才能扫描。Sorvi 一次只运行一个任务。");
    EXPECT_EQ(FeatureNotices::backHelp(std::nullopt, En), "Go to Parent Folder");
    EXPECT_EQ(FeatureNotices::backHelp(std::nullopt, Zh), "返回上一级");
    // A label that is supplied is returned as it stands, with no translation, even when Chinese is
    // asked for.
    EXPECT_EQ(FeatureNotices::backHelp(std::string("Up"), Zh), "Up");
}

TEST(ImageLimitsTest, PixelLimitsAndDownsampling) {
    // Without screens the limit falls back to 3840. Otherwise it is the longest side in real
    // pixels: 1512 × 2 = 3024 beats 2560 × 1, although the second screen is larger in points.
    EXPECT_EQ(ImageLimits::backdropPixelLimit({}), 3840);
    const std::vector<ScreenGeometry> two{{1512, 982, 2}, {2560, 1440, 1}};
    EXPECT_EQ(ImageLimits::backdropPixelLimit(two), 3024);

    // The longer side is brought to the limit and the other scaled alike: 3024 / 8000 = 0.378, and
    // 4000 × 0.378 = 1512. For 10000 by 2 the short side would come to about 0.03 and is raised to
    // 1.
    EXPECT_EQ(ImageLimits::downsampled({8000, 4000}, 3024), (PixelSize{3024, 1512}));
    EXPECT_EQ(ImageLimits::downsampled({400, 300}, 3024), (PixelSize{400, 300}));  // never enlarged
    EXPECT_EQ(ImageLimits::downsampled({10000, 2}, 144), (PixelSize{144, 1}));     // never below 1
    // A zero side or a limit that is not a number gives the empty size instead of a division by
    // zero or a converted NaN.
    EXPECT_EQ(ImageLimits::downsampled({0, 10}, 144), (PixelSize{}));
    EXPECT_EQ(ImageLimits::downsampled({10, 10}, std::nan("")), (PixelSize{}));

    // File size and pixel size are limited separately. Here 4000 × 3000 is 12 million pixels and
    // passes; 60000 × 60000 is 3.6 billion and is refused although the file has only 1,000 bytes.
    EXPECT_TRUE(ImageLimits::thumbnailDecodable(1'000'000, {4000, 3000}));
    EXPECT_FALSE(ImageLimits::thumbnailDecodable(ImageLimits::thumbnailFileCap + 1, {10, 10}));
    EXPECT_FALSE(ImageLimits::thumbnailDecodable(1'000, {60000, 60000}));  // a decompression bomb
    EXPECT_FALSE(ImageLimits::thumbnailDecodable(1'000, {0, 10}));

    // The fraction of the requested size is cut off and not rounded, so 72.9 and 72 share one key
    // and one cached image.
    EXPECT_EQ(ImageLimits::thumbnailKey("/p/a.png", 72.9, 72, 5, 7), "/p/a.png#72x72@5:7");
    // The last number is part of the key, so a change in it alone gives a new key and an image
    // stored under the old one is not found.
    EXPECT_NE(ImageLimits::thumbnailKey("/p/a.png", 72, 72, 5, 7), ImageLimits::thumbnailKey("/p/a.png", 72, 72, 5, 8));
    EXPECT_EQ(ImageLimits::backdropKey("/Pictures/wall.jpg", 3), "/Pictures/wall.jpg-3");
    // The extension is compared without regard to case, and PDF documents count as visual media
    // along with pictures and clips.
    EXPECT_TRUE(ImageLimits::isVisualMedia("/a/PHOTO.JPG"));
    EXPECT_TRUE(ImageLimits::isVisualMedia("/a/doc.pdf"));
    EXPECT_FALSE(ImageLimits::isVisualMedia("/a/notes.txt"));
    // Only the last component is examined: the ".png" belongs to a directory here. In the next
    // case the dot opens the name, so ".png" is the name itself and not an extension.
    EXPECT_FALSE(ImageLimits::isVisualMedia("/a.png/README"));
    EXPECT_FALSE(ImageLimits::isVisualMedia("/a/.png"));
    // The name is the path's last component as written: a trailing "/" does not hide it.
    EXPECT_TRUE(ImageLimits::isVisualMedia("/a/clip.MOV/"));
    EXPECT_FALSE(ImageLimits::isVisualMedia("/"));
}

}  // namespace
}  // namespace sorvi::kit
