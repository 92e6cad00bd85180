/*
 * Tests the in-memory values that stand between a cleanup preview and its review screen. Rows go
 * into a report, the review plan splits the report's rows by status, and the presentation model
 * turns rows plus a set of selected paths into counts, bytes and text. The recurring distinction
 * is between a measured size of 0 and a missing one: the first adds nothing, while the second
 * makes a total unknown. Rows are built by small helpers and carry made-up paths, so the results
 * depend on the values passed in and not on files.
 */
#include <gtest/gtest.h>

#include "core/previews/CategoryCleanupReport.h"
#include "core/previews/CleanPreviewReport.h"
#include "core/scan-model/CapacitySummary.h"
#include "core/previews/ReviewPresentationModel.h"
#include "core/previews/SmartCleanReviewPlan.h"
#include "core/scan-model/AppLocalization.h"
#include "core/scan-model/SizeText.h"

namespace sorvi::previews {
namespace {

using Status = CleanPreviewEntryStatus;

// Leaving out `bytes` builds an unmeasured row, which is different from passing 0. Section and ID
// have fixed defaults, so two calls with the same path, status and size give equal rows.
CleanPreviewEntry row(std::string path, Status status, std::optional<std::int64_t> bytes = std::nullopt,
                      std::string section = "S", std::string id = "ID") {
    return CleanPreviewEntry(std::move(id), std::move(section), std::move(path), std::nullopt, status, bytes,
                             std::nullopt, false, {});
}

// The time point is a fixed default value and not the current time; otherwise two reports built
// one after the other could never compare equal.
CleanPreviewReport reportOf(std::vector<CleanPreviewEntry> entries,
                            scan::AggregateReclaimable estimate = scan::AggregateReclaimable::unavailable()) {
    return CleanPreviewReport(std::move(entries), CleanPreviewReport::Clock::time_point{}, std::nullopt, estimate,
                              std::nullopt, false);
}

TEST(CleanPreviewReportTest, ConstructorsNormaliseNegativeFiguresAndExcludedPaths) {
    // The byte figure -1 and the item count -5 both come out as nothing. The excluded paths come
    // out sorted with the repeat dropped, so /b, /a, /b is kept as /a, /b.
    const CleanPreviewEntry entry("A", "S", "/p", "note", Status::Cleanable, -1, -5, true, {"/b", "/a", "/b"});
    EXPECT_EQ(entry.allocatedBytes(), std::nullopt);
    EXPECT_EQ(entry.measuredItemCount(), std::nullopt);
    EXPECT_EQ(entry.excludedDescendantPaths(), (std::vector<std::string>{"/a", "/b"}));
    // Zero is a real measurement and must survive the rule that drops negative figures.
    EXPECT_EQ(row("/p", Status::Cleanable, 0).allocatedBytes(), 0);

    const CleanPreviewReport report({}, {}, std::nullopt, scan::AggregateReclaimable::unavailable(), -1, false);
    EXPECT_EQ(report.observedAllocatedBytes(), std::nullopt);
    EXPECT_EQ(report.sectionCount(), 0u);
}

TEST(CleanPreviewReportTest, SectionCountAndEqualityCoverEveryField) {
    // Sections are counted by distinct name and not by runs: A, B, A gives 2 even though the two A
    // rows are not next to each other.
    const auto report = reportOf({row("/a", Status::Cleanable, 1, "A"), row("/b", Status::Info, 1, "B"),
                                  row("/c", Status::Skipped, 1, "A")});
    EXPECT_EQ(report.sectionCount(), 2u);

    // These rows differ in nothing but their ID, which is enough to make the reports unequal.
    EXPECT_NE(reportOf({row("/a", Status::Cleanable, 1, "A", "X")}), reportOf({row("/a", Status::Cleanable, 1, "A", "Y")}));
    // The figure is 100 on both sides, so only the kind of estimate tells the reports apart.
    EXPECT_NE(reportOf({}, scan::AggregateReclaimable::exact(100)), reportOf({}, scan::AggregateReclaimable::upperBound(100)));
    EXPECT_EQ(reportOf({row("/a", Status::Review, 1)}), reportOf({row("/a", Status::Review, 1)}));
}

TEST(CleanPreviewReportTest, StatusTextsAreExactCaseNames) {
    // The text form is matched with its case, so "review" is found while "Cleanable" with a
    // capital is not.
    EXPECT_EQ(scan::fromRawValue<Status>("review"), Status::Review);
    EXPECT_EQ(scan::fromRawValue<Status>("Cleanable"), std::nullopt);
    EXPECT_EQ(scan::rawValue(Status::Summary), "summary");
    int removable = 0;
    // The loop runs over the whole enum, so a status added later and treated as removable changes
    // the sum and fails here.
    for (Status status : scan::allCases<Status>()) removable += isRemovableStatus(status) ? 1 : 0;
    EXPECT_EQ(removable, 2);
}

TEST(SmartCleanReviewPlanTest, SplitsRowsByStatusAndSelectsOnlySuggested) {
    // /d appears twice with different sizes. Both rows stay in the suggested list, giving 3
    // entries, while the default selection is a set of paths and holds /d once.
    const auto report = reportOf({row("/a", Status::Cleanable, 10), row("/b", Status::Review, 10),
                                  row("/c", Status::Info, 10), row("/d", Status::Cleanable, 10),
                                  row("/d", Status::Cleanable, 20)});
    const auto plan = SmartCleanReviewPlan::make(report);
    ASSERT_EQ(plan.suggested.size(), 3u);
    EXPECT_EQ(plan.suggested[0].path(), "/a");
    EXPECT_EQ(plan.suggested[1].path(), "/d");
    ASSERT_EQ(plan.needsReview.size(), 1u);
    EXPECT_EQ(plan.needsReview[0].path(), "/b");
    ASSERT_EQ(plan.excluded.size(), 1u);
    EXPECT_EQ(plan.defaultSelectedPaths(), (std::set<std::string>{"/a", "/d"}));
    // The excluded bucket does hold the Info row /c, but it offers nothing for selection.
    EXPECT_TRUE(plan.selectableEntries(SmartCleanReviewBucket::Excluded).empty());
    EXPECT_EQ(plan.selectableEntries(SmartCleanReviewBucket::NeedsReview), plan.needsReview);
    EXPECT_EQ(scan::fromRawValue<SmartCleanReviewBucket>("needsReview"), SmartCleanReviewBucket::NeedsReview);
    EXPECT_EQ(scan::fromRawValue<SmartCleanReviewBucket>("NeedsReview"), std::nullopt);
}

TEST(SmartCleanReviewPlanTest, ReviewItemFollowsStatusAndSize) {
    const scan::ScanItem cleanable = row("/x", Status::Cleanable, 100).reviewScanItem();
    EXPECT_EQ(cleanable.id().rawValue(), "11:smart-clean/x");
    EXPECT_EQ(cleanable.source(), scan::ScanItemSource::smartCleanup());
    EXPECT_EQ(cleanable.allocatedBytes(), scan::ByteMeasurement::exact(100));
    // The allocated size is exact, yet the same 100 bytes are only an upper bound on what removal
    // frees.
    EXPECT_EQ(cleanable.reclaimableBytes(), scan::ReclaimableBytes::upperBound(100));
    EXPECT_EQ(cleanable.risk(), scan::DeletionRisk::Safe);
    EXPECT_EQ(cleanable.kind(), scan::ScanItemKind::Directory);

    const scan::ScanItem review = row("/x", Status::Review, 100).reviewScanItem();
    // The identity does not depend on the status, so a row keeps its ID when it moves from
    // cleanable to review; only the risk rises.
    EXPECT_EQ(review.id(), cleanable.id());
    EXPECT_EQ(review.risk(), scan::DeletionRisk::Dangerous);
    EXPECT_EQ(review.deletionDisposition().method(), scan::DeletionMethod::Permanent);

    // A skipped row keeps its 100 bytes but is blocked by policy, so a known size alone does not
    // make it deletable.
    const scan::ScanItem skipped = row("/x", Status::Skipped, 100).reviewScanItem();
    EXPECT_EQ(skipped.deletionDisposition(),
              scan::DeletionDisposition::blocked(scan::NonDeletableRationale::SourcePolicy));
    EXPECT_EQ(skipped.risk(), scan::DeletionRisk::Protected);

    // A missing size must stay unavailable in both figures; turning it into 0 would present an
    // unmeasured location as an empty one.
    const scan::ScanItem unsized = row("/x", Status::Cleanable, std::nullopt).reviewScanItem();
    EXPECT_EQ(unsized.allocatedBytes(), scan::ByteMeasurement::unavailable());
    EXPECT_EQ(unsized.reclaimableBytes(), scan::ReclaimableBytes::unavailable());
    // A row a cleanup emptied was measured: it holds 0 bytes, not an unknown size.
    const scan::ScanItem emptied = row("/x", Status::Cleanable, 0).reviewScanItem();
    EXPECT_EQ(emptied.allocatedBytes(), scan::ByteMeasurement::exact(0));
    EXPECT_EQ(emptied.reclaimableBytes(), scan::ReclaimableBytes::upperBound(0));
}

class ReviewPresentationModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The tests below compare display text in English, so the language is pinned before each
        // test and not taken from the machine's settings.
        scan::AppLocalization::setStandardSources(
            {[] { return scan::AppLanguagePreference::English; }, [] { return std::vector<std::string>{}; }});
    }
};

