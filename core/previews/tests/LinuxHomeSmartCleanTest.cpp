#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>

#include "core/cleanup/CleanupPlanExecutor.h"
#include "core/cleanup/CleanupPlanStore.h"
#include "core/previews/CategoryCleanupScanner.h"
#include "core/previews/CreatorCacheCleanup.h"
#include "core/previews/HiddenSpaceInsights.h"
#include "core/previews/LocalCleanExecutor.h"
#include "core/previews/LocalCleanPreview.h"
#include "core/previews/PersonalFileIndex.h"
#include "core/previews/ProjectPurgePreview.h"
#include "core/previews/tests/SmartCleanFixture.h"
#include "core/scan-model/AppLocalization.h"
#include "platform/HomeLayout.h"
#include "platform/TreeWalker.h"

namespace sorvi::previews {
namespace {

using testfixture::allocatedBelow;
using Status = CleanPreviewEntryStatus;

// A home as a Linux desktop fills it: XDG caches of a browser, pip, yarn and thumbnails, the
// browser profile's code cache in the configuration folder, the freedesktop Trash, user folders
// named by user-dirs.dirs, a project with build output, and a link in the cache folder that
// points outside the home.
class LinuxHomeSmartCleanTest : public ::testing::Test {
protected:
    void SetUp() override {
        scan::AppLocalization::setStandardSources(
            {[] { return scan::AppLanguagePreference::English; }, [] { return std::vector<std::string>{}; }});
        LocalCleanPreview::invalidateCache();
        const auto file = [&](const std::string& relative, std::size_t bytes) {
            dir.writeFile("home/" + relative, std::string(bytes, 'x'));
        };
        file(".cache/google-chrome/Default/Cache/Cache_Data/data_1", 30'000);
        file(".cache/pip/http-v2/a/b/entry", 20'000);
        file(".cache/yarn/v6/npm-left-pad/index.js", 12'000);
        file(".cache/thumbnails/large/0123.png", 9'000);
        file(".cache/fontconfig/cache-9", 4'000);
        file(".cache/Sorvi/qmlcache/page.qmlc", 6'000);  // the application's own, never cleaned
        file(".config/google-chrome/Default/Code Cache/js/index", 8'000);
        file(".config/google-chrome/Default/Preferences", 2'000);
        file(".local/share/Trash/files/old.txt", 5'000);
        dir.writeFile("home/.local/share/Trash/info/old.txt.trashinfo",
                      "[Trash Info]\nPath=/tmp/old.txt\nDeletionDate=2024-01-01T00:00:00\n");
        file("Musik/song.mp3", 7'000);
        file("Videos/clip.mp4", 7'000);
        file("Documents/report.pdf", 3'000);
        file("Downloads/archive.zip", 6'000);
        file("T\xc3\xa9l\xc3\xa9\x63hargements/old-installer.zip", 6'000);
        file("Pictures/Screenshots/Screenshot 2024-01-01.png", 3'000);
        file("src/app/package.json", 20);
        file("src/app/node_modules/pkg/index.js", 4'000);
        file("src/tool/Cargo.toml", 20);
        file("src/tool/target/debug/tool", 9'000);
        dir.writeFile("outside/keep.bin", std::string(11'000, 'o'));
        dir.makeSymlink(dir / "outside", "home/.cache/outside-link");
        dir.writeFile("home/.config/user-dirs.dirs",
                      "XDG_MUSIC_DIR=\"$HOME/Musik\"\nXDG_DOWNLOAD_DIR=\"$HOME/T\xc3\xa9l\xc3\xa9\x63hargements\"\n");
        dir.makeDir("tmp");
    }
    void TearDown() override { LocalCleanPreview::invalidateCache(); }

    [[nodiscard]] std::string at(std::string_view relative) const { return home + "/" + std::string(relative); }

    [[nodiscard]] platform::HomeLayout layout() const {
        const std::string homePath = home;
        auto made = platform::HomeLayout::forThisMachine([homePath](std::string_view name) -> std::optional<std::string> {
            if (name == "HOME") return homePath;
            return std::nullopt;
        });
        if (!made) std::abort();
        return std::move(made).value();
    }

    [[nodiscard]] CleanPreviewReport preview(RunningProcessNames running = {}) const {
        LocalCleanPreview::Options o;
        o.layout = layout();
        o.preferNativeScanner = false;
        o.runningApps = std::move(running);
        o.freedesktopTrash = at(".local/share/Trash");
        return LocalCleanPreview::snapshot(o);
    }

    // The layout of this home with its cache folder moved by $XDG_CACHE_HOME to ~/.xdg-cache.
    [[nodiscard]] platform::HomeLayout movedCacheLayout() const {
        const std::string homePath = home;
        auto moved = platform::HomeLayout::forThisMachine([homePath](std::string_view name) -> std::optional<std::string> {
            if (name == "HOME") return homePath;
            if (name == "XDG_CACHE_HOME") return homePath + "/.xdg-cache";
            return std::nullopt;
        });
        if (!moved) std::abort();
        return std::move(moved).value();
    }

    [[nodiscard]] CleanPreviewReport preview(const platform::HomeLayout& layout) const {
        LocalCleanPreview::Options options;
        options.layout = layout;
        options.preferNativeScanner = false;
        options.runningApps = RunningProcessNames{};
        return LocalCleanPreview::snapshot(options);
    }

    // The preview as a user who may not change `locked` would get it (root may change any folder,
    // so the test answers for that user).
    [[nodiscard]] CleanPreviewReport previewRefusing(const std::set<std::string>& locked) const {
        LocalCleanPreview::Options o;
        o.layout = layout();
        o.preferNativeScanner = false;
        o.runningApps = RunningProcessNames{};
        o.freedesktopTrash = at(".local/share/Trash");
        o.removalPermission = [locked](const std::string& folder) { return !locked.contains(folder); };
        return LocalCleanPreview::snapshot(o);
    }

    // Leaves in the cache folder only what lies in nested rows (and the application's own cache).
    void keepOnlyNestedRowsInCache() const {
        for (const char* own : {".cache/thumbnails", ".cache/fontconfig", ".cache/pip"}) std::filesystem::remove_all(at(own));
        std::filesystem::remove(at(".cache/outside-link"));
    }

    // A row shown not removable because the user may not change what it holds, in both languages.
    static void expectShownLockedForTheUser(const CleanPreviewEntry* row) {
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->status(), Status::Skipped);
        EXPECT_TRUE(row->noteIn(scan::AppResolvedLanguage::English)->starts_with("Can't be removed: your account may not change it"))
            << *row->noteIn(scan::AppResolvedLanguage::English);
        EXPECT_TRUE(row->noteIn(scan::AppResolvedLanguage::Chinese)->starts_with("不能移除：你的账户无权修改它"))
            << *row->noteIn(scan::AppResolvedLanguage::Chinese);
    }

    // The row of `report` at `path`; null when there is none.
    [[nodiscard]] static const CleanPreviewEntry* rowAt(const CleanPreviewReport& report, const std::string& path) {
        for (const CleanPreviewEntry& entry : report.entries()) {
            if (entry.path() == path) return &entry;
        }
        return nullptr;
    }

    // The permanent clean of the one row at `row`, as the page sends it.
    [[nodiscard]] LocalCleanResult cleanRow(const CleanPreviewReport& report, const std::string& row,
                                            const platform::HomeLayout& layout) const {
        LocalCleanExecutor::Environment environment;
        environment.home = home;
        environment.temporaryFolder = dir / "tmp";
        environment.layout = layout;
        const cleanup::CleanupPlanStore plans(dir / "plans");
        const cleanup::CleanupPlanExecutor executor(cleanup::CleanupPlanPolicy(home), {});
        return LocalCleanExecutor::clean(report, {home}, cleanup::CleanupDestination::Permanent, std::set<std::string>{row},
                                         plans, executor, environment);
    }

    testing::TempDir dir{"sorvi-linux-home"};
    std::string home = dir / "home";
};

TEST_F(LinuxHomeSmartCleanTest, PreviewListsTheXdgCachesBrowserProfileCachesAndTrashWithTheirSizes) {
    const CleanPreviewReport report = preview();
    std::map<std::string, const CleanPreviewEntry*> rows;
    for (const CleanPreviewEntry& entry : report.entries()) rows[entry.path()] = &entry;

    const std::string cache = at(".cache");
    const std::vector<std::string> nested{at(".cache/google-chrome"), at(".cache/yarn"), at(".cache/Sorvi")};
    const std::map<std::string, std::pair<std::string, std::int64_t>> expected{
        {cache, {"User essentials", allocatedBelow(cache, nested)}},
        {at(".cache/google-chrome"), {"Browsers", allocatedBelow(at(".cache/google-chrome"))}},
        {at(".config/google-chrome/Default/Code Cache"),
         {"Browsers", allocatedBelow(at(".config/google-chrome/Default/Code Cache"))}},
        {at(".cache/yarn"), {"Developer tools", allocatedBelow(at(".cache/yarn"))}},
        {at(".local/share/Trash"), {"Trash", allocatedBelow(at(".local/share/Trash"))}},
    };
    ASSERT_EQ(rows.size(), expected.size()) << report.summary().value_or("");
    for (const auto& [path, want] : expected) {
        ASSERT_TRUE(rows.contains(path)) << path;
        EXPECT_EQ(rows.at(path)->section(), want.first) << path;
        EXPECT_EQ(rows.at(path)->allocatedBytes(), want.second) << path;
        EXPECT_EQ(rows.at(path)->status(), Status::Cleanable) << path;
    }
    // The link's target outside the home is not counted in the cache row.
    EXPECT_LT(*rows.at(cache)->allocatedBytes(), allocatedBelow(cache, nested) + allocatedBelow(dir / "outside"));
    std::vector<std::string> excluded = rows.at(cache)->excludedDescendantPaths();
    EXPECT_TRUE(std::find(excluded.begin(), excluded.end(), at(".cache/google-chrome")) != excluded.end());
    EXPECT_TRUE(std::find(excluded.begin(), excluded.end(), at(".cache/Sorvi")) != excluded.end());

    // A running Chrome holds back all of its caches as one skipped row.
    const CleanPreviewReport running = preview({"chrome"});
    std::vector<std::string> browserRows;
    for (const CleanPreviewEntry& entry : running.entries()) {
        if (entry.section() == "Browsers") browserRows.push_back(entry.path());
    }
    ASSERT_EQ(browserRows.size(), 1u);
    EXPECT_EQ(browserRows.front(), "Google Chrome is running, cache cleanup skipped");
    for (const CleanPreviewEntry& entry : running.entries()) {
        if (entry.path() != browserRows.front()) continue;
        EXPECT_EQ(entry.pathIn(scan::AppResolvedLanguage::Chinese), "Google Chrome 正在运行，缓存清理已跳过");
        EXPECT_EQ(entry.sectionIn(scan::AppResolvedLanguage::Chinese), "浏览器");
        EXPECT_TRUE(entry.noteIn(scan::AppResolvedLanguage::Chinese)->starts_with("磁盘占用 "));
    }
}

// A cache of more small files than a location counts items (the preview's limit): the row's
// "at most" figure is what cleaning it frees, every file's blocks on disk counted as the clean
// counts what it freed, not only those of the files counted before the limit.
TEST_F(LinuxHomeSmartCleanTest, TheAtMostFigureOfACacheOfManySmallFilesIsWhatItsCleanFrees) {
    constexpr int kFiles = static_cast<int>(LocalCleanPreview::kItemLimit) + 2'000;
    for (int i = 0; i < kFiles; ++i) {
        dir.writeFile("home/.cache/many/" + std::to_string(i / 500) + "/f" + std::to_string(i), std::string(100, 'm'));
    }
    const std::string cache = at(".cache");
    const std::vector<std::string> nested{at(".cache/google-chrome"), at(".cache/yarn"), at(".cache/Sorvi")};
    const std::int64_t onDisk = allocatedBelow(cache, nested);
    const CleanPreviewReport report = preview();
    const CleanPreviewEntry* row = rowAt(report, cache);
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(row->isCapacityPartial()) << "more items than a location counts";
    const scan::ReclaimableBytes atMost = row->reviewScanItem().reclaimableBytes();
    ASSERT_EQ(atMost.kind(), scan::ReclaimableBytes::Kind::UpperBound);
    EXPECT_EQ(atMost.upperBound(), onDisk);

    const LocalCleanResult cleaned = cleanRow(report, cache, layout());
    EXPECT_EQ(cleaned.failedCount, 0);
    EXPECT_FALSE(std::filesystem::exists(at(".cache/many")));
    EXPECT_EQ(cleaned.removedBytes, onDisk) << "what the clean says it freed";
    EXPECT_GE(*atMost.upperBound(), cleaned.removedBytes);
}

// A cache the user can never empty (left by a program run as another user): its row is not
// offered, it says why in both languages, and a clean of everything offered fails nothing. The
// permission is the one another user would get, answered by the test: root may change any folder.
TEST_F(LinuxHomeSmartCleanTest, ACacheTheUserMayNotEmptyIsShownNotRemovableWithTheReason) {
    LocalCleanPreview::Options o;
    o.layout = layout();
    o.preferNativeScanner = false;
    o.runningApps = RunningProcessNames{};
    o.freedesktopTrash = at(".local/share/Trash");
    const std::string yarn = at(".cache/yarn");
    std::vector<std::string> asked;
    o.removalPermission = [&](const std::string& folder) {
        asked.push_back(folder);
        return folder != yarn;
    };
    const CleanPreviewReport report = LocalCleanPreview::snapshot(o);
    const CleanPreviewEntry* row = rowAt(report, yarn);
    ASSERT_NO_FATAL_FAILURE(expectShownLockedForTheUser(row));
    EXPECT_EQ(row->allocatedBytes(), allocatedBelow(yarn)) << "still measured, so the page can tell its size";
    EXPECT_NE(std::find(asked.begin(), asked.end(), yarn), asked.end());
    // Every other row is offered as before, and cleaning all of them fails nothing.
    std::set<std::string> offered;
    for (const CleanPreviewEntry& entry : report.entries()) {
        if (entry.status() == Status::Cleanable) offered.insert(entry.path());
    }
    EXPECT_FALSE(offered.contains(yarn));
    EXPECT_TRUE(offered.contains(at(".cache")));
}

// Folders inside a row that the user may not empty (left there by a program run as another
// user) stay whatever the clean does: the row counts none of them, lists them with what its
// clean leaves, and its clean leaves them without a failure. A row holding nothing else is shown
// not removable with the reason, and its figures are those of what stays.
TEST_F(LinuxHomeSmartCleanTest, FoldersTheUserMayNotEmptyStayOutOfTheRowAndItsClean) {
    const std::string cache = at(".cache");
    const std::string lockedA = at(".cache/by-root-a");
    const std::string lockedB = at(".cache/by-root-b");
    dir.writeFile("home/.cache/by-root-a/blob", std::string(40'000, 'r'));
    dir.writeFile("home/.cache/by-root-b/deeper/blob", std::string(50'000, 'r'));
    std::vector<std::string> apart{at(".cache/google-chrome"), at(".cache/yarn"), at(".cache/Sorvi")};
    apart.push_back(lockedA);
    apart.push_back(lockedB);

    // Beside the user's own cache: offered for that alone.
    const CleanPreviewReport mixed = previewRefusing({lockedA, lockedB});
    const CleanPreviewEntry* row = rowAt(mixed, cache);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->status(), Status::Cleanable);
    EXPECT_EQ(row->allocatedBytes(), allocatedBelow(cache, apart)) << "what stays is not counted";
    const auto& excluded = row->excludedDescendantPaths();
    EXPECT_NE(std::find(excluded.begin(), excluded.end(), lockedA), excluded.end());
    EXPECT_NE(std::find(excluded.begin(), excluded.end(), lockedB), excluded.end());
    const LocalCleanResult cleaned = cleanRow(mixed, cache, layout());
    EXPECT_EQ(cleaned.failedCount, 0);
    ASSERT_FALSE(cleaned.itemReceipts.empty());
    EXPECT_EQ(cleaned.itemReceipts.front().result, cleanup::CleanupItemResult::Succeeded);
    EXPECT_FALSE(cleaned.itemReceipts.front().removedPart) << "nothing the preview knew stays is named as stayed";
    EXPECT_FALSE(platform::pathExists(at(".cache/thumbnails")));
    EXPECT_FALSE(platform::pathExists(at(".cache/pip")));
    EXPECT_TRUE(platform::pathExists(lockedA + "/blob"));
    EXPECT_TRUE(platform::pathExists(lockedB + "/deeper/blob"));

    // Holding nothing else: shown not removable, never offered, with the size of what stays.
    LocalCleanPreview::invalidateCache();
    keepOnlyNestedRowsInCache();
    const CleanPreviewReport locked = previewRefusing({lockedA, lockedB});
    row = rowAt(locked, cache);
    ASSERT_NO_FATAL_FAILURE(expectShownLockedForTheUser(row));
    EXPECT_EQ(row->allocatedBytes(), allocatedBelow(lockedA) + allocatedBelow(lockedB));
    EXPECT_EQ(row->measuredItemCount(), 5) << "two folders each, one holding another, and two files";
}

// A row offers only what its clean would take: one whose content all lies in nested rows (the
// cache folder holding only the Firefox cache, through the folder on the way to it) is not
// offered, and the nested row is; nor is a Trash whose files/ and info/ folders are empty.
TEST_F(LinuxHomeSmartCleanTest, ARowWithNothingOfItsOwnIsNotOffered) {
    keepOnlyNestedRowsInCache();
    dir.writeFile("home/.cache/mozilla/firefox/profile.default/cache2/entry", std::string(10'000, 'f'));
    std::filesystem::remove(at(".local/share/Trash/files/old.txt"));
    std::filesystem::remove(at(".local/share/Trash/info/old.txt.trashinfo"));
    const CleanPreviewReport report = preview();
    EXPECT_EQ(rowAt(report, at(".cache")), nullptr);
    EXPECT_EQ(rowAt(report, at(".local/share/Trash")), nullptr);
    const CleanPreviewEntry* firefox = rowAt(report, at(".cache/mozilla/firefox"));
    ASSERT_NE(firefox, nullptr);
    EXPECT_EQ(firefox->status(), Status::Cleanable);
    for (const CleanPreviewEntry& entry : report.entries()) {
        if (isRemovableStatus(entry.status())) {
            EXPECT_TRUE(entry.allocatedBytes().value_or(0) > 0 || entry.measuredItemCount().value_or(0) > 0) << entry.path();
        }
    }
}

// A row reached through a folder replaced by a link after the preview is refused as a link,
// wherever the link leads, and nothing past the link is touched.
TEST_F(LinuxHomeSmartCleanTest, ARowBehindALinkedParentIsRefusedAsALink) {
    const std::string firefox = at(".cache/mozilla/firefox");
    struct Case {
        const char* name;
        bool targetHoldsTheRow;
    };
    for (const Case& c : {Case{"dangling", false}, Case{"elsewhere", true}}) {
        SCOPED_TRACE(c.name);
        LocalCleanPreview::invalidateCache();
        std::filesystem::remove_all(at(".cache/mozilla"));
        dir.writeFile("home/.cache/mozilla/firefox/cache2/entry", std::string(10'000, 'f'));
        const CleanPreviewReport report = preview();
        ASSERT_NE(rowAt(report, firefox), nullptr);
        const std::string elsewhere = dir / (std::string("elsewhere-") + c.name);
        if (c.targetHoldsTheRow) dir.writeFile(std::string("elsewhere-") + c.name + "/firefox/cache2/entry", "kept");
        std::filesystem::remove_all(at(".cache/mozilla"));
        dir.makeSymlink(elsewhere, "home/.cache/mozilla");
        const LocalCleanResult cleaned = cleanRow(report, firefox, layout());
        ASSERT_EQ(cleaned.itemReceipts.size(), 1u);
        EXPECT_EQ(cleaned.itemReceipts[0].result, cleanup::CleanupItemResult::Skipped);
        EXPECT_EQ(cleaned.itemReceipts[0].reason, "symbolic link");
        if (c.targetHoldsTheRow) {
            EXPECT_TRUE(platform::pathExists(elsewhere + "/firefox/cache2/entry"));
        }
        std::filesystem::remove(at(".cache/mozilla"));
    }
}

TEST_F(LinuxHomeSmartCleanTest, ExecutorRemovesExactlyTheSelectedMappedContentsAndNothingOutside) {
    // A protection pattern written for the Mac cache folder holds back its Linux counterpart.
    dir.writeFile("home/.config/sorvi/whitelist", "$HOME/Library/Caches/pip\n");
    const CleanPreviewReport report = preview();
    const std::string cache = at(".cache");
    const std::string codeCache = at(".config/google-chrome/Default/Code Cache");

    LocalCleanExecutor::Environment environment;
    environment.home = home;
    environment.temporaryFolder = dir / "tmp";
    environment.freedesktopTrash = at(".local/share/Trash");
    const cleanup::CleanupPlanStore plans(dir / "plans");
    const cleanup::CleanupPlanExecutor executor(cleanup::CleanupPlanPolicy(home), {});
    const LocalCleanResult result =
        LocalCleanExecutor::clean(report, {home}, cleanup::CleanupDestination::Permanent,
                                  std::set<std::string>{cache, codeCache}, plans, executor, environment);
    EXPECT_EQ(result.failedCount, 0);

    // The selected rows' contents are gone, the rows' own folders stay.
    for (const char* gone : {".cache/thumbnails", ".cache/fontconfig",
                             ".config/google-chrome/Default/Code Cache/js"}) {
        EXPECT_FALSE(platform::pathExists(at(gone))) << gone;
    }
    EXPECT_TRUE(platform::pathExists(cache));
    EXPECT_TRUE(platform::pathExists(codeCache));
    // Other rows' locations inside the selected one, the profile and everything else stay.
    for (const char* kept : {".cache/pip/http-v2/a/b/entry", ".cache/google-chrome/Default/Cache/Cache_Data/data_1", ".cache/yarn/v6/npm-left-pad/index.js",
                             ".config/google-chrome/Default/Preferences", ".local/share/Trash/files/old.txt",
                             ".cache/Sorvi/qmlcache/page.qmlc",
                             "Musik/song.mp3", "src/app/node_modules/pkg/index.js"}) {
        EXPECT_TRUE(platform::pathExists(at(kept))) << kept;
    }
    // The link in the cache may go, its target never.
    EXPECT_TRUE(platform::pathExists(dir / "outside/keep.bin"));
}

TEST_F(LinuxHomeSmartCleanTest, CategoriesWalkTheUserDirsFoldersAndProjectsKeepTheirCandidates) {
    using Category = CategoryCleanupKind;
    using Sizes = std::map<std::string, std::int64_t>;
    const auto sizes = [](const CategoryCleanupSummary* summary) {
        Sizes found;
        if (summary != nullptr) {
            for (const auto& entry : summary->entries) found[entry.path] = entry.byteCount;
        }
        return found;
    };
    const ClassifiedFileIndex index = PersonalFileIndex::index(layout(), nullptr, nullptr);
    const std::string downloads = at("T\xc3\xa9l\xc3\xa9\x63hargements/old-installer.zip");
    // Music comes from the folder user-dirs names; ~/Downloads is not the downloads folder here.
    EXPECT_EQ(sizes(index.summary(Category::Music)), (Sizes{{at("Musik/song.mp3"), allocatedBelow(at("Musik/song.mp3"))}}));
    EXPECT_EQ(sizes(index.summary(Category::Videos)),
              (Sizes{{at("Videos/clip.mp4"), allocatedBelow(at("Videos/clip.mp4"))}}));
    EXPECT_EQ(sizes(index.summary(Category::Documents)),
              (Sizes{{at("Documents/report.pdf"), allocatedBelow(at("Documents/report.pdf"))},
                     {downloads, allocatedBelow(downloads)}}));
    const std::string screenshot = at("Pictures/Screenshots/Screenshot 2024-01-01.png");
    EXPECT_EQ(sizes(index.summary(Category::Photos)), (Sizes{{screenshot, allocatedBelow(screenshot)}}));
    EXPECT_TRUE(LocalCategoryCleanup::isTrashAllowed(screenshot, Category::Photos, layout()));
    EXPECT_FALSE(LocalCategoryCleanup::isTrashAllowed(at("Downloads/archive.zip"), Category::Documents, layout()));

    // Mac-only categories find nothing here, even with such folders present.
    dir.writeFile("home/Library/Mail Downloads/a/attachment.pdf", "%PDF-1.7");
    EXPECT_TRUE(LocalCategoryCleanup::scanSummary(Category::Mail, layout(), nullptr).entries.empty());

    // Creator data: an old export in the videos folder, and the Final Cut cache tree has no
    // counterpart even when such a folder exists.
    dir.writeFile("home/Videos/Trip/Exports/final.mp4", std::string(60'000, 'v'));
    dir.writeFile("home/Library/Caches/com.apple.FinalCut/render.bin", std::string(9'000, 'f'));
    const auto now = std::chrono::system_clock::now();
    const std::string exported = at("Videos/Trip/Exports/final.mp4");
    struct timespec old[2] = {{0, UTIME_OMIT}, {1'000'000'000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, exported.c_str(), old, AT_SYMLINK_NOFOLLOW), 0);
    const CategoryCleanupSummary creator = LocalCreatorCleanup::summary(layout(), nullptr, 50'000, now);
    EXPECT_EQ(sizes(&creator), (Sizes{{exported, allocatedBelow(exported)}}));
    EXPECT_FALSE(LocalCreatorCleanup::isTrashAllowed(at("Library/Caches/com.apple.FinalCut/render.bin"), layout()));

    // Project build output is found below any root the user picks.
    const PurgePreviewReport projects = LocalPurgePreview::applyingRuleGates(
        LocalPurgePreview::walkInProcess(at("src"), 6, nullptr));
    Sizes candidates;
    for (const auto& entry : projects.entries) candidates[entry.path] = entry.byteCount;
    EXPECT_EQ(candidates, (Sizes{{at("src/app/node_modules"), allocatedBelow(at("src/app/node_modules"))},
                                 {at("src/tool/target"), allocatedBelow(at("src/tool/target"))}}));
}

// The preview asks the protection list what the clean asks, in the run's layout: with the cache
// folder moved by $XDG_CACHE_HOME, a default pattern written for the Mac cache folder covers the
// Playwright row, and what a wildcard, another letter case or "FINDER_METADATA" keeps below
// "User app caches" is not counted in it. The clean of that row then frees what the row says.
TEST_F(LinuxHomeSmartCleanTest, PreviewCountsWhatTheCleanRemovesUnderTheProtectionList) {
    const auto file = [&](const std::string& relative, std::size_t bytes) {
        dir.writeFile("home/" + relative, std::string(bytes, 'c'));
    };
    file(".xdg-cache/ms-playwright/chromium-1/chrome", 15'000);
    file(".xdg-cache/JetBrains/IdeaIC/index/data", 10'000);  // "$HOME/Library/Caches/JetBrains*"
    file(".xdg-cache/Keep-Me/data", 7'000);                  // "$HOME/.XDG-CACHE/keep-me"
    file(".xdg-cache/.DS_Store", 3'000);                     // FINDER_METADATA
    file(".xdg-cache/tmp-app/blob", 5'000);
    file(".xdg-cache/tmp-app/nested/blob", 2'000);
    dir.writeFile("home/.config/sorvi/whitelist",
                  "$HOME/Library/Caches/ms-playwright*\n$HOME/Library/Caches/JetBrains*\n$HOME/.XDG-CACHE/keep-me\n"
                  "FINDER_METADATA\n");
    const std::string homePath = home;
    auto moved = platform::HomeLayout::forThisMachine([homePath](std::string_view name) -> std::optional<std::string> {
        if (name == "HOME") return homePath;
        if (name == "XDG_CACHE_HOME") return homePath + "/.xdg-cache";
        return std::nullopt;
    });
    ASSERT_TRUE(moved.ok());
    LocalCleanPreview::Options options;
    options.layout = moved.value();
    options.preferNativeScanner = false;
    options.runningApps = RunningProcessNames{};
    const CleanPreviewReport report = LocalCleanPreview::snapshot(options);
    std::map<std::string, const CleanPreviewEntry*> rows;
    for (const CleanPreviewEntry& entry : report.entries()) rows[entry.path()] = &entry;

    const std::string cache = at(".xdg-cache");
    const std::string playwright = at(".xdg-cache/ms-playwright");
    ASSERT_TRUE(rows.contains(playwright));
    EXPECT_EQ(rows.at(playwright)->status(), Status::Skipped);
    EXPECT_TRUE(rows.at(playwright)->note()->starts_with("On the protection list, not cleaned")) << *rows.at(playwright)->note();
    // The row keeps its texts in both languages for a page that switches language.
    EXPECT_TRUE(rows.at(playwright)->noteIn(scan::AppResolvedLanguage::Chinese)->starts_with("在保护名单中，不会清理 · "))
        << *rows.at(playwright)->noteIn(scan::AppResolvedLanguage::Chinese);
    EXPECT_EQ(rows.at(playwright)->noteIn(scan::AppResolvedLanguage::English), rows.at(playwright)->note());

    ASSERT_TRUE(rows.contains(cache));
    const CleanPreviewEntry& caches = *rows.at(cache);
    EXPECT_EQ(caches.status(), Status::Cleanable);
    const std::vector<std::string> kept{at(".xdg-cache/.DS_Store"), at(".xdg-cache/JetBrains"), at(".xdg-cache/Keep-Me")};
    for (const std::string& path : kept) {
        EXPECT_NE(std::find(caches.excludedDescendantPaths().begin(), caches.excludedDescendantPaths().end(), path),
                  caches.excludedDescendantPaths().end())
            << path;
    }
    EXPECT_EQ(caches.allocatedBytes(), allocatedBelow(at(".xdg-cache/tmp-app")));

    LocalCleanExecutor::Environment environment;
    environment.home = home;
    environment.temporaryFolder = dir / "tmp";
    environment.layout = moved.value();
    const cleanup::CleanupPlanStore plans(dir / "plans");
    const cleanup::CleanupPlanExecutor executor(cleanup::CleanupPlanPolicy(home), {});
    const LocalCleanResult result = LocalCleanExecutor::clean(report, {home}, cleanup::CleanupDestination::Permanent,
                                                              std::set<std::string>{cache}, plans, executor, environment);
    ASSERT_EQ(result.itemReceipts.size(), 1u);
    EXPECT_EQ(result.itemReceipts[0].result, cleanup::CleanupItemResult::Succeeded);
    EXPECT_EQ(result.removedBytes, caches.allocatedBytes());
    EXPECT_FALSE(platform::pathExists(at(".xdg-cache/tmp-app")));
    for (const char* stays : {".xdg-cache/ms-playwright/chromium-1/chrome", ".xdg-cache/JetBrains/IdeaIC/index/data",
                              ".xdg-cache/Keep-Me/data", ".xdg-cache/.DS_Store"}) {
        EXPECT_TRUE(platform::pathExists(at(stays))) << stays;
    }
}

// A list entry whose "*" is not its last character keeps only what it names: a name anywhere
// ("*.keep") and a file inside every cache folder ("…/Caches/*/keep.dat") stay, the rest of their
// folders goes. A file whose name is not UTF-8 directly in the cleaned folder stays too. The
// preview counts for the row exactly what its clean then removes.
TEST_F(LinuxHomeSmartCleanTest, PreviewCountsWhatTheCleanRemovesUnderInnerWildcardsAndNamesThatAreNotUtf8) {
    const std::pair<const char*, std::size_t> files[] = {
        {".xdg-cache/tmp-app/blob", 5'000},      {".xdg-cache/tmp-app/notes.keep", 3'000},
        {".xdg-cache/tool/keep.dat", 4'000},     {".xdg-cache/tool/nested/other", 6'000},
        {".xdg-cache/loose.bin", 2'000},         {".xdg-cache/stray-\xff.bin", 7'000},
    };
    for (const auto& [relative, bytes] : files) dir.writeFile("home/" + std::string(relative), std::string(bytes, 'c'));
    dir.writeFile("home/.config/sorvi/whitelist", "*.keep\n$HOME/Library/Caches/*/keep.dat\n");
    const platform::HomeLayout moved = movedCacheLayout();
    const CleanPreviewReport report = preview(moved);
    const std::string cache = at(".xdg-cache");
    const CleanPreviewEntry* row = rowAt(report, cache);
    ASSERT_NE(row, nullptr);
    ASSERT_EQ(row->status(), Status::Cleanable);
    const std::vector<std::string> goes{at(".xdg-cache/tmp-app/blob"), at(".xdg-cache/tool/nested/other"),
                                        at(".xdg-cache/loose.bin")};
    std::int64_t expected = 0;
    for (const std::string& path : goes) expected += allocatedBelow(path);
    EXPECT_EQ(row->allocatedBytes(), expected);

    const LocalCleanResult result = cleanRow(report, cache, moved);
    ASSERT_EQ(result.itemReceipts.size(), 1u);
    EXPECT_EQ(result.itemReceipts[0].result, cleanup::CleanupItemResult::Succeeded) << result.itemReceipts[0].reason.value_or("");
    EXPECT_EQ(result.removedBytes, row->allocatedBytes());
    for (const std::string& path : goes) EXPECT_FALSE(platform::pathExists(path)) << path;
    for (const char* stays : {".xdg-cache/tmp-app/notes.keep", ".xdg-cache/tool/keep.dat", ".xdg-cache/stray-\xff.bin"}) {
        EXPECT_TRUE(platform::pathExists(at(stays))) << stays;
    }
}

// The default entries written for the XDG folders at their default places protect the folders
// this run keeps that data in: with $XDG_CACHE_HOME moved, the default Hugging Face entry keeps
// the moved cache's models out of the row and out of its clean.
TEST_F(LinuxHomeSmartCleanTest, DefaultEntriesForTheXdgFoldersProtectTheRunsOwnFolders) {
    dir.writeFile("home/.xdg-cache/huggingface/hub/model.safetensors", std::string(9'000, 'm'));
    dir.writeFile("home/.xdg-cache/tmp-app/blob", std::string(5'000, 'c'));
    const platform::HomeLayout moved = movedCacheLayout();
    const CleanPreviewReport report = preview(moved);
    const std::string cache = at(".xdg-cache");
    const CleanPreviewEntry* row = rowAt(report, cache);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->allocatedBytes(), allocatedBelow(at(".xdg-cache/tmp-app")));

    const LocalCleanResult result = cleanRow(report, cache, moved);
    ASSERT_EQ(result.itemReceipts.size(), 1u);
    EXPECT_EQ(result.itemReceipts[0].result, cleanup::CleanupItemResult::Succeeded);
    EXPECT_EQ(result.removedBytes, row->allocatedBytes());
    EXPECT_FALSE(platform::pathExists(at(".xdg-cache/tmp-app")));
    EXPECT_TRUE(platform::pathExists(at(".xdg-cache/huggingface/hub/model.safetensors")));
}

// A protection list that cannot be read protects everything, and the preview says so on every
// row it would otherwise offer: nothing is suggested or counted that the clean would refuse.
TEST_F(LinuxHomeSmartCleanTest, UnreadableProtectionListSkipsEveryRowAndSaysSo) {
    dir.makeDir("home/.config/sorvi/whitelist");  // a folder where the list file belongs
    for (const auto language : {scan::AppLanguagePreference::English, scan::AppLanguagePreference::Chinese}) {
        scan::AppLocalization::setStandardSources(
            {[language] { return language; }, [] { return std::vector<std::string>{}; }});
        LocalCleanPreview::invalidateCache();
        const CleanPreviewReport report = preview();
        const std::string said = language == scan::AppLanguagePreference::English
                                     ? "The protection list could not be read, not cleaned"
                                     : "无法读取保护名单，不会清理";
        ASSERT_FALSE(report.entries().empty());
        for (const CleanPreviewEntry& entry : report.entries()) {
            EXPECT_EQ(entry.status(), Status::Skipped) << entry.path();
            ASSERT_TRUE(entry.note().has_value()) << entry.path();
            EXPECT_TRUE(entry.note()->starts_with(said)) << *entry.note();
        }
        EXPECT_EQ(report.observedAllocatedBytes(), 0);
        EXPECT_TRUE(report.isProtectionListUnreadable());
    }
    // Once the list reads again, the rows are offered again.
    ASSERT_EQ(::rmdir((home + "/.config/sorvi/whitelist").c_str()), 0);
    LocalCleanPreview::invalidateCache();
    const CleanPreviewReport readable = preview();
    EXPECT_FALSE(readable.isProtectionListUnreadable());
    EXPECT_TRUE(std::any_of(readable.entries().begin(), readable.entries().end(),
                            [](const CleanPreviewEntry& entry) { return entry.status() == Status::Cleanable; }));
}

class NoHiddenSpaceSystem final : public HiddenSpaceSystem {
public:
    std::vector<std::string> localSnapshotLines() override { return {}; }
    std::optional<VolumeFigures> volumeFigures(const std::string&) override { return std::nullopt; }
};

TEST_F(LinuxHomeSmartCleanTest, HiddenSpaceNoticesLookInTheLinuxFolders) {
    // The yarn cache counts as a developer cache; the downloads folder is the one user-dirs
    // names; a Mac backup folder in this home has no meaning here and raises nothing.
    dir.writeFile("home/.cache/yarn/v6/big.tgz", std::string(17 * 1024 * 1024, 'y'));
    dir.writeFile("home/Library/Application Support/MobileSync/Backup/device/blob", std::string(9'000, 'b'));
    const std::string stale = at("T\xc3\xa9l\xc3\xa9\x63hargements/old-installer.zip");
    struct timespec times[2] = {{0, UTIME_OMIT}, {1'000'000'000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, stale.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);

    HiddenSpaceInsightScanner::Options options;
    options.now = std::chrono::system_clock::now();
    options.localSnapshotNames = std::vector<std::string>{};
    options.includeVolumePurgeable = false;
    options.layout = layout();
    NoHiddenSpaceSystem system;
    const HiddenSpaceReport report = HiddenSpaceInsightScanner::snapshot(home, options, system);
    ASSERT_EQ(report.insights.size(), 2u);
    EXPECT_EQ(report.insights[0].kind, HiddenSpaceInsight::Kind::StaleDownloads);
    EXPECT_EQ(report.insights[0].path, at("T\xc3\xa9l\xc3\xa9\x63hargements"));
    EXPECT_EQ(report.insights[0].byteCount, allocatedBelow(stale));
    EXPECT_EQ(report.insights[1].kind, HiddenSpaceInsight::Kind::DeveloperCaches);
    EXPECT_EQ(report.insights[1].byteCount, allocatedBelow(at(".cache/yarn")));
}

// A cache on a disk without a Trash for the user: deleting for good empties it, a move to the
// Trash is refused. The preview keeps it offered with the Trash road's lock; shown for the Trash
// it is skipped with the reason and counted in no estimate, shown for deleting it is offered. The
// Trash's own rows are emptied for good whatever the method, so they are never locked so.
TEST_F(LinuxHomeSmartCleanTest, ACacheOnADiskWithoutATrashIsLockedOnlyWhenTheMethodIsTheTrash) {
    LocalCleanPreview::Options o;
    o.layout = layout();
    o.preferNativeScanner = false;
    o.runningApps = RunningProcessNames{};
    o.freedesktopTrash = at(".local/share/Trash");
    const std::string yarn = at(".cache/yarn");
    const std::string trash = at(".local/share/Trash");
    o.trashPresence = [&](const std::string& folder) {
        return !platform::isWithin(folder, yarn) && !platform::isWithin(folder, trash);
    };
    const CleanPreviewReport report = LocalCleanPreview::snapshot(o);
    const scan::LocalizedText noTrash{"不能移到回收站：这个磁盘上没有你可用的回收站",
                                      "Can't be moved to Trash: this disk has no Trash for you"};
    const CleanPreviewEntry* row = rowAt(report, yarn);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->status(), Status::Cleanable);
    EXPECT_EQ(row->roadLocks(), (CleanPreviewEntry::RoadLocks{noTrash, std::nullopt}));

    const CleanPreviewReport forTrash = report.onRoad(scan::CleanupDestination::Trash);
    const CleanPreviewEntry* locked = rowAt(forTrash, yarn);
    ASSERT_NE(locked, nullptr);
    EXPECT_EQ(locked->status(), Status::Skipped);
    ASSERT_TRUE(locked->texts() && locked->texts()->note);
    EXPECT_TRUE(locked->texts()->note->en.starts_with(noTrash.en)) << locked->texts()->note->en;
    EXPECT_TRUE(locked->texts()->note->zh.starts_with(noTrash.zh)) << locked->texts()->note->zh;
    EXPECT_EQ(locked->allocatedBytes(), row->allocatedBytes()) << "still measured, so the page can tell its size";
    ASSERT_TRUE(report.estimatedReclaimable().bytes() && forTrash.estimatedReclaimable().bytes());
    EXPECT_EQ(*forTrash.estimatedReclaimable().bytes(), *report.estimatedReclaimable().bytes() - *row->allocatedBytes());
    for (const CleanPreviewEntry& entry : forTrash.entries()) {
        if (isTrashSection(entry.section())) {
            EXPECT_TRUE(isRemovableStatus(entry.status())) << entry.path();
        }
    }
    EXPECT_EQ(report.onRoad(scan::CleanupDestination::Permanent), report);
}

}  // namespace
}  // namespace sorvi::previews
