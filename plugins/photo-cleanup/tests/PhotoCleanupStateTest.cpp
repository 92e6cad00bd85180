#include <gtest/gtest.h>

#include "core/cleanup/CleanupReceipt.h"
#include "core/cleanup/SkipReasonClassifier.h"
#include "core/scan-model/ScanItem.h"
#include "plugins/photo-cleanup/PhotoCalendar.h"
#include "plugins/photo-cleanup/PhotoCleanupState.h"
#include "plugins/photo-cleanup/PhotoCleanupTexts.h"
#include "plugins/photo-cleanup/tests/PhotoTestItems.h"

namespace sorvi::photocleanup {
namespace {

using namespace tests;
using Outcome = ReviewSession::Outcome;

PhotoCleanupReport reportOf(std::vector<SimilarGroup> groups, std::vector<PhotoItem> screenshots = {},
                            std::vector<PhotoItem> blurry = {}, std::vector<PhotoItem> others = {},
                            PhotoSourceKind source = PhotoSourceKind::Folders) {
    PhotoCleanupReport report;
    report.source = source;
    std::vector<PhotoItem> all = others;
    for (const auto& group : groups) all.insert(all.end(), group.items.begin(), group.items.end());
    all.insert(all.end(), screenshots.begin(), screenshots.end());
    all.insert(all.end(), blurry.begin(), blurry.end());
    report.similarGroups = std::move(groups);
    report.screenshots = std::move(screenshots);
    report.blurry = std::move(blurry);
    report.scannedCount = static_cast<std::int64_t>(all.size());
    PhotoCleanupReport::sortNewestFirst(all);
    report.all = std::move(all);
    report.months = PhotoCleanupReport::monthGroups(report.all, PhotoCalendar::gregorian("UTC"));
    return report;
}

PhotoIdSet ids(std::initializer_list<const char*> names) {
    PhotoIdSet set;
    for (const char* name : names) set.insert(idOf(name));
    return set;
}

// One group a (best), b, c taken a second apart; s a screenshot, z a blurry photo.
struct Fixture {
    PhotoItem a = bytes(photo("a", atSeconds(0)), 100);
    PhotoItem b = bytes(photo("b", atSeconds(1)), 200);
    PhotoItem c = photo("c", atSeconds(2));
    PhotoItem s = bytes(screenshot(photo("s", atSeconds(10))), 30);
    PhotoItem z = bytes(photo("z", atSeconds(20)), 5);
    PhotoCleanupState state;