TEST_F(ReviewPresentationModelTest, EmptyAndUnmatchedSelectionsGiveZeroBytes) {
    const auto none = ReviewPresentationModel::smartClean({}, {"/a"});
    EXPECT_EQ(none, ReviewPresentationModel::empty());
    EXPECT_EQ(none.selectedBytes, 0);

    // No row has the path /zzz, so nothing is selected and the size is a known 0, not unknown. The
    // total still counts the row that is there.
    const auto unmatched = ReviewPresentationModel::smartClean({row("/a", Status::Cleanable, 5)}, {"/zzz"});
    EXPECT_TRUE(unmatched.selectedIDs.empty());
    EXPECT_EQ(unmatched.selectedItems, 0);
    EXPECT_EQ(unmatched.selectedBytes, 0);
    EXPECT_EQ(unmatched.totalItems, 1);
}

TEST_F(ReviewPresentationModelTest, SelectionTotalsCountEachPathOnce) {
    // /a is listed twice, but a selection is made by path: 100 + 200 gives 300 bytes and 2 items,
    // not 400 and 3. The second /a row, at index 3, still shows as selected.
    const std::vector<CleanPreviewEntry> rows{row("/a", Status::Cleanable, 100), row("/b", Status::Review, 200),
                                              row("/c", Status::Skipped, 50), row("/a", Status::Cleanable, 100)};
    const auto model = ReviewPresentationModel::smartClean(rows, {"/a", "/b"});
    EXPECT_EQ(model.selectedItems, 2);
    EXPECT_EQ(model.selectedBytes, 300);
    EXPECT_TRUE(model.isSelected(model.items[3]));
    EXPECT_EQ(model.protectedItems, 1);
    EXPECT_EQ(model.requiresReviewItems, 1);
    EXPECT_TRUE(ReviewPresentationModel::isSelectable(model.items[1]));
    EXPECT_FALSE(ReviewPresentationModel::isSelectable(model.items[2]));
    EXPECT_EQ(model.selectedCapacityText(), "2 selected · " + scan::SizeText::bytes(300));

    // An unsized or informational row in the selection makes the size unknown (a measured
    // empty row is 0 bytes, not unknown).
    auto withEmpty = rows;
    withEmpty.push_back(row("/e", Status::Cleanable, std::nullopt));
    const auto unknown = ReviewPresentationModel::smartClean(withEmpty, {"/a", "/b", "/e"});
    EXPECT_EQ(unknown.selectedBytes, std::nullopt);
    EXPECT_EQ(unknown.selectedCapacityText(), "3 selected · Unknown");
    // /c has a measured size of 50, yet selecting it gives an unknown total, because a skipped
    // row's review item is blocked from deletion.
    EXPECT_EQ(ReviewPresentationModel::smartClean(rows, {"/c"}).selectedBytes, std::nullopt);
}

