#include <gtest/gtest.h>

#include "plugins/photo-cleanup/PhotoCalendar.h"
#include "plugins/photo-cleanup/PhotoContentTexts.h"
#include "plugins/photo-cleanup/PhotoGridRows.h"
#include "plugins/photo-cleanup/PhotoReviewRules.h"
#include "plugins/photo-cleanup/tests/PhotoTestItems.h"

namespace sorvi::photocleanup {
namespace {

using namespace tests;
using Release = PhotoReviewMotion::Release;
using Kind = PhotoGridRows::Kind;
using scan::AppResolvedLanguage;

TEST(PhotoReviewMotion, AReleaseDecidesFromTheDecisionDistanceOn) {
    const struct {
        double dx;
        Release release;
    } cases[] = {{0, Release::SpringBack},    {129, Release::SpringBack}, {-129, Release::SpringBack},
                 {129.99, Release::SpringBack}, {130, Release::Keep},     {-130, Release::Remove},
                 {900, Release::Keep},        {-400, Release::Remove}};
    for (const auto& c : cases) EXPECT_EQ(PhotoReviewMotion::release(c.dx), c.release) << c.dx;
}

TEST(PhotoReviewMotion, StampsFadeInPastThirtyPointsAndAreOpaqueFromTheDecisionDistance) {
    const struct {
        double offset;
        double keep;
        double remove;
    } cases[] = {{0, 0, 0},       {30, 0, 0},       {-30, 0, 0},        {31, 31.0 / 130, 0}, {65, 0.5, 0},
                 {-65, 0, 0.5},   {129, 129.0 / 130, 0}, {130, 1, 0},   {-130, 0, 1},        {900, 1, 0},
                 {-900, 0, 1}};
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(PhotoReviewMotion::keepStampOpacity(c.offset), c.keep) << c.offset;
        EXPECT_DOUBLE_EQ(PhotoReviewMotion::removeStampOpacity(c.offset), c.remove) << c.offset;
    }
    EXPECT_DOUBLE_EQ(PhotoReviewMotion::rotation(-900, false), -900.0 / 22);
    EXPECT_DOUBLE_EQ(PhotoReviewMotion::rotation(-900, true), 0);
    EXPECT_DOUBLE_EQ(PhotoReviewMotion::drop(-900), 45);
}

ReviewSession sessionOf(std::vector<PhotoItem> items, std::size_t index) {
    ReviewSession session;
    session.items = std::move(items);
    session.index = index;
    return session;
}

TEST(PendingReviewDecision, AppliesOnlyToTheReviewAndPhotoItWasMadeFor) {
    const PendingReviewDecision pending{.review = 4, .index = 1, .remove = true};
    const auto open = sessionOf({photo("a"), photo("b"), photo("c")}, 1);
    EXPECT_TRUE(pending.appliesTo(4, open));
    // Closed during the fly-out.
    EXPECT_FALSE(pending.appliesTo(4, std::nullopt));
    // Closed and opened again: a new review, whatever its position.
    EXPECT_FALSE(pending.appliesTo(5, sessionOf({photo("a"), photo("b"), photo("c")}, 1)));
    EXPECT_FALSE((PendingReviewDecision{.review = 4, .index = 0}).appliesTo(5, sessionOf({photo("a")}, 0)));
    // Moved on (or back) meanwhile.
    EXPECT_FALSE(pending.appliesTo(4, sessionOf({photo("a"), photo("b"), photo("c")}, 2)));
    EXPECT_FALSE(pending.appliesTo(4, sessionOf({photo("a"), photo("b"), photo("c")}, 0)));
    // Nothing left to decide.
    EXPECT_FALSE((PendingReviewDecision{.review = 4, .index = 1}).appliesTo(4, sessionOf({photo("a")}, 1)));
}

TEST(PhotoGridColumns, AsManyColumnsAsFitBetweenTheirLimits) {
    const struct {
        double width;
        int count;
        double columnWidth;
    } cases[] = {{0, 1, 132},   {100, 1, 100},  {250, 1, 180},  {273, 1, 180},
                 {274, 2, 132}, {400, 2, 180},  {416, 3, 132},  {1000, 7, 940.0 / 7}};
    for (const auto& c : cases) {
        const auto columns = PhotoGridColumns::fitting(c.width);
        EXPECT_EQ(columns.count, c.count) << c.width;
        EXPECT_DOUBLE_EQ(columns.width, c.columnWidth) << c.width;
    }
}

TEST(PhotoGridRows, SectionsFlattenIntoHeaderAndTileRows) {
    const PhotoGridRows rows({3, 7, 1}, true, 3);
    const std::vector<PhotoGridRows::Row> expected{
        {Kind::Header, 0, 0, 0}, {Kind::Tiles, 0, 0, 3},  {Kind::Header, 1, 3, 0}, {Kind::Tiles, 1, 3, 3},
        {Kind::Tiles, 1, 6, 3},  {Kind::Tiles, 1, 9, 1},  {Kind::Header, 2, 10, 0}, {Kind::Tiles, 2, 10, 1}};
    ASSERT_EQ(rows.rowCount(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(rows.row(i), expected[i]) << i;

    const PhotoGridRows plain({100'000}, false, 7);
    EXPECT_EQ(plain.rowCount(), 14'286u);
    EXPECT_EQ(plain.row(0), (PhotoGridRows::Row{Kind::Tiles, 0, 0, 7}));
    EXPECT_EQ(plain.row(14'285), (PhotoGridRows::Row{Kind::Tiles, 0, 99'995, 5}));

    EXPECT_EQ(PhotoGridRows({}, true, 4).rowCount(), 0u);
    // Empty sections without headers take no row.
    const PhotoGridRows gaps({0, 2, 0, 1}, false, 2);
    ASSERT_EQ(gaps.rowCount(), 2u);
    EXPECT_EQ(gaps.row(1), (PhotoGridRows::Row{Kind::Tiles, 3, 2, 1}));
}

TEST(PhotoContentTexts, MonthTitlesInBothLanguages) {
    const auto december = utc(2026, 12, 1);
    EXPECT_EQ(PhotoContentTexts::monthTitle(december, AppResolvedLanguage::English, "UTC"), "December 2026");
    EXPECT_EQ(PhotoContentTexts::monthTitle(december, AppResolvedLanguage::Chinese, "UTC"), "2026年12月");
    EXPECT_EQ(PhotoContentTexts::monthTitle(std::nullopt, AppResolvedLanguage::English), "No Date");
    EXPECT_EQ(PhotoContentTexts::monthTitle(std::nullopt, AppResolvedLanguage::Chinese), "没有日期");
    // The month of the time zone the report was built in.
    EXPECT_EQ(PhotoContentTexts::monthTitle(utc(2026, 12, 1, 3), AppResolvedLanguage::English, "America/New_York"),
              "November 2026");
    EXPECT_EQ(PhotoContentTexts::monthCount(12), (LocalizedText{"12 张", "12 photos"}));
    EXPECT_EQ(PhotoContentTexts::monthCount(1), (LocalizedText{"1 张", "1 photo"}));
    EXPECT_EQ(PhotoContentTexts::monthCount(0), (LocalizedText{"0 张", "0 photos"}));
    const auto date = PhotoContentTexts::groupDate(utc(2021, 7, 4, 9, 30), AppResolvedLanguage::English, "UTC");
    EXPECT_NE(date.find("Jul 4, 2021"), std::string::npos) << date;
    EXPECT_NE(date.find("9:30"), std::string::npos) << date;
    EXPECT_NE(PhotoContentTexts::groupDate(utc(2021, 7, 4, 9, 30), AppResolvedLanguage::Chinese, "UTC").find("2021年7月4日"),
              std::string::npos);
}

TEST(PhotoContentTexts, TheEndOfAReviewSumsUpItsMarkedPhotos) {
    auto session = sessionOf({bytes(photo("a"), 1'500'000), photo("b"), bytes(photo("c"), 900'000)}, 3);
    EXPECT_EQ(markedAmong(session.items, {}), (PhotoTally{0, 0}));
    EXPECT_EQ(PhotoContentTexts::reviewSummary(0, 0),
              (LocalizedText{"你没有标记要清理的照片。", "You did not mark anything for removal."}));

    const auto tally = markedAmong(session.items, {idOf("a"), idOf("b"), idOf("elsewhere")});
    EXPECT_EQ(tally, (PhotoTally{2, 1'500'000}));
    EXPECT_EQ(PhotoContentTexts::reviewSummary(tally.count, tally.bytes),
              (LocalizedText{"标记清理 2 项，约 1.5 MB。回到列表就能清理。",
                             "Marked 2 items, about 1.5 MB. Remove them from the list."}));
    EXPECT_EQ(PhotoContentTexts::reviewSummary(1, 1'500'000),
              (LocalizedText{"标记清理 1 项，约 1.5 MB。回到列表就能清理。",
                             "Marked 1 item, about 1.5 MB. Remove it from the list."}));

    EXPECT_EQ(PhotoContentTexts::reviewPosition(0, 10), "1 / 10");
    EXPECT_EQ(PhotoContentTexts::reviewPosition(10, 10), "10 / 10");
    EXPECT_EQ(PhotoContentTexts::reviewPosition(0, 0), "0 / 0");
    EXPECT_FALSE(PhotoContentTexts::outcomeNotice(ReviewSession::Outcome::Plain));
    EXPECT_EQ(PhotoContentTexts::outcomeNotice(ReviewSession::Outcome::KeptLastInGroup)->en,
              "The last photo stays: the rest of its group is marked for removal, and each group keeps one.");
    EXPECT_EQ(PhotoContentTexts::withKey(PhotoContentTexts::removeButton(), PhotoContentTexts::removeKey),
              (LocalizedText{"删除  ←", "Remove  ←"}));
}

TEST(PhotoGroupCard, RemovingLineCountsTheGroupsMarkedPhotosWithTheirKnownSizes) {
    const SimilarGroup group{{bytes(photo("a"), 2'000'000), bytes(photo("b"), 1'000'000), photo("c"),
                              bytes(photo("d"), 500'000)}};
    EXPECT_EQ(markedAmong(group.items, {}).count, 0);
    const auto three = markedAmong(group.items, {idOf("b"), idOf("c"), idOf("d")});
    EXPECT_EQ(three, (PhotoTally{3, 1'500'000}));
    EXPECT_EQ(PhotoContentTexts::groupRemoving(three.count, three.bytes),
              (LocalizedText{"清理 3 张 · 1.5 MB", "Removing 3 · 1.5 MB"}));
    // Marked photos without a known size still show the line, at 0 KB.
    const auto unknown = markedAmong(group.items, {idOf("c")});
    EXPECT_EQ(PhotoContentTexts::groupRemoving(unknown.count, unknown.bytes).en, "Removing 1 · 0 KB");
    EXPECT_EQ(PhotoContentTexts::groupTitle(4), (LocalizedText{"4 张相似", "4 similar"}));
}

TEST(PhotoGroupCard, KeepBestOnlyLeavesTheBestPhotoUnmarkedAndTheOthersMarked) {
    const SimilarGroup group{{photo("a"), photo("b"), photo("c")}};
    PhotoIdSet selection{idOf("a"), idOf("other")};
    keepBestOnly(group, selection);
    EXPECT_EQ(selection, (PhotoIdSet{idOf("b"), idOf("c"), idOf("other")}));
    keepBestOnly(group, selection);
    EXPECT_EQ(selection, (PhotoIdSet{idOf("b"), idOf("c"), idOf("other")}));

    PhotoCleanupReport report;
    report.similarGroups = {group, SimilarGroup{{photo("x"), photo("y")}}};
    EXPECT_TRUE(isBestOfGroup(report, idOf("a")));
    EXPECT_TRUE(isBestOfGroup(report, idOf("x")));
    EXPECT_FALSE(isBestOfGroup(report, idOf("b")));
    EXPECT_FALSE(isBestOfGroup(PhotoCleanupReport{}, idOf("a")));
}

}  // namespace
}  // namespace sorvi::photocleanup
