// The banner's texts of the receipt every page makes (cleanup::ShownReceipt), in both
// languages; how it counts is tested with it in core/cleanup.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/cleanup/CleanupReceipt.h"
#include "core/cleanup/ShownReceipt.h"
#include "core/scan-model/ReceiptReason.h"
#include "ui-kit/rules/ReceiptBanner.h"
#include "ui-kit/rules/RefusalAlert.h"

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
        EXPECT_EQ(en.failureExample, "Failed: ~/c/f4.txt — Permission denied");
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

// The alert of a removal that took nothing names its first item that did not go by its place
// from "~" and gives the banner's own words for its cause, one form for every cause; a cause that
// ends its own sentence gets no second stop, and a removal for good says so.
TEST(RefusalAlertTest, OneFormForEveryCauseInTheBannersWords) {
    const std::string expired = scan::ReceiptReasons::stored(scan::ReceiptReason::CleanupExpired);
    struct Case {
        CleanupItemReceipt item;
        scan::CleanupDestination destination;
        std::string en;
        std::string zh;
    };
    const std::vector<Case> cases = {
        {{"/home/u/a/f1.txt", CleanupItemResult::Skipped, kShownChanged}, scan::CleanupDestination::Trash,
         "Not moved to Trash: ~/a/f1.txt — Changed since scan. This file was modified, replaced, or moved after the "
         "scan, so it is not what you reviewed and Sorvi left it alone. Scan again before deciding.",
         "没有移到回收站：~/a/f1.txt — 扫描后有变化。这个文件在扫描后被修改、替换或移动过，和你看到的不一样了，所以 Sorvi "
         "没有动它。重新扫描后再决定。"},
        {{"/home/u/a/f1.txt", CleanupItemResult::Skipped, kShownMissing}, scan::CleanupDestination::Permanent,
         "Not deleted: ~/a/f1.txt — Already gone. This item is no longer at the original path. It may already have "
         "been moved or deleted. You do not need to delete it again.",
         "没有删除：~/a/f1.txt — 已经不在原处。这个项目已经不在原路径，可能已被移走或删除。不必再手动删除。"},
        {{"/srv/f1.txt", CleanupItemResult::Failed, "Permission denied"}, scan::CleanupDestination::Trash,
         "Not moved to Trash: /srv/f1.txt — Permission denied.", "没有移到回收站：/srv/f1.txt — 没有权限。"},
        {{"/home/u/a/f1.txt", CleanupItemResult::Skipped, expired}, scan::CleanupDestination::Trash,
         "Not moved to Trash: ~/a/f1.txt — The cleanup expired before it ran. Scan again.",
         "没有移到回收站：~/a/f1.txt — 清理已过期，请重新扫描。"},
        {{"/home/u/a/f1.txt", CleanupItemResult::Failed, std::nullopt}, scan::CleanupDestination::Trash,
         "Not moved to Trash: ~/a/f1.txt — Unknown reason.", "没有移到回收站：~/a/f1.txt — 未知原因。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.en);
        // The first item that did not go is the one told, after what went.
        const CleanupExecutionReceipt receipt = shownFrom(
            {{"/home/u/went.txt", CleanupItemResult::Succeeded, std::nullopt}, c.item,
             {"/home/u/z/later.txt", CleanupItemResult::Failed, "Read-only file system"}},
            3, 1, 1, 1);
        const CleanupItemReceipt* refused = RefusalAlert::refusedItem(receipt);
        ASSERT_NE(refused, nullptr);
        EXPECT_EQ(*refused, c.item);
        EXPECT_EQ(RefusalAlert::text(*refused, c.destination, kShownEn, "/home/u"), c.en);
        EXPECT_EQ(RefusalAlert::text(*refused, c.destination, kShownZh, "/home/u"), c.zh);
        for (const auto language : {kShownEn, kShownZh}) {
            const std::string words = ReceiptBannerContent::itemReason(*refused, language);
            EXPECT_NE(RefusalAlert::text(*refused, c.destination, language, "/home/u").find(" — " + words), std::string::npos);
        }
    }
    // A page's own advice takes the place of the kind's explanation; a receipt where all went has no refusal.
    EXPECT_EQ(RefusalAlert::text({"/home/u/a", CleanupItemResult::Skipped, kShownChanged}, scan::CleanupDestination::Trash,
                                 kShownEn, "/home/u", "Analyse again."),
              "Not moved to Trash: ~/a — Changed since scan. Analyse again.");
    EXPECT_EQ(RefusalAlert::refusedItem(shownFrom({{"/home/u/a", CleanupItemResult::Succeeded, std::nullopt}}, 1, 1, 0, 0)),
              nullptr);
}

// The one-form rule over every cause the removal roads report, taken from their own list of
// reasons (scan::kReceiptReasons, which every road stores its fixed reasons from), each alone and
// with the system's cause behind it, plus a system's message and none, as a skip and as a
// failure, to the Trash and for good, in both languages: the alert is the banner's own line for
// that item (its gone title, its Kept reason, its failure example's name and reason), closed as
// a sentence, then at most the detail of the banner's group for it. A cause worded a second way
// on the alert, or on the banner alone, fails here whichever cause it is, one added later too.
TEST(RefusalAlertTest, OneFormForEveryCauseTheRoadsReport) {
    std::vector<std::optional<std::string>> reasons;
    for (const scan::ReceiptReasonEntry& entry : scan::kReceiptReasons) {
        reasons.emplace_back(std::string(entry.english));
        reasons.emplace_back(std::string(entry.english) + ": Permission denied");
    }
    reasons.emplace_back("Permission denied");
    reasons.emplace_back(std::nullopt);
    ASSERT_GT(reasons.size(), 2 * 38u);
    const std::string place = "/home/u/a/f1.txt";
    for (const std::optional<std::string>& reason : reasons) {
        for (const CleanupItemResult result : {CleanupItemResult::Skipped, CleanupItemResult::Failed}) {
            const CleanupItemReceipt item{place, result, reason};
            const CleanupExecutionReceipt receipt =
                shownFrom({item}, 1, 0, result == CleanupItemResult::Skipped ? 1 : 0, result == CleanupItemResult::Failed ? 1 : 0);
            for (const auto destination : {scan::CleanupDestination::Trash, scan::CleanupDestination::Permanent}) {
                for (const auto language : {kShownEn, kShownZh}) {
                    const bool en = language == kShownEn;
                    SCOPED_TRACE(reason.value_or("(none)") + (result == CleanupItemResult::Failed ? ", failed" : ", skipped") +
                                 (en ? ", English" : ", Chinese"));
                    const auto banner = ReceiptBannerContent::of(receipt, language, "/home/u");
                    // The banner's line for the item, as "<place> — <words>".
                    std::string line;
                    if (result == CleanupItemResult::Failed) {
                        ASSERT_TRUE(banner.failureExample.has_value());
                        line = banner.failureExample->substr(std::string(en ? "Failed: " : "失败：").size());
                    } else if (banner.goneText) {
                        const std::string lead = en ? ": " : "：";
                        const std::size_t colon = banner.goneText->find(lead);
                        ASSERT_NE(colon, std::string::npos) << *banner.goneText;
                        line = banner.goneText->substr(colon + lead.size()) + " — " + banner.goneText->substr(0, colon);
                    } else {
                        ASSERT_TRUE(banner.keptText.has_value()) << "the banner does not tell the item";
                        line = banner.keptText->substr(std::string(en ? "Kept: " : "保留了：").size());
                    }
                    ASSERT_TRUE(line.starts_with("~/a/f1.txt — ")) << line;
                    const std::string opening = destination == scan::CleanupDestination::Trash
                                                    ? (en ? "Not moved to Trash: " : "没有移到回收站：")
                                                    : (en ? "Not deleted: " : "没有删除：");
                    const std::string alert = RefusalAlert::text(item, destination, language, "/home/u");
                    ASSERT_TRUE(alert.starts_with(opening + line)) << alert << "\nthe banner: " << line;
                    std::string rest = alert.substr(opening.size() + line.size());
                    const std::string stop = en ? "." : "。";
                    if (rest.starts_with(stop)) rest = rest.substr(stop.size());
                    const std::string detail = banner.skipGroups.empty() ? std::string() : banner.skipGroups.front().detail;
                    EXPECT_TRUE(rest.empty() || (!detail.empty() && rest == (en ? " " : "") + detail))
                        << "the alert goes on past the banner's words: " << alert;
                }
            }
        }
    }
}

}  // namespace
}  // namespace sorvi::kit