    Fixture() { state.report = reportOf({SimilarGroup{{a, b, c}}}, {s}, {z}); }
};

TEST(PhotoCleanupState, TogglingKeepsOnePhotoOfEveryGroup) {
    Fixture f;
    f.state.selection = ids({"b", "c"});
    f.state.toggle(f.a);  // the last unmarked photo of the group, and its best
    EXPECT_EQ(f.state.selection, ids({"b", "c"}));
    ASSERT_TRUE(f.state.notice);
    EXPECT_EQ(f.state.notice->en, "Each group of similar photos keeps at least one.");
    EXPECT_EQ(f.state.notice->zh, "每组相似照片至少保留一张。");

    f.state.notice.reset();
    f.state.selection = ids({"a", "b"});
    f.state.toggle(f.c);  // marked, and the best photo gives way without a word
    EXPECT_EQ(f.state.selection, ids({"b", "c"}));
    EXPECT_FALSE(f.state.notice);

    f.state.toggle(f.b);  // unmarking needs no check
    EXPECT_EQ(f.state.selection, ids({"c"}));
    f.state.toggle(f.s);
    EXPECT_EQ(f.state.selection, ids({"c", "s"}));
}

TEST(PhotoCleanupState, SelectsCountsAndSumsByCategory) {
    Fixture f;
    f.state.selection = ids({"a"});
    f.state.selectAll(PhotoCategory::All);
    EXPECT_EQ(f.state.selection, ids({"a"}));
    f.state.selectAll(PhotoCategory::Similar);  // the whole group marked: its best goes back
    EXPECT_EQ(f.state.selection, ids({"b", "c"}));
    f.state.selectAll(PhotoCategory::Screenshots);
    EXPECT_EQ(f.state.selectedCount(PhotoCategory::Similar), 2);
    EXPECT_EQ(f.state.selectedCount(PhotoCategory::Blurry), 0);
    EXPECT_EQ(f.state.selectedCount(PhotoCategory::All), 3);
    EXPECT_EQ(f.state.selectedBytes(), 230);
    ASSERT_EQ(f.state.selectedItems().size(), 3u);
    EXPECT_EQ(f.state.selectedItems().front().id(), idOf("s"));  // newest first

    EXPECT_EQ(f.state.totalBytes(PhotoCategory::Similar), 300);
    EXPECT_EQ(f.state.totalBytes(PhotoCategory::All), 0) << "one size unknown";
    f.state.applySizes({{idOf("c"), 7}});
    EXPECT_EQ(f.state.totalBytes(PhotoCategory::All), 342);

    f.state.deselectAll(PhotoCategory::Similar);
    EXPECT_EQ(f.state.selection, ids({"s"}));
    f.state.deselectAll(PhotoCategory::All);
    EXPECT_TRUE(f.state.selection.empty());

    PhotoCleanupState empty;
    empty.selection = ids({"a"});
    EXPECT_EQ(empty.selectedCount(PhotoCategory::All), 1);
    EXPECT_EQ(empty.selectedCount(PhotoCategory::Similar), 0);
    EXPECT_TRUE(empty.selectedItems().empty());
}

TEST(PhotoCleanupState, AsksEveryMissingSizeOncePerScan) {
    Fixture f;
    f.state.selection = ids({"b", "c"});
    const auto first = f.state.takePendingSizeRequests();
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first.front().id(), idOf("c"));
    EXPECT_TRUE(f.state.takePendingSizeRequests().empty());
    f.state.applyScan(*f.state.report, atSeconds(0));
    EXPECT_TRUE(f.state.sizeRequests.empty());
}

TEST(PhotoCleanupState, ScanChoosesTheFirstCategoryWithPhotos) {
    PhotoCleanupState state;
    const auto z = photo("z", atSeconds(1));
    EXPECT_EQ(state.applyScan(reportOf({}, {}, {z}), atSeconds(0)), PhotoCategory::Blurry);
    EXPECT_EQ(state.applyScan(reportOf({}, {}, {}, {z}), atSeconds(0)), PhotoCategory::All);
    Fixture f;
    f.state.lastCleanup = CleanupSummary{1, 1, 0, PhotoSourceKind::Folders};
    EXPECT_EQ(f.state.applyScan(*f.state.report, atSeconds(100)), PhotoCategory::Similar);
    EXPECT_EQ(f.state.selection, ids({"b", "c"}));
    EXPECT_FALSE(f.state.lastCleanup);
}

TEST(PhotoCleanupState, ReviewKeepsTheNextPhotoOfTheGroupAndUndoes) {
    Fixture f;
    f.state.selection = ids({"b", "c"});
    f.state.review = ReviewSession::starting(PhotoCategory::Similar, *f.state.report);
    EXPECT_EQ(f.state.review->id(), "similar");

    f.state.decideReview(true);  // A
    EXPECT_EQ(f.state.selection, ids({"a", "c"}));
    EXPECT_EQ(f.state.review->lastOutcome, Outcome::KeptNextInGroup);
    ASSERT_EQ(f.state.review->history.back().size(), 2u);
    EXPECT_EQ(f.state.review->history.back()[0].id, idOf("a"));
    EXPECT_FALSE(f.state.review->history.back()[0].wasSelected);
    EXPECT_EQ(f.state.review->history.back()[1].id, idOf("b"));
    EXPECT_TRUE(f.state.review->history.back()[1].wasSelected);

    f.state.decideReview(true);  // B
    EXPECT_EQ(f.state.selection, ids({"a", "b"}));
    EXPECT_EQ(f.state.review->lastOutcome, Outcome::KeptNextInGroup);

    f.state.decideReview(true);  // C
    EXPECT_EQ(f.state.selection, ids({"a", "b"}));
    EXPECT_EQ(f.state.review->lastOutcome, Outcome::KeptLastInGroup);
    EXPECT_EQ(f.state.review->index, 3u);
    f.state.decideReview(true);  // past the end: nothing
    EXPECT_EQ(f.state.review->history.size(), 3u);

    f.state.undoReview();
    EXPECT_EQ(f.state.review->index, 2u);
    EXPECT_EQ(f.state.selection, ids({"a", "b"}));
    EXPECT_EQ(f.state.review->lastOutcome, Outcome::Plain);
    f.state.undoReview();
    EXPECT_EQ(f.state.review->index, 1u);
    EXPECT_EQ(f.state.selection, ids({"a", "c"}));
    f.state.undoReview();
    f.state.undoReview();  // empty history: nothing
    EXPECT_EQ(f.state.review->index, 0u);
    EXPECT_EQ(f.state.selection, ids({"b", "c"}));
}

// A review never marks a photo that is the file of a photo its group keeps (one file under two
// paths): the decision keeps it, as for the last photo of a group, and the removal plan holds
// no path to the kept file.
TEST(PhotoCleanupState, ReviewAndRemovalKeepAFileReachedUnderTwoPaths) {
    const auto file = [](PhotoItem item, std::uint64_t inode) {
        item.fileIdentity = scan::FileIdentity{7, inode};
        return item;
    };
    PhotoCleanupState state;
    state.report = reportOf({SimilarGroup{{file(photo("a", atSeconds(0)), 1), file(photo("a-link", atSeconds(0)), 1),
                                           file(photo("b", atSeconds(1)), 2)}}});
    state.review = ReviewSession::starting(PhotoCategory::Similar, *state.report);
    state.decideReview(true);  // "a", while "a-link" is kept
    EXPECT_TRUE(state.selection.empty());
    EXPECT_EQ(state.review->lastOutcome, Outcome::KeptLastInGroup);

    state.selection = ids({"a", "b"});
    const auto plan = state.removalPlan();
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->filePaths(), std::vector<std::string>{idOf("b")});
}

