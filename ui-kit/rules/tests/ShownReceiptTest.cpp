// The one way every page makes the receipt its banner shows (cleanup::ShownReceipt), read
// through the banner's texts in both languages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/cleanup/CleanupReceipt.h"
#include "core/cleanup/ShownReceipt.h"
#include "core/scan-model/ReceiptReason.h"
#include "ui-kit/rules/ReceiptBanner.h"

namespace sorvi::kit {
namespace {

using cleanup::CleanupExecutionReceipt;
using cleanup::CleanupItemReceipt;
using cleanup::CleanupItemResult;
using cleanup::ShownReceipt;

constexpr auto kShownEn = scan::AppResolvedLanguage::English;
constexpr auto kShownZh = scan::AppResolvedLanguage::Chinese;

const std::string kShownMissing = scan::ReceiptReasons::stored(scan::ReceiptReason::Missing);
const std::string kShownChanged = scan::ReceiptReasons::stored(scan::ReceiptReason::ChangedSinceScan);

// A receipt of `items` whose counts say what the producer said, right or wrong.
CleanupExecutionReceipt shownFrom(std::vector<CleanupItemReceipt> items, std::int64_t requested, std::int64_t succeeded,
                                 std::int64_t skipped, std::int64_t failed) {
    CleanupExecutionReceipt receipt;
    receipt.requestedCount = requested;
    receipt.succeededCount = succeeded;
    receipt.skippedCount = skipped;
    receipt.failedCount = failed;
    receipt.destination = scan::CleanupDestination::Trash;
    receipt.itemReceipts = std::move(items);
    return receipt;
}

void expectSameShownBanner(const CleanupExecutionReceipt& a, const CleanupExecutionReceipt& b) {
    for (const auto language : {kShownEn, kShownZh}) {
        const auto x = ReceiptBannerContent::of(a, language, "/home/u");
        const auto y = ReceiptBannerContent::of(b, language, "/home/u");
        EXPECT_EQ(x.countsText, y.countsText);
        EXPECT_EQ(x.skippedText, y.skippedText);
        EXPECT_EQ(x.failedText, y.failedText);
        EXPECT_EQ(x.trashNote, y.trashNote);
        EXPECT_EQ(x.openTrashTitle, y.openTrashTitle);
        EXPECT_EQ(x.keptText, y.keptText);
        EXPECT_EQ(x.goneText, y.goneText);
        EXPECT_EQ(x.failureExample, y.failureExample);
        EXPECT_EQ(x.skipGroups, y.skipGroups);
        EXPECT_EQ(x.skippedAccessibleValue, y.skippedAccessibleValue);
    }
}

// Whatever a producer counted, the shown receipt adds up, never counts a row that kept an item as
// succeeded, and keeps every item receipt as the removal gave it.
TEST(ShownReceiptTest, EveryCountingAddsUpAndNeverCountsAKeptItemAsSucceeded) {
    const std::vector<CleanupItemReceipt> items{{"/home/u/a/f0.txt", CleanupItemResult::Succeeded, std::nullopt},
                                                {"/home/u/a/f1.txt", CleanupItemResult::Skipped, kShownChanged},
                                                {"/home/u/b/f2.txt", CleanupItemResult::Skipped, kShownMissing},
                                                {"/home/u/b/f3.txt", CleanupItemResult::Succeeded, std::nullopt},
                                                {"/home/u/c/f4.txt", CleanupItemResult::Failed, "Permission denied"},
                                                {"/home/u/d/f5.txt", CleanupItemResult::Skipped, kShownMissing}};
    // A producer that counted rows as succeeded when any of their files went.
    const CleanupExecutionReceipt receipt = shownFrom(items, 4, 4, 0, 0);
    const auto rowOf = [](const std::string& path) -> std::optional<std::string> {
        return path.substr(0, path.rfind('/'));
    };
    struct Case {
        const char* name;
        ShownReceipt::Options options;
        std::int64_t succeeded, skipped, failed;
    };
    ShownReceipt::Options byRow;
    byRow.counting = ShownReceipt::Counting::ByRow;
    byRow.rowOf = rowOf;
    ShownReceipt::Options asCounted;
    asCounted.counting = ShownReceipt::Counting::AsCounted;
    for (const Case& c : {Case{"by item", ShownReceipt::Options{}, 2, 3, 1},
                          // a kept f1: skipped; b went (f2 was already gone); c failed; d all gone.
                          Case{"by row", byRow, 1, 2, 1}, Case{"as counted", asCounted, 4, 0, 0}}) {
        SCOPED_TRACE(c.name);
        const CleanupExecutionReceipt shown = ShownReceipt::of(receipt, c.options).receipt();
        EXPECT_EQ(shown.succeededCount, c.succeeded);
        EXPECT_EQ(shown.skippedCount, c.skipped);
        EXPECT_EQ(shown.failedCount, c.failed);
        EXPECT_EQ(shown.requestedCount, shown.succeededCount + shown.skippedCount + shown.failedCount);
        EXPECT_EQ(shown.itemReceipts, items);
        const auto en = ReceiptBannerContent::of(shown, kShownEn, "/home/u");
        EXPECT_EQ(en.keptText, "Kept: f1.txt — Changed since scan");
        EXPECT_EQ(en.goneText, "Already gone: ~/b/f2.txt, ~/d/f5.txt");
        EXPECT_EQ(en.trashNote, "Moved to Trash. You can restore from Trash.");
    }
}

// A page tells some items in a line of its own and writes its own reasons in its language:
// those items leave the counts, and the reasons of a known kind stay as stored.
TEST(ShownReceiptTest, ItemsToldApartLeaveTheCountsAndOwnReasonsAreWrittenOut) {
    const CleanupExecutionReceipt receipt =
        shownFrom({{"/apps/flat", CleanupItemResult::Succeeded, std::nullopt},
                  {"/apps/tool.AppImage", CleanupItemResult::Succeeded, std::nullopt},
                  {"/apps/cache", CleanupItemResult::Skipped, kShownChanged},
                  {"/apps/own", CleanupItemResult::Skipped, std::string("a page's own reason")}},
                 4, 2, 2, 0);
    ShownReceipt::Options options;
    options.toldApart = {"/apps/flat"};
    options.ownReasonText = [](const std::string& reason) -> std::optional<std::string> {
        if (reason != "a page's own reason") return std::nullopt;
        return "页面自己的原因";
    };
    const CleanupExecutionReceipt shown = ShownReceipt::of(receipt, options).receipt();
    EXPECT_EQ(shown.requestedCount, 3);
    EXPECT_EQ(shown.succeededCount, 1);
    EXPECT_EQ(shown.skippedCount, 2);
    ASSERT_EQ(shown.itemReceipts.size(), 3u);
    EXPECT_EQ(shown.itemReceipts[1].reason, kShownChanged);
    EXPECT_EQ(shown.itemReceipts[2].reason, "页面自己的原因");
    options.counting = ShownReceipt::Counting::AsCounted;
    EXPECT_EQ(ShownReceipt::of(receipt, options).receipt().succeededCount, 1);
}

// The banner of very many items reads a receipt without the plain successes after the first,
// and shows exactly what the whole receipt shows: with one item already gone and the others
// moved, the Trash note and Open Trash stay (a banner receipt stripped of every success lost them).
TEST(ShownReceiptTest, TheBannersReceiptShowsWhatTheWholeReceiptShows) {
    const std::string emptied(cleanup::kTrashEmptiedReason);
    const std::vector<std::vector<CleanupItemReceipt>> runs{
        {{"/home/u/a/node_modules", CleanupItemResult::Skipped, kShownMissing},
         {"/home/u/b/node_modules", CleanupItemResult::Succeeded, std::nullopt},
         {"/home/u/c/node_modules", CleanupItemResult::Succeeded, std::nullopt}},
        {{"/home/u/a/node_modules", CleanupItemResult::Skipped, kShownChanged},
         {"/home/u/b/node_modules", CleanupItemResult::Succeeded, std::nullopt}},
        {{"/home/u/.local/share/Trash", CleanupItemResult::Succeeded, emptied},
         {"/home/u/b", CleanupItemResult::Succeeded, std::nullopt},
         {"/home/u/c", CleanupItemResult::Succeeded, std::nullopt, cleanup::CleanupRemovedPart{2, 10}},
         {"/home/u/c/kept", CleanupItemResult::Skipped, kShownChanged},
         {"/home/u/d", CleanupItemResult::Failed, "Permission denied"}},
        {{"/home/u/a", CleanupItemResult::Skipped, kShownMissing}},
    };
    for (const auto& items : runs) {
        SCOPED_TRACE(items.front().path);
        const ShownReceipt shown = ShownReceipt::of(shownFrom(items, 0, 0, 0, 0));
        const ShownReceipt banner = shown.forBanner();
        expectSameShownBanner(shown.receipt(), banner.receipt());
        EXPECT_LE(banner.receipt().itemReceipts.size(), shown.receipt().itemReceipts.size());
    }
    const auto en = ReceiptBannerContent::of(ShownReceipt::of(shownFrom(runs[0], 3, 1, 2, 0)).forBanner().receipt(), kShownEn);
    EXPECT_EQ(en.countsText, "Requested 3 · Succeeded 2");
    EXPECT_EQ(en.trashNote, "Moved to Trash. You can restore from Trash.");
    EXPECT_EQ(en.openTrashTitle, "Open Trash");
    const auto zh = ReceiptBannerContent::of(ShownReceipt::of(shownFrom(runs[0], 3, 1, 2, 0)).forBanner().receipt(), kShownZh);
    EXPECT_EQ(zh.trashNote, "已移到回收站，可从回收站恢复。");
    EXPECT_EQ(zh.openTrashTitle, "打开回收站");
}

}  // namespace
}  // namespace sorvi::kit
