// The one way every page makes the receipt its banner shows (ShownReceipt): its counts add up
// whatever the removal counted, and the item receipts stay the removal's own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/cleanup/CleanupReceipt.h"
#include "core/cleanup/ShownReceipt.h"
#include "core/scan-model/ReceiptReason.h"

namespace sorvi::cleanup {
namespace {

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

}  // namespace
}  // namespace sorvi::cleanup