TEST(PhotoCleanupState, ReviewKeepsMarkedAndUnmarksOnKeep) {
    Fixture f;
    f.state.selection = ids({"s"});
    f.state.review = ReviewSession::starting(PhotoCategory::Screenshots, *f.state.report);
    f.state.decideReview(true);  // already marked: a step all the same
    EXPECT_EQ(f.state.selection, ids({"s"}));
    EXPECT_EQ(f.state.review->history.size(), 1u);
    EXPECT_EQ(f.state.review->index, 1u);
    f.state.undoReview();
    f.state.decideReview(false);
    EXPECT_TRUE(f.state.selection.empty());
    f.state.undoReview();
    EXPECT_EQ(f.state.selection, ids({"s"}));

    PhotoCleanupState none;  // no session: nothing
    none.decideReview(true);
    none.undoReview();
    EXPECT_FALSE(none.review);
}

TEST(PhotoCleanupState, PlansARemovalOfTheMarkedPhotos) {
    Fixture f;
    EXPECT_FALSE(f.state.removalPlan());
    f.state.selection = ids({"a", "b", "c", "s"});  // a wholly marked group keeps its best
    auto plan = f.state.removalPlan();
    ASSERT_TRUE(plan);
    EXPECT_EQ(names(plan->photos), (std::vector<std::string>{"s", "c", "b"}));
    EXPECT_EQ(plan->estimate, 230);
    EXPECT_EQ(plan->estimatedBytes(), scan::AggregateReclaimable::upperBound(230));
    EXPECT_EQ(f.state.selection.size(), 4u) << "planning leaves the selection alone";

    plan->estimate = 0;
    EXPECT_EQ(plan->estimatedBytes(), scan::AggregateReclaimable::unavailable());

    plan->photos.front().fileIdentity = scan::FileIdentity{3, 44};
    plan->photos[1].fileIdentity = scan::FileIdentity{3, 45};  // device and inode alone
    scan::ObjectIdentity listed;
    listed.fileIdentity = {3, 44};
    listed.kind = scan::ScanItemKind::File;
    listed.bornAtNanoseconds = 1;
    plan->photos.front().objectIdentity = listed;
    PhotoItem asset;
    asset.reference = PhotoItem::Reference::asset("L1/0");
    plan->photos.push_back(asset);
    EXPECT_EQ(plan->filePaths(), (std::vector<std::string>{idOf("s"), idOf("c"), idOf("b")}));
    EXPECT_EQ(plan->assetIdentifiers(), (std::vector<std::string>{"L1/0"}));
    const auto known = plan->knownItems();
    ASSERT_EQ(known.size(), 1u) << "only files with their whole identity";
    EXPECT_EQ(known.front()->path(), idOf("s"));
    EXPECT_EQ(known.front()->fileIdentity(), (scan::FileIdentity{3, 44}));
    EXPECT_EQ(known.front()->objectIdentity(), listed);

    PhotoCleanupState noReport;
    noReport.selection = ids({"a"});
    EXPECT_FALSE(noReport.removalPlan());
}

