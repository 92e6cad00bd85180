// The banner's texts of the receipt every page makes (cleanup::ShownReceipt), in both
// languages; how it counts is tested with it in core/cleanup.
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
        EXPECT_EQ(x.wentWithText, y.wentWithText);
        EXPECT_EQ(x.failureExample, y.failureExample);
        EXPECT_EQ(x.skipGroups, y.skipGroups);
        EXPECT_EQ(x.skippedAccessibleValue, y.skippedAccessibleValue);
    }
}

// Whatever a producer counted, the banner of the shown receipt names the kept item, the ones
// already gone and the Trash in every counting.
TEST(ShownReceiptBannerTest, EveryCountingNamesWhatWasKeptWhatWasGoneAndTheTrash) {
    const std::vector<CleanupItemReceipt> items{{"/home/u/a/f0.txt", CleanupItemResult::Succeeded, std::nullopt},
                                                {"/home/u/a/f1.txt", CleanupItemResult::Skipped, kShownChanged},
                                                {"/home/u/b/f2.txt", CleanupItemResult::Skipped, kShownMissing},
                                                {"/home/u/b/f3.txt", CleanupItemResult::Succeeded, std::nullopt},
                                                {"/home/u/c/f4.txt", CleanupItemResult::Failed, "Permission denied"},
                                                {"/home/u/d/f5.txt", CleanupItemResult::Skipped, kShownMissing}};
    const CleanupExecutionReceipt receipt = shownFrom(items, 4, 4, 0, 0);
    ShownReceipt::Options byRow;
    byRow.counting = ShownReceipt::Counting::ByRow;
    byRow.rowOf = [](const std::string& path) -> std::optional<std::string> { return path.substr(0, path.rfind('/')); };
    ShownReceipt::Options asCounted;
    asCounted.counting = ShownReceipt::Counting::AsCounted;
    for (const ShownReceipt::Options& options : {ShownReceipt::Options{}, byRow, asCounted}) {
        const auto en = ReceiptBannerContent::of(ShownReceipt::of(receipt, options).receipt(), kShownEn, "/home/u");
        EXPECT_EQ(en.keptText, "Kept: ~/a/f1.txt — Changed since scan");
        EXPECT_EQ(en.goneText, "Already gone: ~/b/f2.txt, ~/d/f5.txt");
        EXPECT_EQ(en.trashNote, "Moved to Trash. You can restore from Trash.");
        EXPECT_EQ(en.failureExample, "Example: ~/c/f4.txt — Permission denied");
    }
}

// The banner of very many items reads a receipt without the plain successes after the first,
// and shows exactly what the whole receipt shows: with one item already gone and the others
// moved, the Trash note and Open Trash stay (a banner receipt stripped of every success lost them).
TEST(ShownReceiptBannerTest, TheBannersReceiptShowsWhatTheWholeReceiptShows) {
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
