/*
 * Exercises HiddenSpaceInsightScanner::snapshot on a home built in a temporary folder, with a fake
 * system standing in for the snapshot listing and the volume figures. A test fills the folders,
 * sets file times relative to a fixed clock, sets the fake's answers and then compares the notices
 * of the returned report. Sizes are compared as disk blocks, so the tests that need a large cache
 * reserve real blocks for it. Files, times and fake answers have to be in place before the
 * snapshot is taken.
 */
#include "core/previews/HiddenSpaceInsights.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "core/scan-model/AppLocalization.h"
#include "platform/testing/TempDir.h"

namespace sorvi::previews {
namespace {

using InsightKind = HiddenSpaceInsight::Kind;
using Clock = std::chrono::system_clock;

// Answers with whatever the test put in its fields. Untouched, it lists no snapshots and has no
// volume figures, so neither kind of notice can come from it.
class FakeHiddenSpaceSystem final : public HiddenSpaceSystem {
public:
    std::vector<std::string> lines;
    std::optional<VolumeFigures> figures;
    // Counts how often the scanner asked for the listing, which tells an empty answer from a
    // question never put.
    int listings = 0;

    std::vector<std::string> localSnapshotLines() override {
        ++listings;
        return lines;
    }
    std::optional<VolumeFigures> volumeFigures(const std::string&) override { return figures; }
};

// Sets only the modification time: UTIME_OMIT leaves the access time alone, and
// AT_SYMLINK_NOFOLLOW makes a link change itself rather than its target. Fractions of a second are
// dropped. A failed assertion here leaves this helper only, and the calling test runs on.
void setModified(const std::string& path, Clock::time_point when) {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(when.time_since_epoch()).count();
    struct timespec times[2] = {{0, UTIME_OMIT}, {seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

class HiddenSpaceInsightsTest : public ::testing::Test {
protected:
    // Pins the language to English, since the tests compare texts word for word and the machine's
    // own language must not decide them.
    void SetUp() override {
        scan::AppLocalization::setStandardSources(
            {[] { return scan::AppLanguagePreference::English; }, [] { return std::vector<std::string>{}; }});
    }
    // Has to stay above home, which is initialised from it.
    testing::TempDir dir{"sorvi-hidden"};
    std::string home = dir / "home";
    FakeHiddenSpaceSystem system;
    // A fixed whole second, so ages come out exact. Files just written carry the real clock's time
    // instead, so a test that depends on a download's age must set it with setModified.
    Clock::time_point now = Clock::time_point(std::chrono::seconds(2'000'000'000));
};

TEST_F(HiddenSpaceInsightsTest, QuietHomeGivesNoNotices) {
    dir.writeFile("home/Downloads/new.zip", "fresh");
    dir.makeDir("home/Library/Application Support/MobileSync/Backup");  // exists, holds 0 bytes
    // Far too small for a developer cache notice; the caches that raise one in the other tests
    // hold a little over 16 MiB.
    dir.writeFile("home/.npm/_cacache/index", std::string(1000, 'n'));
    setModified(home + "/Downloads/new.zip", now);
    // The purgeable amount is the second figure minus the first, here one byte short of the
    // threshold.
    system.figures = HiddenSpaceSystem::VolumeFigures{0, HiddenSpaceInsightScanner::purgeableThreshold - 1};
    const auto report = HiddenSpaceInsightScanner::snapshot(
        home, {.now = now, .includeVolumePurgeable = true, .layout = platform::HomeLayout::macOS(home)}, system);
    EXPECT_TRUE(report.insights.empty());
    EXPECT_EQ(system.listings, 1);
}

TEST_F(HiddenSpaceInsightsTest, EveryNoticeInItsFixedOrder) {
    dir.writeFile("home/Library/Application Support/MobileSync/Backup/device/Manifest.db", std::string(5000, 'b'));
    // Age is tested strictly: a file modified exactly at the cutoff is not stale, one modified a
    // second earlier is.
    const auto cutoff = now - std::chrono::seconds(HiddenSpaceInsightScanner::staleDownloadAge);
    dir.writeFile("home/Downloads/at-cutoff.dmg", "x");
    dir.writeFile("home/Downloads/old/setup.pkg.zip", std::string(3000, 'o'));
    dir.writeFile("elsewhere/ancient.iso", std::string(9000, 'a'));
    dir.makeSymlink(dir / "elsewhere/ancient.iso", "home/Downloads/link.iso");
    setModified(home + "/Downloads/at-cutoff.dmg", cutoff);
    setModified(home + "/Downloads/old/setup.pkg.zip", cutoff - std::chrono::seconds(1));
    // The link's target is well past the cutoff, so following the link would raise the stale count
    // from 1 to 2.
    setModified(dir / "elsewhere/ancient.iso", cutoff - std::chrono::hours(1000));
    // Five lines give three snapshots: the heading and the blank line are dropped, while the
    // system update's snapshot counts beside the two Time Machine ones.
    system.lines = {"Snapshots for disk /:", "com.apple.TimeMachine.2026-01-01-000000.local", "   ",
                    "com.apple.os.update-ABC", "com.apple.TimeMachine.2026-01-02-000000.local"};
    // 1000 + threshold - 1000 is exactly the threshold, which is already enough for a notice.
    system.figures = HiddenSpaceSystem::VolumeFigures{1000, 1000 + HiddenSpaceInsightScanner::purgeableThreshold};
    const std::string cache = home + "/.cargo/registry/cache/big.crate";
    {
        dir.makeDir("home/.cargo/registry/cache");
        const int fd = ::open(cache.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        // Reserves the blocks without writing the data. A file merely extended to this length
        // could be sparse and occupy almost nothing on disk. The call returns its error number,
        // hence the comparison with 0.
        ASSERT_EQ(::posix_fallocate(fd, 0, 16 * 1024 * 1024 + 4096), 0);
        ::close(fd);
    }

    const auto report = HiddenSpaceInsightScanner::snapshot(
        home, {.now = now, .includeVolumePurgeable = true, .layout = platform::HomeLayout::macOS(home)}, system);
    // Stops the test on a wrong count, because the checks below index up to 4.
    ASSERT_EQ(report.insights.size(), 5u);
    EXPECT_EQ(report.insights[0].kind, InsightKind::IosBackup);
    EXPECT_EQ(report.insights[0].byteCount,
              testing::allocatedBytes(home + "/Library/Application Support/MobileSync/Backup/device/Manifest.db"));
    EXPECT_EQ(report.insights[0].destination, "analyze");
    EXPECT_EQ(report.insights[1].kind, InsightKind::StaleDownloads);
    EXPECT_EQ(report.insights[1].itemCount, 1);  // not the file at the cutoff, not the link
    EXPECT_EQ(report.insights[1].byteCount, testing::allocatedBytes(home + "/Downloads/old/setup.pkg.zip"));
    EXPECT_EQ(report.insights[2].kind, InsightKind::TimeMachineSnapshots);
    EXPECT_EQ(report.insights[2].itemCount, 3);
    // rfind with position 0 tests for a prefix, so the rest of the sentence may change freely.
    EXPECT_EQ(report.insights[2].detail.rfind("This computer has 3 APFS snapshots.", 0), 0u);
    // Every notice carries both languages, so a page can follow a language switch without a scan.
    EXPECT_EQ(report.insights[2].detailIn(scan::AppResolvedLanguage::Chinese).rfind("这台电脑有 3 个 APFS 快照。", 0), 0u);
    EXPECT_EQ(report.insights[1].titleIn(scan::AppResolvedLanguage::Chinese), "下载里超过 90 天的文件");
    EXPECT_EQ(report.insights[1].titleIn(scan::AppResolvedLanguage::English), "Downloads older than 90 days");
    for (const auto& insight : report.insights) {
        EXPECT_TRUE(insight.titleText && insight.detailText) << insight.title;
    }
    EXPECT_EQ(report.insights[3].kind, InsightKind::PurgeableSpace);
    EXPECT_EQ(report.insights[3].byteCount, HiddenSpaceInsightScanner::purgeableThreshold);
    EXPECT_EQ(report.insights[4].kind, InsightKind::DeveloperCaches);
    EXPECT_EQ(report.insights[4].byteCount, testing::allocatedBytes(cache));
    EXPECT_EQ(report.insights[4].destination, "clean");
    EXPECT_EQ(report.insights[4].path, std::nullopt);
}

TEST_F(HiddenSpaceInsightsTest, EditorCachesOfTheCatalogueCountByDefault) {
    const auto locations = HiddenSpaceInsightScanner::developerCacheURLs(platform::HomeLayout::macOS(home));
    // The first eight entries, indexes 0 to 7, are the package and build caches ending with
    // cargo's; the thirty catalogue entries follow from index 8.
    ASSERT_EQ(locations.size(), 8u + 30u);
    EXPECT_EQ(locations[7], home + "/.cargo/registry/cache");
    EXPECT_EQ(locations[8], home + "/Library/Application Support/Cursor/Cache");
    EXPECT_EQ(locations.back(), home + "/Library/Caches/com.microsoft.playwright");

    // Only an editor cache holds data: it alone must raise the notice.
    const std::string cache = home + "/Library/Application Support/Cursor/Cache/blob";
    dir.makeDir("home/Library/Application Support/Cursor/Cache");
    const int fd = ::open(cache.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::posix_fallocate(fd, 0, 16 * 1024 * 1024 + 4096), 0);
    ::close(fd);
    // An empty snapshot list and no purgeable check silence the other sources, so the one notice
    // can only come from the cache.
    const auto report = HiddenSpaceInsightScanner::snapshot(
        home,
        {.now = now,
         .localSnapshotNames = std::vector<std::string>{},
         .includeVolumePurgeable = false,
         .layout = platform::HomeLayout::macOS(home)},
        system);
    ASSERT_EQ(report.insights.size(), 1u);
    EXPECT_EQ(report.insights[0].kind, InsightKind::DeveloperCaches);
    EXPECT_EQ(report.insights[0].byteCount, testing::allocatedBytes(cache));
}

// A Linux home: the package managers' caches count where they live here, Xcode's folders (which
// this platform does not have) never do, and the notice names only what a Linux home can hold.
TEST_F(HiddenSpaceInsightsTest, DeveloperCachesOfALinuxHomeNameNoMacTool) {
    // An assertion that fails in here returns from the lambda, not from the test.
    const auto allocate = [&](const std::string& folder, const std::string& name) {
        dir.makeDir(folder);
        const std::string path = dir / folder + "/" + name;
        const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::posix_fallocate(fd, 0, 16 * 1024 * 1024 + 4096), 0);
        ::close(fd);
    };
    allocate("home/.cache/yarn/v6", "big.tgz");
    // Same size as the yarn file, so counting it by mistake would double the byte count checked
    // below.
    allocate("home/Library/Developer/Xcode/DerivedData/App", "big.o");
    // No layout is passed, so the scanner uses its own default for this home. The empty editor
    // list keeps the catalogue's caches out.
    const auto report = HiddenSpaceInsightScanner::snapshot(
        home,
        {.now = now,
         .localSnapshotNames = std::vector<std::string>{},
         .includeVolumePurgeable = false,
         .aiEditorCachePaths = std::vector<std::string>{}},
        system);
    ASSERT_EQ(report.insights.size(), 1u);
    const HiddenSpaceInsight& notice = report.insights[0];
    EXPECT_EQ(notice.kind, InsightKind::DeveloperCaches);
    EXPECT_EQ(notice.byteCount, testing::allocatedBytes(home + "/.cache/yarn/v6/big.tgz"));
    EXPECT_EQ(notice.detailIn(scan::AppResolvedLanguage::English),
              "Package-manager and editor caches can be rebuilt. Preview them in Smart Clean before moving anything "
              "to Trash.");
    EXPECT_EQ(notice.detailIn(scan::AppResolvedLanguage::Chinese),
              "包管理器和编辑器缓存可以重建。可到智能清理里预览后再移到回收站。");
}

TEST_F(HiddenSpaceInsightsTest, GivenSnapshotNamesReplaceTheSystemAndPurgeableNeedsOwnHome) {
    system.lines = {"com.apple.TimeMachine.x.local"};
    system.figures = HiddenSpaceSystem::VolumeFigures{0, HiddenSpaceInsightScanner::purgeableThreshold * 2};
    // An empty list is still a given list: it replaces the system's answer, and the line set above
    // is never read.
    const auto report = HiddenSpaceInsightScanner::snapshot(
        home, {.now = now, .localSnapshotNames = std::vector<std::string>{}, .layout = platform::HomeLayout::macOS(home)}, system);
    EXPECT_EQ(system.listings, 0);
    EXPECT_TRUE(report.insights.empty());  // a temporary folder is not the user's own home
}

TEST_F(HiddenSpaceInsightsTest, WorkerSizesAreUsedWhenGivenAndLinuxKnowsNoSnapshots) {
    dir.writeFile("home/Library/Application Support/MobileSync/Backup/x", "x");
    int asked = 0;
    // Returns a size no walk could produce for the one-byte file: 123 is not a multiple of a
    // 512-byte block, so finding it in the notice proves the sizer was used.
    const HiddenSpaceWorkerSizer sizer = [&](const std::string&) {
        ++asked;
        return std::optional<HiddenSpaceFolderSize>(HiddenSpaceFolderSize{123, 4});
    };
    const auto report = HiddenSpaceInsightScanner::snapshot(
        home,
        {.now = now, .workerSizer = sizer, .includeVolumePurgeable = false, .layout = platform::HomeLayout::macOS(home)},
        system);
    ASSERT_FALSE(report.insights.empty());
    EXPECT_EQ(report.insights[0].byteCount, 123);
    EXPECT_EQ(asked, 1);

    // Created with a null argument, the Linux system lists no snapshots and has no figures for the
    // volume.
    LinuxHiddenSpaceSystem linuxSystem(nullptr);
    EXPECT_TRUE(linuxSystem.localSnapshotLines().empty());
    EXPECT_EQ(linuxSystem.volumeFigures(home), std::nullopt);
    // Raw values match by exact spelling, so a capital first letter gives no kind.
    EXPECT_EQ(hiddenSpaceInsightKindFromRawValue("purgeableSpace"), InsightKind::PurgeableSpace);
    EXPECT_EQ(hiddenSpaceInsightKindFromRawValue("PurgeableSpace"), std::nullopt);
}

}  // namespace
}  // namespace sorvi::previews