TEST(PhotoCleanupState, ReadsWhatARemovalDid) {
    cleanup::CleanupExecutionReceipt receipt;
    receipt.requestedCount = 4;
    receipt.succeededCount = 2;
    receipt.skippedCount = 1;
    receipt.failedCount = 1;
    receipt.itemReceipts = {{"/photos//a.jpg", cleanup::CleanupItemResult::Succeeded, std::nullopt},
                            {idOf("b"), cleanup::CleanupItemResult::Succeeded, std::nullopt},
                            {idOf("c"), cleanup::CleanupItemResult::Skipped, "changed since scan"},
                            {idOf("s"), cleanup::CleanupItemResult::Failed, "denied"}};
    const auto trashed = RemovalResult::ofReceipt(receipt);
    EXPECT_EQ(trashed.removed, ids({"a", "b"}));
    EXPECT_EQ(trashed.failed, 2);
    EXPECT_FALSE(trashed.declined);
    // What stayed, each with why: the skip's reason group, the failure's own message.
    ASSERT_EQ(trashed.kept.size(), 2u);
    EXPECT_EQ(trashed.kept[0].path, idOf("c"));
    EXPECT_EQ(trashed.kept[0].kind, cleanup::CleanupSkipKind::ChangedSinceScan);
    EXPECT_EQ(trashed.kept[1].path, idOf("s"));
    EXPECT_EQ(trashed.kept[1].kind, std::nullopt);
    EXPECT_EQ(trashed.kept[1].message.en, "denied");

    const std::vector<std::string> asked{"L1", "L2", "L3"};
    EXPECT_EQ(RemovalResult::ofLibrary(asked, 3, {}).removed, (PhotoIdSet{"L1", "L2", "L3"}));
    // Photos says one went, yet two are gone: nothing is counted both removed and failed.
    const auto partial = RemovalResult::ofLibrary(asked, 1, {"L1", "L3", "elsewhere"});
    EXPECT_EQ(partial.removed, (PhotoIdSet{"L1", "L3"}));
    EXPECT_EQ(partial.failed, 1);
    EXPECT_TRUE(RemovalResult::declinedInPhotos().declined);
}