TEST_F(ReviewPresentationModelTest, CategoryRowsUseTheirOwnReviewItems) {
    const auto entry = CategoryCleanupEntry::make("a.bin", "/c/a.bin", "category", 4096, std::nullopt, false,
                                                  std::nullopt, std::nullopt, std::nullopt, std::nullopt);
    const auto model = ReviewPresentationModel::categoryCleanup({entry}, {"/c/a.bin"});
    ASSERT_EQ(model.items.size(), 1u);
    EXPECT_EQ(model.items[0], entry.reviewScanItem());
    EXPECT_EQ(model.selectedItems, 1);
    // The expected bytes come from the capacity summary over the same items, which ties the model
    // to that accounting without repeating its rules here.
    EXPECT_EQ(model.selectedBytes, scan::CapacitySummary::aggregate(model.items).reclaimable.bytes());
}

TEST_F(ReviewPresentationModelTest, MemberwiseRaisesNegativeCounts) {
    // All five negative numbers are raised to 0, the selected bytes included. This differs from a
    // preview entry, where a negative size becomes a missing one.
    const auto model = ReviewPresentationModel::make({}, {}, -5, -1, -1, -2, -3);
    EXPECT_EQ(model.totalItems, 0);
    EXPECT_EQ(model.selectedItems, 0);
    EXPECT_EQ(model.selectedBytes, 0);
    EXPECT_EQ(model.protectedItems, 0);
    EXPECT_EQ(model.requiresReviewItems, 0);
}

}  // namespace
}  // namespace sorvi::previews
