/*
 * Checks the rules by which PhotoAnalysis turns photo items into findings: burst runs, groups of
 * similar photos, the order within a group, screenshots, blurry photos and the marks proposed for
 * them. The items are built in memory with chosen dates, sizes, prints and scores, so no image is
 * decoded. Many tests walk a table of cases and compare only the names, in order where order is
 * part of the rule. Limits are tested on both sides, as with 60 and 61 seconds or 19 and 20 bits.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <utility>

#include "plugins/photo-cleanup/PhotoAnalysis.h"
#include "plugins/photo-cleanup/tests/PhotoTestItems.h"

namespace sorvi::photocleanup::tests {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;
using Names = std::vector<std::string>;
using Groups = std::vector<Names>;

// Makes one item per pair and keeps the order given, which need not be the order of time; some
// cases rely on that.
std::vector<PhotoItem> dated(const std::vector<std::pair<std::string, std::int64_t>>& shots) {
    std::vector<PhotoItem> out;
    for (const auto& [id, seconds] : shots) out.push_back(photo(id, atSeconds(seconds)));
    return out;
}

// Names the photos p0, p1 and so on, so a name tells the position in time: in a burst of 41 the
// last is p40.
std::vector<PhotoItem> burst(int count, std::int64_t stepSeconds) {
    std::vector<PhotoItem> out;
    for (int k = 0; k < count; ++k) out.push_back(photo("p" + std::to_string(k), atSeconds(k * stepSeconds)));
    return out;
}

TEST(PhotoAnalysisTest, BurstRunsJoinPhotosAtMostSixtySecondsApart) {
    struct Case {
        const char* what;
        std::vector<PhotoItem> items;
        Groups runs;
    };
    // The limit applies to the gap between neighbours and includes 60 itself. In the third case c
    // lies 190 s after b and 200 s before d, so it stands alone, and a run needs at least two
    // photos.
    std::vector<Case> cases{
        {"60 s apart form a run", dated({{"a", 0}, {"b", 60}}), {{"a", "b"}}},
        {"61 s apart do not", dated({{"a", 0}, {"b", 61}}), {}},
        {"a lone photo between long gaps forms none", dated({{"a", 0}, {"b", 10}, {"c", 200}, {"d", 400}, {"e", 430}}),
         {{"a", "b"}, {"d", "e"}}},
        {"input order does not matter", dated({{"c", 20}, {"a", 0}, {"b", 10}}), {{"a", "b", "c"}}},
        {"equal dates keep their order", dated({{"y", 5}, {"x", 5}}), {{"y", "x"}}},
    };
    // A screenshot or an undated photo inside a burst neither joins nor splits it.
    std::vector<PhotoItem> interrupted = dated({{"a", 0}, {"b", 50}, {"c", 100}});
    // After this insertion the list is a, shot, b, c, so index 3 in the next line falls between b
    // and c. The run expected spans 100 s, which shows that its total length is not held to 60 s.
    interrupted.insert(interrupted.begin() + 1, screenshot(photo("shot", atSeconds(25))));
    interrupted.insert(interrupted.begin() + 3, photo("undated"));
    cases.push_back({"screenshots and undated photos are left out", interrupted, {{"a", "b", "c"}}});
    for (const Case& c : cases) EXPECT_EQ(names(PhotoAnalysis::burstRuns(c.items)), c.runs) << c.what;
}

TEST(PhotoAnalysisTest, BurstRunsHoldAtMostFortyPhotos) {
    // One second apart, all 41 would be a single run if there were no limit. The cut at 40 leaves
    // p40 alone, and one photo makes no run.
    const auto of41 = PhotoAnalysis::burstRuns(burst(41, 1));
    ASSERT_EQ(of41.size(), 1u);
    EXPECT_EQ(of41[0].size(), 40u);
    EXPECT_EQ(names(of41[0]).back(), "p39");  // the 41st is dropped

    // With one photo more, the remainder has two members and becomes a run of its own.
    const auto of42 = PhotoAnalysis::burstRuns(burst(42, 1));
    ASSERT_EQ(of42.size(), 2u);
    EXPECT_EQ(of42[0].size(), 40u);
    EXPECT_THAT(names(of42[1]), ElementsAre("p40", "p41"));
}

// Distances by pair of names, in either order; pairs not listed have none.
PhotoAnalysis::PairDistance distances(const std::vector<PhotoItem>& run, std::map<std::pair<std::string, std::string>, float> table,
                                      std::vector<std::pair<std::size_t, std::size_t>>* asked = nullptr) {
    // The function holds its own copies of the run and the table, so it can outlive the arguments.
    // The asked list is only pointed to and has to live as long as the calls do.
    return [run, table = std::move(table), asked](std::size_t i, std::size_t j) -> std::optional<float> {
        // Noted before the lookup, so that pairs without a distance are recorded as well.
        if (asked) asked->emplace_back(i, j);
        const std::string a = names({run[i]}).front(), b = names({run[j]}).front();
        if (const auto found = table.find({a, b}); found != table.end()) return found->second;
        if (const auto found = table.find({b, a}); found != table.end()) return found->second;
        return std::nullopt;
    };
}

TEST(PhotoAnalysisTest, SimilarGroupsAreTheConnectedPartsBelowTheThreshold) {
    const auto run = dated({{"a", 0}, {"b", 1}, {"c", 2}, {"d", 3}});
    std::vector<std::pair<std::size_t, std::size_t>> asked;
    // A–B and B–C are close, A–C is not: the chain makes one group; D is alone.
    const auto groups = PhotoAnalysis::similarGroups(
        run, distances(run, {{{"a", "b"}, 0.2f}, {{"b", "c"}, 0.25f}, {{"a", "c"}, 0.5f}, {{"c", "d"}, 0.6f}}, &asked),
        PhotoAnalysis::similarityThreshold);
    EXPECT_EQ(names(groups), (Groups{{"a", "b", "c"}}));
    // Four photos make 4 × 3 / 2 = 6 pairs. Each is asked once, with the smaller index first,
    // including those for which the table has no distance.
    EXPECT_THAT(asked, ElementsAre(std::pair<std::size_t, std::size_t>{0, 1}, std::pair<std::size_t, std::size_t>{0, 2},
                                   std::pair<std::size_t, std::size_t>{0, 3}, std::pair<std::size_t, std::size_t>{1, 2},
                                   std::pair<std::size_t, std::size_t>{1, 3}, std::pair<std::size_t, std::size_t>{2, 3}));

    const auto pair = dated({{"a", 0}, {"b", 1}});
    // The distance has to be strictly below the threshold; a pair exactly at 0.3 stays apart.
    EXPECT_THAT(PhotoAnalysis::similarGroups(pair, distances(pair, {{{"a", "b"}, 0.3f}}), 0.3f), IsEmpty());
    EXPECT_THAT(PhotoAnalysis::similarGroups(pair, distances(pair, {{{"a", "b"}, 0.30000001f}}), 0.3f), IsEmpty());
    // 0.29999998f is the last float before 0.3f, so this is the closest pair that still joins.
    EXPECT_EQ(names(PhotoAnalysis::similarGroups(pair, distances(pair, {{{"a", "b"}, 0.29999998f}}), 0.3f)), (Groups{{"a", "b"}}));
    EXPECT_THAT(PhotoAnalysis::similarGroups(pair, distances(pair, {}), 0.3f), IsEmpty());  // the comparison failed
}

TEST(PhotoAnalysisTest, SimilarGroupsComparePrintsAndSortGroupsByTheirOldestPhoto) {
    // Run order is time order; the second component starts earlier than the first's second photo.
    const auto run = dated({{"a", 0}, {"x", 1}, {"b", 2}, {"y", 3}, {"n", 4}, {"q", 5}});
    // A distance is the number of differing bits out of 64. Here b and x both join a, and y joins
    // through x (4 / 64 = 0.0625) although it is 20 bits from a. n is at least 20 bits from each
    // of the others and stays out, as does q.
    FeaturePrintTable prints{
        {idOf("a"), FeaturePrint(0)},
        {idOf("b"), FeaturePrint(0xFFF)},                  // 12 bits from a: 0.1875
        {idOf("x"), FeaturePrint(0xFFFF'0000'0000'0000)},  // 16 bits from a, 28 from b
        {idOf("y"), FeaturePrint(0xFFFF'0000'000F'0000)},  // 4 bits from x
        {idOf("n"), FeaturePrint(0x0000'00FF'FFF0'0000)},  // 20 bits from a: 0.3125 is not below 0.3
    };  // q has no print
    EXPECT_FLOAT_EQ(prints.at(idOf("a")).distance(prints.at(idOf("x"))), 0.25f);
    const auto groups = PhotoAnalysis::similarGroups(run, prints, PhotoAnalysis::similarityThreshold);
    // The members come in the order of the run, not in the order in which the links were found.
    EXPECT_EQ(names(groups), (Groups{{"a", "x", "b", "y"}}));

    // 19 differing bits are below the threshold, 20 are not.
    const auto pair = dated({{"a", 0}, {"b", 1}});
    // 0x7FFFF has 19 bits set, and 19 / 64 = 0.296875; 0xFFFFF has 20, and 20 / 64 = 0.3125.
    EXPECT_EQ(PhotoAnalysis::similarGroups(pair, {{idOf("a"), FeaturePrint(0)}, {idOf("b"), FeaturePrint(0x7FFFF)}}, 0.3f).size(), 1u);
    EXPECT_THAT(PhotoAnalysis::similarGroups(pair, {{idOf("a"), FeaturePrint(0)}, {idOf("b"), FeaturePrint(0xFFFFF)}}, 0.3f), IsEmpty());
    EXPECT_THAT(PhotoAnalysis::similarGroups(pair, FeaturePrintTable{}, 0.3f), IsEmpty());

    // Two separate groups come by the date of their first photo.
    const auto two = dated({{"c", 0}, {"d", 1}, {"e", 2}, {"f", 3}});
    // The two groups interleave in time: c and e have equal prints, d and f have the opposite one,
    // and across the groups all 64 bits differ. The group of c comes first because c is older than
    // d.
    const FeaturePrintTable apart{{idOf("c"), FeaturePrint(0)},
                                  {idOf("e"), FeaturePrint(0)},
                                  {idOf("d"), FeaturePrint(~std::uint64_t{0})},
                                  {idOf("f"), FeaturePrint(~std::uint64_t{0})}};
    EXPECT_EQ(names(PhotoAnalysis::similarGroups(two, apart, 0.3f)), (Groups{{"c", "e"}, {"d", "f"}}));
}

TEST(PhotoAnalysisTest, BestFirstPutsFavouritesThenSharpEnoughThenLargerThenSharperThenNewer) {
    struct Case {
        const char* what;
        std::vector<PhotoItem> group;
        SharpnessTable scores;
        Names best;
    };
    // Photos not listed get no entry at all, which is different from a score of 0.
    const auto scored = [](std::initializer_list<std::pair<const char*, double>> entries) {
        SharpnessTable table;
        for (const auto& [id, score] : entries) table[idOf(id)] = score;
        return table;
    };
    // The cases follow the order of the rules, and each rule decides only where the earlier ones
    // tie. Sharp enough means at least 0.9 of the best score in the group: beside 100 the line is
    // 90, so 95 and 90 pass and may win by their pixels, while 80 loses despite having twice as
    // many. The favourite in the first case wins with a score of 10 against 500.
    const std::vector<Case> cases{
        {"a favourite beats a sharper, larger photo",
         {pixels(photo("sharp"), 8000, 6000), favourite(pixels(photo("fav"), 100, 100))},
         scored({{"sharp", 500}, {"fav", 10}}),
         {"fav", "sharp"}},
        {"95 is sharp enough beside 100, so the larger wins",
         {pixels(photo("s100"), 100, 100), pixels(photo("s95"), 200, 100)},
         scored({{"s100", 100}, {"s95", 95}}),
         {"s95", "s100"}},
        {"80 is not sharp enough beside 100",
         {pixels(photo("s80"), 200, 100), pixels(photo("s100"), 100, 100)},
         scored({{"s100", 100}, {"s80", 80}}),
         {"s100", "s80"}},
        {"exactly 0.9 of the best is sharp enough",
         {pixels(photo("s100"), 100, 100), pixels(photo("s90"), 200, 100)},
         scored({{"s100", 100}, {"s90", 90}}),
         {"s90", "s100"}},
        {"equal pixels: the higher score",
         {photo("low"), photo("high")},
         scored({{"low", 96}, {"high", 100}}),
         {"high", "low"}},
        {"no scores: more pixels first, then the newer, undated last",
         {photo("old", atSeconds(0)), photo("undated"), pixels(photo("big", atSeconds(0)), 9000, 3024),
          photo("new", atSeconds(5))},
         {},
         {"big", "new", "old", "undated"}},
        {"photos no rule tells apart keep their order",
         {photo("first", atSeconds(1)), photo("second", atSeconds(1))},
         scored({{"first", 50}, {"second", 50}}),
         {"first", "second"}},
    };
    for (const Case& c : cases) EXPECT_EQ(names(PhotoAnalysis::orderedBestFirst(c.group, c.scores)), c.best) << c.what;
    EXPECT_THAT(PhotoAnalysis::orderedBestFirst({}, {}), IsEmpty());
}

TEST(PhotoAnalysisTest, ScreenshotsAreListedOldestFirstWithUndatedOnesAtTheHead) {
    // Given out of order, with one ordinary photo that has to be left out. An undated screenshot
    // goes to the front here, whereas an undated photo goes last when a group is ordered best
    // first.
    const std::vector<PhotoItem> items{screenshot(photo("new", atSeconds(50))), photo("photo", atSeconds(0)),
                                       screenshot(photo("old", atSeconds(-50))),
                                       screenshot(photo("undated"))};
    EXPECT_THAT(names(PhotoAnalysis::screenshots(items)), ElementsAre("undated", "old", "new"));
}

TEST(PhotoAnalysisTest, BlurryPhotosAreScoredBelowNinetyAndNotScreenshotsFavouritesOrExcluded) {
    // Each photo tests one condition. The screenshot and the favourite score 1 and the excluded
    // photo 5, so they would be listed if only the score counted.
    const std::vector<PhotoItem> items{photo("soft"),          photo("softer"),         photo("exactly90"),
                                       photo("unscored"),      photo("grouped"),        screenshot(photo("shot")),
                                       favourite(photo("fav")), photo("flat"), photo("sharp")};
    // Exactly 90 is not blurry, and a photo without an entry is not judged. A score of 0.0 is a
    // real score, so "flat" is listed, and the lowest score comes first.
    const SharpnessTable scores{{idOf("soft"), 60},  {idOf("softer"), 12}, {idOf("exactly90"), 90.0}, {idOf("grouped"), 5},
                                {idOf("shot"), 1},   {idOf("fav"), 1},     {idOf("flat"), 0.0},       {idOf("sharp"), 400}};
    EXPECT_THAT(names(PhotoAnalysis::blurryPhotos(items, scores, {idOf("grouped")})), ElementsAre("flat", "softer", "soft"));
}

TEST(PhotoAnalysisTest, DefaultSelectionTakesGroupRestsAndScreenshotsThirtyDaysOld) {
    // Passed in as a fixed time, so the age limit can be tested to the second without the clock.
    const Instant now = atSeconds(100'000'000);
    const auto daysAgo = [&](std::chrono::seconds age) { return std::optional<Instant>(now - age); };
    const std::chrono::seconds thirtyDays = PhotoAnalysis::screenshotSelectionAge;
    PhotoCleanupReport report;
    // The first photo of a group is the one to keep, so "best" and "lonely" stay unmarked. A
    // favourite is not marked either, wherever it stands in the group.
    report.similarGroups = {SimilarGroup{{photo("best"), photo("second"), favourite(photo("favInGroup")), photo("third")}},
                            SimilarGroup{{photo("lonely")}}};
    // An age of exactly the limit is marked, one second less is not. The favourite and the undated
    // screenshot stay unmarked, however old the first one is.
    report.screenshots = {screenshot(photo("old", daysAgo(thirtyDays))),
                          screenshot(photo("younger", daysAgo(thirtyDays - std::chrono::seconds(1)))),
                          screenshot(photo("ancient", daysAgo(thirtyDays * 10))),
                          favourite(screenshot(photo("favShot", daysAgo(thirtyDays * 10)))),
                          screenshot(photo("undatedShot"))};
    // Blurry photos are reported but not proposed, so this one is missing from the expected marks.
    report.blurry = {photo("blurry")};
    EXPECT_THAT(PhotoAnalysis::defaultSelection(report, now),
                UnorderedElementsAre(idOf("second"), idOf("third"), idOf("old"), idOf("ancient")));
}

TEST(PhotoAnalysisTest, KeepingOnePerGroupDeselectsTheBestOfWhollySelectedGroupsOnly) {
    const std::vector<SimilarGroup> groups{SimilarGroup{{photo("a1"), photo("a2"), photo("a3")}},
                                           SimilarGroup{{photo("b1"), photo("b2")}}};
    // All of the first group is marked, so its first photo a1 loses its mark. The second group
    // still has b1 unmarked and is left alone, and x, which is in no group, passes through.
    EXPECT_THAT(PhotoAnalysis::keepingOnePerGroup({idOf("a1"), idOf("a2"), idOf("a3"), idOf("b2"), idOf("x")}, groups),
                UnorderedElementsAre(idOf("a2"), idOf("a3"), idOf("b2"), idOf("x")));
    // Neither group is wholly marked, so nothing changes, even though b1 is the first of its
    // group.
    EXPECT_THAT(PhotoAnalysis::keepingOnePerGroup({idOf("a2"), idOf("a3"), idOf("b1")}, groups),
                UnorderedElementsAre(idOf("a2"), idOf("a3"), idOf("b1")));
    EXPECT_THAT(PhotoAnalysis::keepingOnePerGroup({}, groups), IsEmpty());
    EXPECT_THAT(PhotoAnalysis::keepingOnePerGroup({idOf("b1"), idOf("b2")}, groups), UnorderedElementsAre(idOf("b2")));
}

// Two photos of a group that are one file (one device and inode under two paths) count as one:
// marking every other path of the file the group keeps would remove it all the same, so those
// marks give way, and the proposal after a scan never marks the kept file under another path.
TEST(PhotoAnalysisTest, EveryGroupKeepsOneFileNotOnlyOnePath) {
    // The first number is the same for all items, so two of them are one file exactly when their
    // inodes match.
    const auto file = [](PhotoItem item, std::uint64_t inode) {
        item.fileIdentity = scan::FileIdentity{7, inode};
        return item;
    };
    // "a" and "a-link" are one file; "b" is another.
    const std::vector<SimilarGroup> groups{
        SimilarGroup{{file(photo("a"), 1), file(photo("a-link"), 1), file(photo("b"), 2)}}};
    struct Case {
        PhotoIdSet marked;
        PhotoIdSet kept;
    };
    // Each row gives the marks that go in and those that come out. In the second row "a" is
    // unmarked, so its file is the one kept; the mark on "a-link" names that same file and is
    // dropped, while "b" keeps its mark.
    const std::vector<Case> cases{
        {{idOf("a-link")}, {}},                                  // the file "a" stays unmarked
        {{idOf("a-link"), idOf("b")}, {idOf("b")}},              // likewise
        {{idOf("a"), idOf("a-link")}, {idOf("a"), idOf("a-link")}},  // "b" is kept
        {{idOf("a"), idOf("a-link"), idOf("b")}, {idOf("b")}},   // whole: the first file stays, under both paths
        {{idOf("b")}, {idOf("b")}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PhotoAnalysis::keepingOnePerGroup(c.marked, groups), c.kept) << ::testing::PrintToString(c.marked);
    }
    PhotoCleanupReport report;
    report.similarGroups = groups;
    // "a" is kept as the first of the group and "a-link" is the same file, which leaves only "b"
    // to propose.
    EXPECT_THAT(PhotoAnalysis::defaultSelection(report, atSeconds(0)), UnorderedElementsAre(idOf("b")));
}

TEST(PhotoAnalysisTest, ScreenshotsAreKnownByTheirNameOrTheUserComment) {
    struct Case {
        std::string name;
        std::optional<std::string> comment;
        bool screenshot;
    };
    // Either sign is enough. The name has to begin with a known prefix, in any letter case, so "My
    // screenshot.png" does not count. The comment has to be the whole word, again in any case, so
    // a plural or a leading space fails. A name that matches wins even beside an unrelated comment
    // such as "Holiday".
    const std::vector<Case> cases{
        {"Screen Shot 2021-07-04 at 09.30.00.png", std::nullopt, true},
        {"SCREEN shot.png", std::nullopt, true},
        {"Screenshot from 2024-05-01 10-11-12.png", std::nullopt, true},
        {"screenshot_20240501.jpg", std::nullopt, true},
        {"My screenshot.png", std::nullopt, false},
        {"IMG_0001.jpg", std::string("SCREENSHOT"), true},
        {"IMG_0001.jpg", std::string("screenshot"), true},
        {"IMG_0001.jpg", std::string("Screenshots"), false},
        {"IMG_0001.jpg", std::string(" Screenshot"), false},
        {"IMG_0001.jpg", std::nullopt, false},
        {"截屏2021-07-04 09.30.00.png", std::string("Holiday"), true},
        {"屏幕快照 2019-01-01.png", std::nullopt, true},
        {"螢幕截圖 2022-03-03.png", std::nullopt, true},
        {"スクリーンショット 2022-03-03.png", std::string("Screenshots"), true},
        {"照片截屏.png", std::nullopt, false},
        {"\xFF\xFEscreenshot.png", std::nullopt, false},  // bytes that are not UTF-8 are not the prefix
        {"", std::nullopt, false},
    };
    for (const Case& c : cases) EXPECT_EQ(PhotoAnalysis::isScreenshot(c.name, c.comment), c.screenshot) << c.name;
}

}  // namespace
}  // namespace sorvi::photocleanup::tests