// Another program deletes a marked photo after the scan, before the removal: the removal finds
// it gone. It leaves the lists and the marks as the removed one does, without counting as removed
// or failed; a photo refused for another reason stays listed and marked. A group of similar
// photos left with one photo is no group any more.
TEST(PhotoCleanupState, APhotoGoneBeforeTheRemovalLeavesTheListsAndTheMarks) {
    Fixture f;
    f.state.selection = ids({"b", "c", "s"});
    const auto plan = f.state.removalPlan();
    ASSERT_TRUE(plan);
    cleanup::CleanupExecutionReceipt receipt;
    receipt.requestedCount = 3;
    receipt.succeededCount = 1;
    receipt.skippedCount = 2;
    receipt.itemReceipts = {{idOf("b"), cleanup::CleanupItemResult::Succeeded, std::nullopt},
                            {idOf("c"), cleanup::CleanupItemResult::Skipped, "missing"},
                            {idOf("s"), cleanup::CleanupItemResult::Skipped, "changed since scan"}};
    const auto result = RemovalResult::ofReceipt(receipt);
    EXPECT_EQ(result.removed, ids({"b"}));
    EXPECT_EQ(result.failed, 1);
    // The photo already gone is not among those the banner says stayed.
    const std::vector<KeptPhoto> kept{{idOf("s"), cleanup::CleanupSkipKind::ChangedSinceScan}};
    EXPECT_EQ(result.kept, kept);

    f.state.applyRemoval(*plan, result);
    EXPECT_EQ(f.state.selection, ids({"s"}));
    ASSERT_TRUE(f.state.report);
    EXPECT_EQ(names(f.state.report->all), (std::vector<std::string>{"z", "s", "a"}));
    EXPECT_TRUE(f.state.report->similarGroups.empty());
    // It is named apart, by where it was.
    EXPECT_EQ(f.state.lastCleanup, (CleanupSummary{1, 200, 1, PhotoSourceKind::Folders, kept, {idOf("c")}}));
}

TEST(PhotoCleanupState, AppliesTheRemovalToTheReportAsItIsNow) {
    Fixture f;
    f.state.selection = ids({"b", "c", "s", "z"});
    const auto plan = f.state.removalPlan();
    ASSERT_TRUE(plan);
    f.state.applySizes({{idOf("c"), 9}});  // arrives while the removal runs
    RemovalResult result;
    result.removed = ids({"b", "s"});
    result.failed = 2;
    result.kept = {{idOf("c"), cleanup::CleanupSkipKind::ChangedSinceScan}};
    f.state.applyRemoval(*plan, result);
    EXPECT_EQ(f.state.selection, ids({"c", "z"}));
    ASSERT_TRUE(f.state.report);
    EXPECT_EQ(names(f.state.report->all), (std::vector<std::string>{"z", "c", "a"}));
    EXPECT_EQ(f.state.report->all[1].byteSize, 9);
    EXPECT_EQ(f.state.lastCleanup, (CleanupSummary{2, 230, 2, PhotoSourceKind::Folders, result.kept}));
    EXPECT_FALSE(f.state.notice);
}

TEST(PhotoCleanupState, DeclinedAndFailedRemovalsChangeOnlyTheNotice) {
    Fixture f;
    f.state.selection = ids({"b"});
    const auto plan = f.state.removalPlan();
    ASSERT_TRUE(plan);
    f.state.applyRemoval(*plan, RemovalResult::declinedInPhotos());
    EXPECT_EQ(f.state.notice, (LocalizedText{"你在「照片」里取消了删除，照片都还在。", "You cancelled in Photos. Nothing was removed."}));
    EXPECT_EQ(f.state.selection, ids({"b"}));
    EXPECT_EQ(f.state.report->all.size(), 5u);
    EXPECT_FALSE(f.state.lastCleanup);

    f.state.applyRemovalFailure(false, "disk on fire");
    EXPECT_EQ(f.state.notice, (LocalizedText{"没有完成清理：系统信息：disk on fire", "Cleanup did not finish: disk on fire"}));
    f.state.applyRemovalFailure(true, "busy");
    EXPECT_FALSE(f.state.notice);
    EXPECT_EQ(f.state.selection, ids({"b"}));
}

}  // namespace
}  // namespace sorvi::photocleanup
