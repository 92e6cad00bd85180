#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/testing/ScopedVariable.h"
#include "plugins/photo-cleanup/PhotoCalendar.h"
#include "plugins/photo-cleanup/PhotoCleanupReport.h"
#include "plugins/photo-cleanup/tests/PhotoTestItems.h"

namespace sorvi::photocleanup::tests {
namespace {

using ::testing::ElementsAre;

std::vector<std::string> monthIds(const std::vector<PhotoMonth>& months) {
    std::vector<std::string> ids;
    for (const PhotoMonth& month : months) ids.push_back(month.id());
    return ids;
}

// A report as the scan builds it, months in UTC.
PhotoCleanupReport reportOf(std::vector<SimilarGroup> groups, std::vector<PhotoItem> screenshots, std::vector<PhotoItem> blurry,
                            std::vector<PhotoItem> all) {
    PhotoCleanupReport report;
    report.source = PhotoSourceKind::Library;
    report.scannedCount = static_cast<std::int64_t>(all.size());
    report.similarGroups = std::move(groups);
    report.screenshots = std::move(screenshots);
    report.blurry = std::move(blurry);
    PhotoCleanupReport::sortNewestFirst(all);
    report.all = std::move(all);
    report.months = PhotoCleanupReport::monthGroups(report.all, PhotoCalendar::gregorian("UTC"));
    report.generatedAt = atSeconds(1000);
    return report;
}

TEST(PhotoCleanupReportTest, EmptyReportHasNoFindingsGroupsOrMonths) {
    const PhotoCleanupReport report = reportOf({}, {}, {}, {});
    EXPECT_TRUE(report.months.empty());
    EXPECT_FALSE(report.hasFindings());
    EXPECT_TRUE(report.itemsToMeasure().empty());
    for (const PhotoCategory category : scan::allCases<PhotoCategory>()) EXPECT_TRUE(report.items(category).empty());
}

TEST(PhotoCleanupReportTest, NewestFirstIsStableAndPutsUndatedLast) {
    std::vector<PhotoItem> items{photo("u1"), photo("old", atSeconds(-50)), photo("same1", atSeconds(10)),
                                 photo("u2"), photo("new", atSeconds(99)), photo("same2", atSeconds(10))};
    PhotoCleanupReport::sortNewestFirst(items);
    EXPECT_THAT(names(items), ElementsAre("new", "same1", "same2", "old", "u1", "u2"));
}

TEST(PhotoCleanupReportTest, MonthGroupsSplitByCalendarMonthNewestFirstAndUndatedLast) {
    std::vector<PhotoItem> items{photo("jul1", utc(2021, 7, 1, 0, 0, 0)), photo("jul31", utc(2021, 7, 31, 23, 59, 59)),
                                 photo("none"), photo("jul2020", utc(2020, 7, 31, 23, 59, 59)),
                                 photo("jun30", utc(2021, 6, 30, 23, 59, 59))};
    PhotoCleanupReport::sortNewestFirst(items);
    const auto months = PhotoCleanupReport::monthGroups(items, PhotoCalendar::gregorian("UTC"));
    ASSERT_EQ(months.size(), 4u);
    EXPECT_THAT(names(months[0].items), ElementsAre("jul31", "jul1"));
    EXPECT_EQ(months[0].start, utc(2021, 7, 1));
    EXPECT_THAT(names(months[1].items), ElementsAre("jun30"));
    EXPECT_THAT(names(months[2].items), ElementsAre("jul2020"));
    EXPECT_EQ(months[2].start, utc(2020, 7, 1));
    EXPECT_THAT(names(months[3].items), ElementsAre("none"));
    EXPECT_FALSE(months[3].start.has_value());
    EXPECT_EQ(months[3].id(), "undated");
}

// The month id is the month start in seconds since 2001 in the zone the process has now.
TEST(PhotoCleanupReportTest, MonthIdsFollowTheCurrentTimeZone) {
    const std::vector<PhotoItem> items{photo("a", utc(2021, 7, 4, 9, 30)), photo("b")};
    {
        const sorvi::testing::ScopedVariable zone("TZ", "UTC");
        EXPECT_THAT(monthIds(PhotoCleanupReport::monthGroups(items, PhotoCalendar::current())),
                    ElementsAre("646790400.0", "undated"));
    }
    {
        const sorvi::testing::ScopedVariable zone("TZ", "Asia/Shanghai");
        EXPECT_THAT(monthIds(PhotoCleanupReport::monthGroups(items, PhotoCalendar::current())),
                    ElementsAre("646761600.0", "undated"));
    }
    // 23:30 UTC on the last day of June is already July a few hours east of UTC.
    const std::vector<PhotoItem> late{photo("late", utc(2021, 6, 30, 23, 30))};
    EXPECT_EQ(PhotoCleanupReport::monthGroups(late, PhotoCalendar::gregorian("UTC")).front().start, utc(2021, 6, 1));
    EXPECT_EQ(PhotoCleanupReport::monthGroups(late, PhotoCalendar::gregorian("Asia/Tokyo")).front().start,
              utc(2021, 6, 30, 15));
}

TEST(PhotoCleanupReportTest, MonthIdTextIsTheShortestDecimalOfSecondsSince2001) {
    EXPECT_EQ(photoMonthId(utc(2001, 1, 1)), "0.0");
    EXPECT_EQ(photoMonthId(utc(2000, 12, 1)), "-2678400.0");
    EXPECT_EQ(photoMonthId(utc(2001, 1, 1) + std::chrono::milliseconds(500)), "0.5");
    EXPECT_EQ(photoMonthId(std::nullopt), "undated");
}

TEST(PhotoCleanupReportTest, ItemsOfSimilarJoinTheGroupsInOrderAndFindingsAreMeasuredOnce) {
    const PhotoItem a = photo("a", atSeconds(0)), b = photo("b", atSeconds(5)),
                    c = photo("c", atSeconds(9));
    const PhotoItem d = photo("d", atSeconds(500)), e = photo("e", atSeconds(501));
    const PhotoItem shot = screenshot(photo("shot", atSeconds(3)));
    PhotoCleanupReport report = reportOf({SimilarGroup{{b, a, c}}, SimilarGroup{{e, d}}}, {shot}, {}, {a, b, c, d, e, shot});
    EXPECT_THAT(names(report.items(PhotoCategory::Similar)), ElementsAre("b", "a", "c", "e", "d"));
    EXPECT_TRUE(report.hasFindings());
    EXPECT_EQ(report.similarGroups[0].id(), idOf("b"));
    EXPECT_EQ(SimilarGroup{}.id(), "");

    // A photo listed twice is measured once, where it first occurs.
    report.blurry = {c, photo("blur")};
    EXPECT_THAT(names(report.itemsToMeasure()), ElementsAre("b", "a", "c", "e", "d", "shot", "blur"));

    const PhotoCleanupReport onlyBlurry = reportOf({}, {}, {photo("blur")}, {photo("blur")});
    EXPECT_TRUE(onlyBlurry.hasFindings());
}

TEST(PhotoCleanupReportTest, RemovingDropsGroupsLeftWithOnePhotoAndPromotesTheNextBest) {
    const PhotoItem a = photo("a", atSeconds(0)), b = photo("b", atSeconds(5)),
                    c = photo("c", atSeconds(9));
    const PhotoItem d = photo("d", atSeconds(500)), e = photo("e", atSeconds(501));
    const PhotoItem shot = screenshot(photo("shot", atSeconds(3)));
    const PhotoItem blur = photo("blur", utc(2020, 1, 1));
    const PhotoCleanupReport report =
        reportOf({SimilarGroup{{b, a, c}}, SimilarGroup{{e, d}}}, {shot}, {blur}, {a, b, c, d, e, shot, blur});

    const PhotoCleanupReport after = report.removing({idOf("b"), idOf("e"), idOf("blur")}, PhotoCalendar::gregorian("UTC"));
    ASSERT_EQ(after.similarGroups.size(), 1u);
    EXPECT_THAT(names(after.similarGroups[0].items), ElementsAre("a", "c"));
    EXPECT_THAT(names(after.screenshots), ElementsAre("shot"));
    EXPECT_TRUE(after.blurry.empty());
    EXPECT_THAT(names(after.all), ElementsAre("d", "c", "shot", "a"));  // d stays, though its group is gone
    EXPECT_THAT(monthIds(after.months), ElementsAre("646790400.0"));     // the 2020 month went with its photo
    EXPECT_EQ(after.scannedCount, 7);
    EXPECT_EQ(after.source, PhotoSourceKind::Library);
    EXPECT_EQ(after.generatedAt, report.generatedAt);
    // The report it came from is unchanged.
    EXPECT_EQ(report.all.size(), 7u);
    EXPECT_EQ(report.similarGroups.size(), 2u);
}

TEST(PhotoCleanupReportTest, WithSizesFillsOnlyMissingSizesEverywhere) {
    const PhotoItem a = photo("a", atSeconds(0)), b = bytes(photo("b", atSeconds(5)), 700);
    const PhotoItem shot = screenshot(photo("shot", atSeconds(3)));
    const PhotoItem other = photo("other", atSeconds(100));
    const PhotoCleanupReport report = reportOf({SimilarGroup{{b, a}}}, {shot}, {}, {a, b, shot, other});

    const PhotoCleanupReport sized =
        report.withSizes({{idOf("a"), 1000}, {idOf("b"), 5}, {idOf("other"), 42}}, PhotoCalendar::gregorian("UTC"));
    EXPECT_EQ(sized.similarGroups[0].items[0].byteSize, 700);  // a known size is never overwritten
    EXPECT_EQ(sized.similarGroups[0].items[1].byteSize, 1000);
    EXPECT_EQ(sized.screenshots[0].byteSize, std::nullopt);  // missing from the table
    ASSERT_THAT(names(sized.all), ElementsAre("other", "b", "shot", "a"));
    EXPECT_EQ(sized.all[0].byteSize, 42);
    EXPECT_EQ(sized.all[3].byteSize, 1000);  // the same size in its group and in all
    EXPECT_EQ(sized.months.size(), 1u);
    EXPECT_EQ(sized.months[0].items[3].byteSize, 1000);
    EXPECT_EQ(report.similarGroups[0].items[1].byteSize, std::nullopt);
}

TEST(PhotoCleanupReportTest, CategoriesAndSourceKindsKeepTheirRawValuesTitlesAndSymbols) {
    EXPECT_THAT(scan::allCases<PhotoCategory>(),
                ElementsAre(PhotoCategory::Similar, PhotoCategory::Screenshots, PhotoCategory::Blurry, PhotoCategory::All));
    EXPECT_THAT(findingCategories, ElementsAre(PhotoCategory::Similar, PhotoCategory::Screenshots, PhotoCategory::Blurry));
    EXPECT_EQ(scan::rawValue(PhotoCategory::Screenshots), "screenshots");
    EXPECT_EQ(scan::fromRawValue<PhotoCategory>("blurry"), PhotoCategory::Blurry);
    EXPECT_EQ(scan::fromRawValue<PhotoCategory>("Blurry"), std::nullopt);
    EXPECT_EQ(photoCategoryTitle(PhotoCategory::Similar), (scan::LocalizedText{"相似照片", "Similar Shots"}));
    EXPECT_EQ(photoCategoryTitle(PhotoCategory::Blurry), (scan::LocalizedText{"可能模糊", "Possibly Blurry"}));
    EXPECT_EQ(photoCategoryTitle(PhotoCategory::All), (scan::LocalizedText{"全部照片", "All Photos"}));
    EXPECT_EQ(photoCategoryTitle(PhotoCategory::Screenshots), (scan::LocalizedText{"截图", "Screenshots"}));
    EXPECT_EQ(photoCategorySymbol(PhotoCategory::Screenshots), "camera.viewfinder");
    EXPECT_EQ(photoCategorySymbol(PhotoCategory::All), "photo.on.rectangle");

    EXPECT_EQ(scan::rawValue(PhotoSourceKind::Folders), "folders");
    EXPECT_EQ(scan::fromRawValue<PhotoSourceKind>("library"), PhotoSourceKind::Library);
    EXPECT_EQ(scan::fromRawValue<PhotoSourceKind>("album"), std::nullopt);
}

TEST(PhotoCleanupReportTest, PhotosAreEqualOnlyWhenAllEightFieldsAre) {
    const PhotoItem base = bytes(photo("a", atSeconds(0)), 10);
    EXPECT_EQ(base, bytes(photo("a", atSeconds(0)), 10));
    EXPECT_EQ(std::hash<PhotoItem>{}(base), std::hash<PhotoItem>{}(bytes(photo("a", atSeconds(0)), 10)));

    std::vector<PhotoItem> changed(8, base);
    changed[0].reference = PhotoItem::Reference::asset(base.id());  // same text, other kind
    changed[1].name = std::nullopt;
    changed[2].date = std::nullopt;
    changed[3].pixelWidth = 1;
    changed[4].pixelHeight = 1;
    changed[5].byteSize = std::nullopt;
    changed[6].isScreenshot = true;
    changed[7].isFavorite = true;
    for (const PhotoItem& other : changed) {
        EXPECT_NE(other, base);
        EXPECT_NE(std::hash<PhotoItem>{}(other), std::hash<PhotoItem>{}(base));
    }
    EXPECT_EQ(changed[0].id(), base.id());  // the id is the text, whatever the kind
}

}  // namespace
}  // namespace sorvi::photocleanup::tests
