#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <tuple>

#include "core/cleanup/CleanupHistory.h"
#include "core/cleanup/CleanupPlanExecutor.h"
#include "core/cleanup/CleanupPlanStore.h"
#include "core/cleanup/CleanupProtectionList.h"
#include "core/cleanup/tests/SelectionChangeCases.h"
#include "core/previews/LocalCleanExecutor.h"
#include "core/previews/LocalCleanPreview.h"
#include "core/previews/ScanRootPartition.h"
#include "core/previews/SmartCleanHeldBack.h"
#include "core/previews/tests/SmartCleanFixture.h"
#include "core/scan-model/AppLocalization.h"
#include "core/worker-client/NativeWorkerClient.h"
#include "platform/SafeFs.h"
#include "platform/Trash.h"
#include "platform/TreeWalker.h"
#include "platform/testing/ChildRun.h"
#include "platform/testing/BuildPath.h"
#include "platform/testing/Superuser.h"

namespace sorvi::previews {
namespace {

using cleanup::CleanupDestination;
using cleanup::CleanupItemReceipt;
using cleanup::CleanupItemResult;
using testfixture::allocatedBelow;
using Status = CleanPreviewEntryStatus;

// Moves items of Trash plans into the fixture's freedesktop trash, checked by identity.
class FixtureTrash final : public cleanup::TrashDestination {
public:
    FixtureTrash(std::string dataHome, std::string topdir) {
        platform::FreedesktopTrashOptions options;
        options.dataHome = std::move(dataHome);
        options.uid = ::getuid();
        options.volumeTopdir = [topdir](const std::string&) -> platform::Result<std::string> { return topdir; };
        m_trash.emplace(std::move(options));
    }
    [[nodiscard]] platform::Status moveToTrash(const cleanup::LocatedCleanupItem& item) const override {
        const auto moved = m_trash->moveToTrash(item.path, platform::TrashExpectedIdentity{item.stamp.device, item.stamp.inode});
        if (!moved) return moved.error();
        return {};
    }

private:
    mutable std::optional<platform::FreedesktopTrash> m_trash;
};

// Fails the removal of any item whose name is one of `names`, and removes the others safely.
class FailingRemoval final : public cleanup::PermanentRemoval {
public:
    explicit FailingRemoval(std::set<std::string, std::less<>> names) : m_names(std::move(names)) {}
    explicit FailingRemoval(std::string name) : m_names{std::move(name)} {}
    [[nodiscard]] platform::Status removePermanently(const cleanup::LocatedCleanupItem& item) const override {
        if (m_names.contains(item.name)) return platform::Error{EBUSY, "unlinkat", std::string(item.path), "held open elsewhere"};
        return cleanup::SafePermanentRemoval().removePermanently(item);
    }

private:
    std::set<std::string, std::less<>> m_names;
};

class LocalCleanExecutorTest : public ::testing::Test {
protected:
    void SetUp() override {
        scan::AppLocalization::setStandardSources(
            {[] { return scan::AppLanguagePreference::English; }, [] { return std::vector<std::string>{}; }});
        LocalCleanPreview::invalidateCache();
        dir.makeDir("tmp");
    }
    void TearDown() override { LocalCleanPreview::invalidateCache(); }

    CleanPreviewReport preview(RunningProcessNames running = {}) const {
        LocalCleanPreview::Options o;
        o.home = fixture.home;
        o.layout = platform::HomeLayout::macOS(fixture.home);
        o.preferNativeScanner = false;
        o.runningApps = std::move(running);
        o.freedesktopTrash = fixture.freedesktopTrash();
        return LocalCleanPreview::snapshot(o);
    }

    void protect(const std::string& patterns) const { dir.writeFile("home/.config/sorvi/whitelist", patterns); }

    // Runs the executor only when every folder it may write to lies in this test's folder.
    LocalCleanResult clean(const CleanPreviewReport& report, CleanupDestination destination,
                           std::optional<std::set<std::string>> selection,
                           std::optional<std::vector<std::string>> roots = std::nullopt,
                           const cleanup::PermanentRemoval* permanent = nullptr,
                           std::optional<cleanup::CleanupPlanStore> store = std::nullopt,
                           std::optional<platform::HomeLayout> layout = std::nullopt,
                           std::function<void(const cleanup::CleanupPlan&)> beforeApply = nullptr) const {
        const std::vector<std::string> allowed = roots.value_or(std::vector<std::string>{fixture.home});
        const cleanup::CleanupPlanStore plans = store.value_or(cleanup::CleanupPlanStore(dir / "plans"));
        LocalCleanExecutor::Environment environment;
        environment.home = fixture.home;
        environment.layout = layout ? *layout : platform::HomeLayout::macOS(fixture.home);
        environment.temporaryFolder = dir / "tmp";
        environment.freedesktopTrash = fixture.freedesktopTrash();
        environment.beforeApply = std::move(beforeApply);
        std::vector<std::string> written = allowed;
        written.insert(written.end(), {environment.home, environment.temporaryFolder, *environment.freedesktopTrash,
                                       plans.rootPath()});
        for (const std::string& path : written) {
            if (!path.starts_with(dir.path() + "/")) {
                ADD_FAILURE() << "refusing to run the executor on " << path << " outside the test folder";
                std::abort();
            }
        }
        cleanup::CleanupPlanExecutorServices services;
        services.trash = &trash;
        services.permanent = permanent;
        const cleanup::CleanupPlanExecutor executor(cleanup::CleanupPlanPolicy(fixture.home), services);
        return LocalCleanExecutor::clean(report, allowed, destination, std::move(selection), plans, executor,
                                         environment);
    }

    testing::TempDir dir{"sorvi-smartclean-exec"};
    testfixture::FixtureHome fixture{dir};
    FixtureTrash trash{fixture.at(".local/share"), dir.path()};
};

TEST_F(LocalCleanExecutorTest, PermanentCleanRemovesExactlyTheSelectedRowsContents) {
    protect(fixture.at("Library/Caches/com.example.Notes/cache.db") + "\n");
    const auto report = preview();
    const auto at = [&](const std::string& relative) { return fixture.at(relative); };
    const std::string caches = at("Library/Caches");
    const std::string derived = at("Library/Developer/Xcode/DerivedData");
    const std::int64_t expectedBytes =
        allocatedBelow(at("Library/Caches/com.example.Notes/.hidden-index")) +
        allocatedBelow(at("Library/Caches/com.example.Mail")) +
        allocatedBelow(at("Library/Caches/com.tinyspeck.slackmacgap")) + allocatedBelow(derived + "/App-abc") +
        allocatedBelow(at("Library/Logs/app.log"));

    const auto result = clean(report, CleanupDestination::Permanent,
                              std::set<std::string>{derived, caches, at("Library/Logs"), "/not/a/row"});

    // Protected file and its folder stay; its hidden sibling goes; the rows' own locations stay.
    EXPECT_TRUE(platform::pathExists(at("Library/Caches/com.example.Notes/cache.db")));
    EXPECT_FALSE(platform::pathExists(at("Library/Caches/com.example.Notes/.hidden-index")));
    EXPECT_FALSE(platform::pathExists(at("Library/Caches/com.example.Mail")));
    EXPECT_TRUE(platform::pathExists(caches));
    // Rows of their own below the selected one are left to their rows.
    EXPECT_TRUE(platform::pathExists(at("Library/Caches/Yarn/v6/pkg.tgz")));
    EXPECT_TRUE(platform::pathExists(at("Library/Caches/com.apple.Safari/WebKitCache/1")));
    EXPECT_TRUE(platform::pathExists(derived + "/ModuleCache.noindex/Foundation.pcm"));
    EXPECT_FALSE(platform::pathExists(derived + "/App-abc"));
    EXPECT_FALSE(platform::pathExists(at("Library/Logs/app.log")));
    EXPECT_TRUE(platform::pathExists(at("Library/Logs/DiagnosticReports/crash.ips")));  // a row of its own
    EXPECT_TRUE(platform::pathExists(at(".npm/_cacache/index")));                        // not selected
    EXPECT_TRUE(platform::pathExists(dir / "outside/keep/caches/precious.txt"));

    EXPECT_EQ(result.removedBytes, expectedBytes);
    EXPECT_EQ(result.failedCount, 0);
    // Folders have no reclaimable figure of their own, so the plans' estimates are unavailable.
    EXPECT_EQ(result.successfulEstimate, scan::AggregateReclaimable::unavailable());
    ASSERT_EQ(result.itemReceipts.size(), 4u);
    // Ascending text order: "/not/a/row" first, then the home's rows.
    EXPECT_EQ(result.itemReceipts[0], (CleanupItemReceipt{"/not/a/row", CleanupItemResult::Skipped, "not eligible"}));
    for (std::size_t i = 1; i < 4; ++i) {
        EXPECT_EQ(result.itemReceipts[i].result, CleanupItemResult::Succeeded) << result.itemReceipts[i].path;
    }
    EXPECT_EQ(result.itemReceipts[1].path, caches);

    // The run ends in the cleanup history like every removal.
    const cleanup::CleanupHistoryStore history(dir / "history/cleanup-history.json");
    const auto receipt = result.executionReceipt(CleanupDestination::Permanent, report.estimatedReclaimable());
    ASSERT_TRUE(history.append(cleanup::CleanupHistoryEvent::make("SmartClean", receipt, nullptr, cleanup::historyTimeNow())));
    const auto events = history.load();
    ASSERT_EQ(events.size(), 1u);
    // It counts the rows chosen, as the receipt does: the three rows that went (their five
    // entries: the hidden index, the mail and chat caches, the build folder and the log), and
    // the path that was no row.
    EXPECT_EQ(result.removedCount, 5);
    EXPECT_EQ(events[0].succeededCount, 3);
    EXPECT_EQ(events[0].skippedCount, 1);
    // Every row got its own sealed, stored plan.
    EXPECT_EQ(sorvi::testing::sortedNames(dir / "plans").size(), 3u + 1u);  // three plans and the lock file
}

TEST_F(LocalCleanExecutorTest, TrashMethodEmptiesTrashRowsForGoodAndMovesOthersOnce) {
    // A trashed item the user protects keeps its record too.
    dir.writeFile("home/.local/share/Trash/files/keep.txt", "keep");
    dir.writeFile("home/.local/share/Trash/info/keep.txt.trashinfo", "[Trash Info]\nPath=/x/keep.txt\n");
    dir.writeFile("home/.local/share/Trash/info/orphan.trashinfo", "[Trash Info]\nPath=/x/orphan\n");
    protect(fixture.at(".local/share/Trash/files/keep.txt") + "\n");
    const auto report = preview();
    const std::string fdTrash = fixture.freedesktopTrash();
    const std::string logs = fixture.at("Library/Logs");

    const auto result = clean(report, CleanupDestination::Trash,
                              std::set<std::string>{logs, fixture.at(".Trash"), fdTrash});

    ASSERT_EQ(result.itemReceipts.size(), 3u);
    for (const auto& receipt : result.itemReceipts) {
        EXPECT_EQ(receipt.result, CleanupItemResult::Succeeded) << receipt.path << " " << receipt.reason.value_or("");
    }
    const auto reasonOf = [&](const std::string& path) {
        for (const auto& receipt : result.itemReceipts) {
            if (receipt.path == path) return receipt.reason;
        }
        return std::optional<std::string>("<none>");
    };
    EXPECT_EQ(reasonOf(fdTrash), std::string(LocalCleanExecutor::kTrashEmptied));
    EXPECT_EQ(reasonOf(fixture.at(".Trash")), std::string(LocalCleanExecutor::kTrashEmptied));
    EXPECT_EQ(reasonOf(logs), std::nullopt);

    // The old trash contents are gone for good, pairs together; the protected pair stays whole.
    EXPECT_FALSE(platform::pathExists(fdTrash + "/files/old.txt"));
    EXPECT_FALSE(platform::pathExists(fdTrash + "/info/old.txt.trashinfo"));
    EXPECT_FALSE(platform::pathExists(fdTrash + "/info/orphan.trashinfo"));
    EXPECT_TRUE(platform::pathExists(fdTrash + "/files/keep.txt"));
    EXPECT_TRUE(platform::pathExists(fdTrash + "/info/keep.txt.trashinfo"));
    EXPECT_FALSE(platform::pathExists(fixture.at(".Trash/old-report.pdf")));
    // The log went into the Trash exactly once, with its record, and was not emptied with it.
    EXPECT_FALSE(platform::pathExists(fixture.at("Library/Logs/app.log")));
    EXPECT_EQ(sorvi::testing::sortedNames(fdTrash + "/files"), (std::vector<std::string>{"app.log", "keep.txt"}));
    EXPECT_TRUE(platform::pathExists(fdTrash + "/info/app.log.trashinfo"));
}

TEST_F(LocalCleanExecutorTest, RowsThatMayNotBeCleanedGetTheirSkipReasons) {
    const auto report = preview({"Google Chrome"});
    const std::string caches = fixture.at("Library/Caches");
    const std::string chromeMessage = "Google Chrome is running, cache cleanup skipped";
    // Rows crafted beside the preview's: under a linked folder, a linked location, a missing one.
    std::vector<CleanPreviewEntry> entries = report.entries();
    for (const char* relative : {".gradle/caches", "Library/pnpm/store", "Library/Caches/Gone"}) {
        entries.emplace_back("X", "S", fixture.at(relative), std::nullopt, Status::Cleanable, 1, 1, false,
                             std::vector<std::string>{});
    }
    const CleanPreviewReport crafted(entries, report.generatedAt(), report.summary(), report.estimatedReclaimable(),
                                     report.observedAllocatedBytes(), report.hasPartialCapacityEvidence());

    const auto linked = clean(crafted, CleanupDestination::Permanent,
                              std::set<std::string>{fixture.at(".gradle/caches"), fixture.at("Library/pnpm/store"),
                                                    fixture.at("Library/Caches/Gone"), chromeMessage});
    EXPECT_EQ(linked.itemReceipts,
              (std::vector<CleanupItemReceipt>{
                  {fixture.at(".gradle/caches"), CleanupItemResult::Skipped, "symbolic link"},
                  {fixture.at("Library/Caches/Gone"), CleanupItemResult::Skipped, "missing"},
                  {fixture.at("Library/pnpm/store"), CleanupItemResult::Skipped, "symbolic link"},
                  {chromeMessage, CleanupItemResult::Skipped, "not eligible"}}));
    EXPECT_TRUE(platform::pathExists(dir / "outside/keep/caches/precious.txt"));

    // Scope: no roots at all, and a root that only shares the first letters of a name.
    const std::set<std::string> one{caches};
    EXPECT_EQ(clean(report, CleanupDestination::Permanent, one, std::vector<std::string>{}).itemReceipts[0].reason,
              "outside allowed scope");
    EXPECT_EQ(clean(report, CleanupDestination::Permanent, one, std::vector<std::string>{fixture.at("Lib")})
                  .itemReceipts[0]
                  .reason,
              "outside allowed scope");

    protect(caches + "\n");
    EXPECT_EQ(clean(report, CleanupDestination::Permanent, one).itemReceipts[0].reason, "protected by whitelist");
    ::unlink((fixture.at(".config/sorvi/whitelist")).c_str());
    dir.makeDir("home/.config/sorvi/whitelist");  // a folder cannot be read as the list
    const auto unreadable = clean(report, CleanupDestination::Permanent, std::nullopt);
    ASSERT_FALSE(unreadable.itemReceipts.empty());
    for (const auto& receipt : unreadable.itemReceipts) EXPECT_EQ(receipt.reason, "protection list unreadable");
    EXPECT_TRUE(platform::pathExists(fixture.at("Library/Caches/com.example.Mail/Data/blob")));
}

// A folder inside the cache folder that the user may not empty (left by a program run as another
// user), with the system's own answer, on the worker's road (the application's) and the
// in-process walk: the row counts none of it, its clean leaves it without a failure, and once
// nothing else is left the row is shown not removable instead of offered again.
TEST_F(LocalCleanExecutorTest, AFolderTheUserMayNotEmptyStaysOutOfTheRowAndItsClean) {
    if (sorvi::testing::actsAsRoot() || ::geteuid() == 0) {
        GTEST_SKIP() << "needs an ordinary user: root may empty any folder (scripts/tests/as-user-test.sh runs it as one)";
    }
#ifdef SORVI_REAL_WORKER
    const std::string worker = ::sorvi::testing::buildPath(SORVI_REAL_WORKER);
#else
    const std::string worker;
#endif
    const std::string caches = fixture.at("Library/Caches");
    const std::string locked = caches + "/com.example.Locked";
    const auto previewOn = [&](bool throughWorker) {
        LocalCleanPreview::invalidateCache();
        LocalCleanPreview::Options o;
        o.home = fixture.home;
        o.layout = platform::HomeLayout::macOS(fixture.home);
        o.runningApps = RunningProcessNames{};
        o.freedesktopTrash = fixture.freedesktopTrash();
        o.preferNativeScanner = throughWorker;
        if (throughWorker) workerclient::NativeWorkerClient::useWorkerForBenchmarks(worker);
        CleanPreviewReport report = LocalCleanPreview::snapshot(o);
        workerclient::NativeWorkerClient::useWorkerForBenchmarks(std::nullopt);
        LocalCleanPreview::invalidateCache();
        return report;
    };
    const auto rowOf = [&](const CleanPreviewReport& report) -> std::optional<CleanPreviewEntry> {
        for (const auto& entry : report.entries()) {
            if (entry.path() == caches) return entry;
        }
        return std::nullopt;
    };
    std::vector<bool> roads{false};
    if (!worker.empty()) roads.insert(roads.begin(), true);

    const auto before = rowOf(previewOn(false));
    ASSERT_TRUE(before && before->allocatedBytes());
    dir.writeFile("home/Library/Caches/com.example.Locked/blob", std::string(20'000, 'l'));
    dir.writeFile("home/Library/Caches/com.example.Locked/inner/blob", std::string(9'000, 'l'));
    ASSERT_EQ(::chmod(locked.c_str(), 0555), 0);
    struct Unlock {
        std::string path;
        ~Unlock() { (void)::chmod(path.c_str(), 0755); }
    } unlock{locked};

    // Offered for the rest of the folder alone.
    std::optional<CleanPreviewReport> offered;
    for (const bool throughWorker : roads) {
        SCOPED_TRACE(throughWorker ? "worker" : "in process");
        CleanPreviewReport report = previewOn(throughWorker);
        const auto row = rowOf(report);
        ASSERT_TRUE(row);
        EXPECT_EQ(row->status(), Status::Cleanable);
        EXPECT_EQ(row->allocatedBytes(), before->allocatedBytes()) << "what stays is not counted";
        const auto& excluded = row->excludedDescendantPaths();
        EXPECT_NE(std::find(excluded.begin(), excluded.end(), locked), excluded.end());
        if (!offered) offered = std::move(report);
    }
    ASSERT_TRUE(offered);
    const auto cleaned = clean(*offered, CleanupDestination::Permanent, std::set<std::string>{caches});
    EXPECT_EQ(cleaned.failedCount, 0);
    ASSERT_FALSE(cleaned.itemReceipts.empty());
    EXPECT_EQ(cleaned.itemReceipts.front().result, CleanupItemResult::Succeeded);
    EXPECT_FALSE(cleaned.itemReceipts.front().removedPart);
    EXPECT_TRUE(platform::pathExists(locked + "/blob"));
    EXPECT_TRUE(platform::pathExists(locked + "/inner/blob"));

    // Nothing else left: not offered again, shown with the reason and the size of what stays.
    for (const bool throughWorker : roads) {
        SCOPED_TRACE(throughWorker ? "worker, after the clean" : "in process, after the clean");
        const auto row = rowOf(previewOn(throughWorker));
        ASSERT_TRUE(row);
        EXPECT_EQ(row->status(), Status::Skipped);
        EXPECT_TRUE(row->note()->starts_with("Can't be removed: your account may not change it")) << *row->note();
        EXPECT_EQ(row->allocatedBytes(), allocatedBelow(locked));
    }
}

TEST_F(LocalCleanExecutorTest, SelectionDefaultsAndEmptyRows) {
    dir.makeDir("home/Library/HTTPStorages/empty-site");
    const auto report = preview();
    // No selection: every cleanable and review row, in report order; the others give nothing.
    const auto all = clean(report, CleanupDestination::Permanent, std::nullopt);
    std::vector<std::string> expected;
    for (const auto& entry : report.entries()) {
        if (isRemovableStatus(entry.status())) expected.push_back(entry.path());
    }
    ASSERT_EQ(all.itemReceipts.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(all.itemReceipts[i].path, expected[i]);
    EXPECT_FALSE(platform::pathExists(fixture.at("Library/Developer/Xcode/Archives/2026")));  // the review row went too
    EXPECT_TRUE(platform::pathExists(fixture.at("Library/Developer/Xcode/Archives")));

    // Rows emptied since the preview: what it counted is gone, as every road says; an empty
    // selection does nothing at all.
    const auto again = clean(report, CleanupDestination::Permanent, std::set<std::string>{fixture.at("Library/Logs/DiagnosticReports")});
    EXPECT_EQ(again.itemReceipts[0].result, CleanupItemResult::Skipped);
    EXPECT_EQ(again.itemReceipts[0].reason, "missing");
    const auto none = clean(report, CleanupDestination::Permanent, std::set<std::string>{});
    EXPECT_EQ(none, (LocalCleanResult{0, 0, 0, scan::AggregateReclaimable::unavailable(), {}, 0, 0, {}}));
}

TEST_F(LocalCleanExecutorTest, FailuresAreCountedPerItemAndPerRow) {
    dir.writeFile("home/Library/Caches/com.example.Three/a", std::string(4096, 'a'));
    dir.writeFile("home/Library/Caches/com.example.Three/b", std::string(8192, 'b'));
    dir.writeFile("home/Library/Caches/com.example.Three/c", std::string(100, 'c'));
    const auto report = preview();
    const std::string three = fixture.at("Library/Caches/com.example.Three");
    CleanPreviewEntry row("R", "S", three, std::nullopt, Status::Cleanable, 1, 3, false, {});
    const CleanPreviewReport single({row}, report.generatedAt(), std::nullopt, report.estimatedReclaimable(),
                                    std::nullopt, false);
    const std::int64_t ab = allocatedBelow(three + "/a") + allocatedBelow(three + "/b");

    // The row is removed in part: it says what went, and the file that stayed follows with its reason.
    const FailingRemoval failing("c");
    const auto partial = clean(single, CleanupDestination::Permanent, std::set<std::string>{three}, std::nullopt, &failing);
    EXPECT_EQ(partial.removedCount, 2);
    EXPECT_EQ(partial.failedCount, 1);
    EXPECT_EQ(partial.removedBytes, ab);
    EXPECT_EQ(partial.rowCount, 1);
    CleanupItemReceipt removedInPart{three, CleanupItemResult::Succeeded, std::nullopt};
    removedInPart.removedPart = cleanup::CleanupRemovedPart{2, ab};
    EXPECT_EQ(partial.itemReceipts,
              (std::vector<CleanupItemReceipt>{removedInPart, {three + "/c", CleanupItemResult::Failed, "held open elsewhere"}}));
    EXPECT_TRUE(platform::pathExists(three + "/c"));
    // The receipt counts the one row chosen, which failed: an entry of it stayed for a failure.
    const auto counted = partial.executionReceipt(CleanupDestination::Permanent, scan::AggregateReclaimable::unavailable());
    EXPECT_EQ(std::tuple(counted.requestedCount, counted.succeededCount, counted.failedCount, counted.skippedCount),
              std::tuple(1, 0, 1, 0));

    // Nothing of the row went, two of its entries failing and one gone meanwhile: the row fails,
    // its reason names the first failure, and the second follows it, so that each is named once.
    dir.writeFile("home/Library/Caches/com.example.Three/a", std::string(4096, 'a'));
    const FailingRemoval both(std::set<std::string, std::less<>>{"a", "c"});
    const auto failedWhole = clean(single, CleanupDestination::Permanent, std::set<std::string>{three}, std::nullopt,
                                   &both, std::nullopt, std::nullopt, [&](const cleanup::CleanupPlan&) {
                                       std::filesystem::remove(three + "/b");
                                   });
    EXPECT_EQ(failedWhole.itemReceipts,
              (std::vector<CleanupItemReceipt>{
                  {three, CleanupItemResult::Failed, three + "/a: held open elsewhere"},
                  {three + "/c", CleanupItemResult::Failed, "held open elsewhere"}}));
    const auto failedRow = failedWhole.executionReceipt(CleanupDestination::Permanent, scan::AggregateReclaimable::unavailable());
    EXPECT_EQ(std::tuple(failedRow.requestedCount, failedRow.succeededCount, failedRow.failedCount, failedRow.skippedCount),
              std::tuple(1, 0, 1, 0));
    EXPECT_TRUE(platform::pathExists(three + "/a"));
    EXPECT_TRUE(platform::pathExists(three + "/c"));
    dir.writeFile("home/Library/Caches/com.example.Three/b", std::string(8192, 'b'));

    // A file that fails but is gone all the same (its own program took it meanwhile) did not
    // stay: the row went whole.
    class FailingAfterItWent final : public cleanup::PermanentRemoval {
    public:
        [[nodiscard]] platform::Status removePermanently(const cleanup::LocatedCleanupItem& item) const override {
            const platform::Status removed = cleanup::SafePermanentRemoval().removePermanently(item);
            if (item.name == "c" && removed) return platform::Error{EIO, "unlinkat", std::string(item.path), "reported late"};
            return removed;
        }
    };
    const FailingAfterItWent late;
    dir.writeFile("home/Library/Caches/com.example.Three/a", std::string(4096, 'a'));
    dir.writeFile("home/Library/Caches/com.example.Three/b", std::string(8192, 'b'));
    const auto whole = clean(single, CleanupDestination::Permanent, std::set<std::string>{three}, std::nullopt, &late);
    EXPECT_EQ(whole.removedCount, 2);
    EXPECT_EQ(whole.failedCount, 0);
    EXPECT_EQ(whole.skippedCount, 1);
    EXPECT_EQ(whole.itemReceipts, (std::vector<CleanupItemReceipt>{{three, CleanupItemResult::Succeeded, std::nullopt}}));
    EXPECT_FALSE(platform::pathExists(three + "/c"));
    dir.writeFile("home/Library/Caches/com.example.Three/c", std::string(100, 'c'));

    // A store that cannot be made: the row fails whole with the store's reason, nothing is removed.
    dir.writeFile("home/Library/Caches/com.example.Three/d", "d");
    dir.writeFile("blocked", "a file where the store's folder would go");
    const auto broken = clean(single, CleanupDestination::Permanent, std::set<std::string>{three}, std::nullopt,
                              nullptr, cleanup::CleanupPlanStore(dir / "blocked/plans"));
    EXPECT_EQ(broken.itemReceipts[0],
              (CleanupItemReceipt{three, CleanupItemResult::Failed,
                                  "Cleanup plan storage is unavailable: ensure private directory " + (dir / "blocked") +
                                      ": is not a folder"}));
    EXPECT_EQ(broken.failedCount, 2);
    EXPECT_EQ(broken.removedCount, 0);
    EXPECT_EQ(broken.successfulEstimate, scan::AggregateReclaimable::unavailable());
    EXPECT_TRUE(platform::pathExists(three + "/c"));
    EXPECT_TRUE(platform::pathExists(three + "/d"));
}

// What lies at a chosen row's place is read as every road reads it, the final link not
// followed: nothing there is missing; a link in the row's place, whether or not it leads
// anywhere, is a link; a place that cannot be read (as another user than root, its parent made
// unreadable) fails, and what is there stays. The counts add up in each case.
TEST_F(LocalCleanExecutorTest, ARowIsMissingOnlyWhenNothingIsThere) {
    const std::string caches = fixture.at("Library/Caches");
    const std::string three = caches + "/com.example.Three";
    dir.writeFile("home/Library/Caches/com.example.Three/a", "a");
    const auto report = preview();
    const auto rowAt = [&](const std::string& path) {
        const CleanPreviewEntry row("R", "S", path, std::nullopt, Status::Cleanable, 1, 1, false, {});
        return CleanPreviewReport({row}, report.generatedAt(), std::nullopt, report.estimatedReclaimable(), std::nullopt,
                                  false);
    };
    const auto answer = [](const LocalCleanResult& result) {
        const auto receipt = result.executionReceipt(CleanupDestination::Permanent, scan::AggregateReclaimable::unavailable());
        if (result.itemReceipts.size() != 1 || receipt.requestedCount != 1 ||
            receipt.requestedCount != receipt.succeededCount + receipt.failedCount + receipt.skippedCount) {
            return std::string("counts do not add up");
        }
        const auto& item = result.itemReceipts.front();
        const char* kind = item.result == CleanupItemResult::Failed    ? "failed"
                           : item.result == CleanupItemResult::Skipped ? "skipped"
                                                                       : "succeeded";
        return std::string(kind) + " · " + item.reason.value_or("");
    };

    // Nothing there.
    const std::string gone = caches + "/com.example.Gone";
    EXPECT_EQ(answer(clean(rowAt(gone), CleanupDestination::Permanent, std::set<std::string>{gone})), "skipped · missing");

    // A link put in the row's place: leading nowhere, and leading to a folder.
    const std::string dangling = caches + "/com.example.Dangling";
    ASSERT_EQ(::symlink((dir / "nowhere").c_str(), dangling.c_str()), 0);
    EXPECT_EQ(answer(clean(rowAt(dangling), CleanupDestination::Permanent, std::set<std::string>{dangling})),
              "skipped · symbolic link");
    dir.writeFile("elsewhere/keep.txt", "keep");
    const std::string leading = caches + "/com.example.Leading";
    ASSERT_EQ(::symlink((dir / "elsewhere").c_str(), leading.c_str()), 0);
    EXPECT_EQ(answer(clean(rowAt(leading), CleanupDestination::Permanent, std::set<std::string>{leading})),
              "skipped · symbolic link");
    EXPECT_TRUE(platform::pathExists(dir / "elsewhere/keep.txt"));

    // The row's parent made unreadable, the removal run as another user than root: root reads any
    // folder, so it gives the tree to the user its child drops to; an ordinary user owns it already.
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    if (sorvi::testing::actsAsRoot()) {
        ASSERT_EQ(std::system(("chown -R -h " + std::to_string(sorvi::testing::kUnprivilegedUser) + ":" +
                               std::to_string(sorvi::testing::kUnprivilegedUser) + " '" + dir.path() + "'")
                                  .c_str()),
                  0);
    }
    const sorvi::testing::ChildOutcome unreadable = sorvi::testing::runInChild([&]() -> std::string {
        if (auto dropped = sorvi::testing::dropToUnprivilegedUser(); !dropped.empty()) return dropped;
        if (::chmod(caches.c_str(), 0) != 0) return "SKIP:cannot make the folder unreadable";
        const std::string seen = answer(clean(rowAt(three), CleanupDestination::Permanent, std::set<std::string>{three}));
        (void)::chmod(caches.c_str(), 0755);
        return seen;
    });
    if (unreadable.text.rfind("SKIP:", 0) == 0) GTEST_SKIP() << unreadable.text.substr(5);
    EXPECT_TRUE(unreadable.exited);
    EXPECT_EQ(unreadable.text, "failed · could not be read: Permission denied");
    EXPECT_TRUE(platform::pathExists(three + "/a"));
}

// Runs a step before the first removal, then removes every item safely.
class RemovalAfterAChange final : public cleanup::PermanentRemoval {
public:
    explicit RemovalAfterAChange(std::function<void()> change) : m_change(std::move(change)) {}
    [[nodiscard]] platform::Status removePermanently(const cleanup::LocatedCleanupItem& item) const override {
        std::call_once(m_once, m_change);
        return cleanup::SafePermanentRemoval().removePermanently(item);
    }

private:
    std::function<void()> m_change;
    mutable std::once_flag m_once;
};

// A folder of the clean that gets a file after the row's plan was made is no longer the folder
// the plan holds: it stays for good with what was added and is named with the plan's reason,
// while the rest of the row is removed for good.
TEST_F(LocalCleanExecutorTest, AFolderThatGetsAFileAfterThePlanStaysWithTheFile) {
    dir.writeFile("home/Library/Caches/com.example.Four/first/a", std::string(4096, 'a'));
    dir.writeFile("home/Library/Caches/com.example.Four/second/b", std::string(4096, 'b'));
    const auto report = preview();
    const std::string four = fixture.at("Library/Caches/com.example.Four");
    CleanPreviewEntry row("R", "S", four, std::nullopt, Status::Cleanable, 1, 2, false, {});
    const CleanPreviewReport single({row}, report.generatedAt(), std::nullopt, report.estimatedReclaimable(),
                                    std::nullopt, false);
    // Whichever folder goes first, the other one gets the file before its own turn.
    const RemovalAfterAChange adding([&] {
        const std::string other = platform::pathExists(four + "/first/a") ? "first" : "second";
        dir.writeFile("home/Library/Caches/com.example.Four/" + other + "/thesis.odt", "mine");
    });
    const auto result = clean(single, CleanupDestination::Permanent, std::set<std::string>{four}, std::nullopt, &adding);
    EXPECT_EQ(result.removedCount, 1);
    EXPECT_EQ(result.failedCount, 1);
    const bool firstKept = platform::pathExists(four + "/first/thesis.odt");
    EXPECT_TRUE(firstKept || platform::pathExists(four + "/second/thesis.odt"));
    // Removed in part: the row says what went, and the folder that stayed follows it.
    ASSERT_EQ(result.itemReceipts.size(), 2u);
    EXPECT_EQ(result.itemReceipts[0].path, four);
    EXPECT_EQ(result.itemReceipts[0].result, CleanupItemResult::Succeeded);
    ASSERT_TRUE(result.itemReceipts[0].removedPart);
    EXPECT_EQ(result.itemReceipts[0].removedPart->count, 1);
    EXPECT_EQ(result.itemReceipts[0].removedPart->bytes, result.removedBytes);
    EXPECT_EQ(result.itemReceipts[1],
              (CleanupItemReceipt{four + (firstKept ? "/first" : "/second"), CleanupItemResult::Failed,
                                  "The item changed after the cleanup was prepared. Scan again."}));
    EXPECT_TRUE(platform::pathExists(four + (firstKept ? "/first/a" : "/second/b")));
    EXPECT_FALSE(platform::pathExists(four + (firstKept ? "/second" : "/first")));
}

// A folder of the row written to after the row's plan was made, before the executor checks the
// plan, is refused alone and named with the executor's reason, and the rest of the row goes, as
// when the same write comes a moment later, during the removal.
TEST_F(LocalCleanExecutorTest, AFolderWrittenToBeforeThePlanIsCheckedIsRefusedAloneAndTheRestGoes) {
    dir.writeFile("home/Library/Caches/com.example.Five/first/a", std::string(4096, 'a'));
    dir.writeFile("home/Library/Caches/com.example.Five/second/b", std::string(4096, 'b'));
    dir.writeFile("home/Library/Caches/com.example.Five/third/c", std::string(4096, 'c'));
    const auto report = preview();
    const std::string five = fixture.at("Library/Caches/com.example.Five");
    CleanPreviewEntry row("R", "S", five, std::nullopt, Status::Cleanable, 1, 3, false, {});
    const CleanPreviewReport single({row}, report.generatedAt(), std::nullopt, report.estimatedReclaimable(),
                                    std::nullopt, false);
    const std::int64_t firstAndThird = allocatedBelow(five + "/first") + allocatedBelow(five + "/third");
    int plans = 0;
    const auto writing = [&](const cleanup::CleanupPlan&) {
        if (++plans == 1) dir.writeFile("home/Library/Caches/com.example.Five/second/new-build-output", "new");
    };
    const auto result = clean(single, CleanupDestination::Permanent, std::set<std::string>{five}, std::nullopt, nullptr,
                              std::nullopt, std::nullopt, writing);
    EXPECT_EQ(plans, 2);
    EXPECT_EQ(result.removedCount, 2);
    EXPECT_EQ(result.failedCount, 1);
    EXPECT_EQ(result.removedBytes, firstAndThird);
    CleanupItemReceipt removedInPart{five, CleanupItemResult::Succeeded, std::nullopt};
    removedInPart.removedPart = cleanup::CleanupRemovedPart{2, firstAndThird};
    EXPECT_EQ(result.itemReceipts,
              (std::vector<CleanupItemReceipt>{removedInPart,
                                               {five + "/second", CleanupItemResult::Failed,
                                                "The item changed after the cleanup was prepared. Scan again."}}));
    EXPECT_FALSE(platform::pathExists(five + "/first"));
    EXPECT_FALSE(platform::pathExists(five + "/third"));
    EXPECT_TRUE(platform::pathExists(five + "/second/b"));
    EXPECT_TRUE(platform::pathExists(five + "/second/new-build-output"));
}

// The selection cases every removal road runs, on a row of five files: Smart Clean reads its
// targets when it makes the plan, so only the changes between the plan and the executor's check
// can reach it. A file edited then fails alone with the executor's reason, one removed then is
// not counted as a failure (nothing is left of it), and the rest of the row goes.
TEST_F(LocalCleanExecutorTest, EveryFileOfARowChangedBeforeTheCheckIsAnsweredAloneAndTheRestGoes) {
    namespace support = cleanup::testsupport;
    for (const support::SelectionChangeCase& c : support::selectionChangeCases()) {
        if (!c.beforePlan.empty()) continue;
        SCOPED_TRACE(c.name);
        LocalCleanPreview::invalidateCache();
        const std::string relative = "Library/Caches/com.example.Six";
        for (int number = 0; number < support::kSelectionFileCount; ++number) {
            dir.writeFile("home/" + relative + "/" + support::selectionFileName(number), support::selectionFileContent(number));
        }
        const auto report = preview();
        const std::string six = fixture.at(relative);
        CleanPreviewEntry row("R", "S", six, std::nullopt, Status::Cleanable, 1, support::kSelectionFileCount, false, {});
        const CleanPreviewReport single({row}, report.generatedAt(), std::nullopt, report.estimatedReclaimable(),
                                        std::nullopt, false);
        int plans = 0;
        const auto changing = [&](const cleanup::CleanupPlan&) {
            if (++plans == 1) support::changeSelectionFiles(six, c.beforeCheck);
        };
        const auto result = clean(single, CleanupDestination::Permanent, std::set<std::string>{six}, std::nullopt,
                                  nullptr, std::nullopt, std::nullopt, changing);

        std::int64_t untouched = 0;
        std::int64_t edited = 0;
        for (const auto& [name, told] : support::expectedSelectionOutcomes(c)) {
            untouched += told.first == CleanupItemResult::Succeeded ? 1 : 0;
            edited += told.first == CleanupItemResult::Failed ? 1 : 0;
            EXPECT_EQ(platform::pathExists(six + "/" + name), told.first == CleanupItemResult::Failed) << name;
        }
        EXPECT_EQ(result.removedCount, untouched);
        EXPECT_EQ(result.failedCount, edited);
        const std::string reason = cleanup::CleanupPlanError::identityConflict("x").receiptReason();
        // The row goes whole, in part (each edited file named after it with the executor's
        // reason), or not at all.
        const bool inPart = edited > 0 && untouched > 0;
        ASSERT_EQ(result.itemReceipts.size(), inPart ? 1u + static_cast<std::size_t>(edited) : 1u);
        EXPECT_EQ(result.itemReceipts[0].result, untouched > 0 ? CleanupItemResult::Succeeded : CleanupItemResult::Failed);
        EXPECT_EQ(result.itemReceipts[0].removedPart.has_value(), inPart);
        if (inPart) {
            EXPECT_EQ(result.itemReceipts[0].removedPart->count, untouched);
        }
        if (edited > 0 && !inPart) {
            EXPECT_EQ(result.itemReceipts[0].reason, reason);
        }
        for (std::size_t i = 1; i < result.itemReceipts.size(); ++i) {
            EXPECT_EQ(result.itemReceipts[i].result, CleanupItemResult::Failed);
            EXPECT_EQ(result.itemReceipts[i].reason, reason);
            EXPECT_TRUE(platform::pathExists(result.itemReceipts[i].path)) << result.itemReceipts[i].path;
        }
        std::filesystem::remove_all(six);
    }
}

// Rows the preview never makes, however the report is crafted: only locations the catalogue
// names (or below them) are eligible, and roots outside the home are dropped.
// The cache folder holds the application's own caches, which no plan may hold: they stay, and
// the rest of the row is cleaned instead of the whole row failing.
TEST_F(LocalCleanExecutorTest, TheApplicationsOwnCachesInsideARowStayAndTheRowIsCleaned) {
    dir.writeFile("home/.cache/pip/http/entry", std::string(5000, 'p'));
    dir.writeFile("home/.cache/fontconfig/cache-1", std::string(3000, 'f'));
    dir.writeFile("home/.cache/Sorvi/qmlcache/page.qmlc", std::string(2000, 'q'));
    const std::string cache = fixture.at(".cache");
    const CleanPreviewEntry row("R", "S", cache, std::nullopt, Status::Cleanable, 1, 3, false, {});
    const CleanPreviewReport single({row}, CleanPreviewReport::Clock::now(), std::nullopt,
                                    scan::AggregateReclaimable::upperBound(10000), std::nullopt, false);

    const auto result = clean(single, CleanupDestination::Permanent, std::set<std::string>{cache}, std::nullopt,
                              nullptr, std::nullopt, platform::HomeLayout::forHome(fixture.home));
    ASSERT_EQ(result.itemReceipts.size(), 1u);
    EXPECT_EQ(result.itemReceipts[0].result, CleanupItemResult::Succeeded) << result.itemReceipts[0].reason.value_or("");
    EXPECT_EQ(result.removedCount, 2);
    EXPECT_FALSE(platform::pathExists(cache + "/pip"));
    EXPECT_FALSE(platform::pathExists(cache + "/fontconfig"));
    EXPECT_TRUE(platform::pathExists(cache + "/Sorvi/qmlcache/page.qmlc"));
}

TEST_F(LocalCleanExecutorTest, CraftedRowsOutsideTheCatalogueRemoveNothing) {
    dir.writeFile("home/.ssh/id_ed25519", "key");
    dir.writeFile("home/.gnupg/pubring.kbx", "ring");
    dir.writeFile("home/Videos/clip.mp4", "clip");
    dir.writeFile("home/.bashrc", "rc");
    dir.writeFile("home/.local/share/Trash/files/kept.txt", "kept");
    dir.writeFile("home/.local/share/Trash/info/kept.txt.trashinfo", "[Trash Info]\n");
    dir.writeFile("home/.local/share/Sorvi/CleanupPlans/p.json", "{}");
    dir.writeFile("elsewhere/data.bin", "data");
    const auto report = preview();
    struct Case {
        std::string row;
        std::optional<std::vector<std::string>> roots;
        std::string reason;
    };
    const Case cases[] = {
        {fixture.home, std::nullopt, "not eligible"},
        {fixture.at(".ssh"), std::nullopt, "not eligible"},
        {fixture.at(".gnupg"), std::nullopt, "not eligible"},
        {fixture.at(".local/share/Trash/info"), std::nullopt, "not eligible"},
        {fixture.at(".local/share/Sorvi/CleanupPlans"), std::nullopt, "not eligible"},
        {dir / "elsewhere", std::vector<std::string>{"/", fixture.home}, "not eligible"},
        // A catalogued row under a root of "/" alone: the root is refused.
        {fixture.at("Library/Caches"), std::vector<std::string>{"/"}, "outside allowed scope"},
        {fixture.at("Library/Caches"), std::vector<std::string>{dir / "elsewhere"}, "outside allowed scope"},
    };
    for (const platform::ResolveMode mode : {platform::ResolveMode::Automatic, platform::ResolveMode::ComponentWalk}) {
        platform::SafeFs::setResolveMode(mode);
        for (const Case& c : cases) {
            std::vector<CleanPreviewEntry> entries = report.entries();
            entries.emplace_back("X", "S", c.row, std::nullopt, Status::Cleanable, 1, 1, false, std::vector<std::string>{});
            const CleanPreviewReport crafted(entries, report.generatedAt(), report.summary(), report.estimatedReclaimable(),
                                             report.observedAllocatedBytes(), report.hasPartialCapacityEvidence());
            // The helper refuses roots outside the test folder; "/" is handed over directly.
            LocalCleanResult result;
            if (c.roots && c.roots->front() == "/") {
                LocalCleanExecutor::Environment environment;
                environment.home = fixture.home;
                environment.layout = platform::HomeLayout::macOS(fixture.home);
                environment.temporaryFolder = dir / "tmp";
                environment.freedesktopTrash = fixture.freedesktopTrash();
                cleanup::CleanupPlanExecutorServices services;
                services.trash = &trash;
                const cleanup::CleanupPlanExecutor executor(cleanup::CleanupPlanPolicy(fixture.home), services);
                result = LocalCleanExecutor::clean(crafted, *c.roots, CleanupDestination::Permanent,
                                                   std::set<std::string>{c.row}, cleanup::CleanupPlanStore(dir / "plans"),
                                                   executor, environment);
            } else {
                result = clean(crafted, CleanupDestination::Permanent, std::set<std::string>{c.row}, c.roots);
            }
            ASSERT_EQ(result.itemReceipts.size(), 1u) << c.row;
            EXPECT_EQ(result.itemReceipts[0], (CleanupItemReceipt{c.row, CleanupItemResult::Skipped, c.reason})) << c.row;
            EXPECT_EQ(result.removedCount, 0) << c.row;
        }
    }
    platform::SafeFs::setResolveMode(platform::ResolveMode::Automatic);
    for (const char* kept : {"home/.ssh/id_ed25519", "home/.gnupg/pubring.kbx", "home/Videos/clip.mp4", "home/.bashrc",
                             "home/.local/share/Trash/info/kept.txt.trashinfo", "home/.local/share/Trash/files/kept.txt",
                             "home/.local/share/Sorvi/CleanupPlans/p.json", "elsewhere/data.bin",
                             "home/Library/Caches/com.example.Mail/Data/blob"}) {
        EXPECT_TRUE(platform::pathExists(dir / kept)) << kept;
    }
}

// Without a store of the caller's, plans go to a folder of this call only, gone afterwards.
TEST_F(LocalCleanExecutorTest, TheTemporaryPlanStoreIsRemovedWhenTheCallEnds) {
    const auto report = preview();
    const std::string caches = fixture.at("Library/Caches");
    LocalCleanExecutor::Environment environment;
    environment.home = fixture.home;
    environment.layout = platform::HomeLayout::macOS(fixture.home);
    environment.temporaryFolder = dir / "tmp";
    environment.freedesktopTrash = fixture.freedesktopTrash();
    cleanup::CleanupPlanExecutorServices services;
    services.trash = &trash;
    const cleanup::CleanupPlanExecutor executor(cleanup::CleanupPlanPolicy(fixture.home), services);
    const auto result = LocalCleanExecutor::clean(report, {fixture.home}, CleanupDestination::Permanent,
                                                  std::set<std::string>{caches}, std::nullopt, executor, environment);
    ASSERT_EQ(result.itemReceipts.size(), 1u);
    EXPECT_EQ(result.itemReceipts[0].result, CleanupItemResult::Succeeded);
    EXPECT_GT(result.removedCount, 0);
    const auto left = platform::listDirectoryNames(dir / "tmp");
    ASSERT_TRUE(left.ok());
    EXPECT_TRUE(left->empty()) << "left behind: " << left->front();
}

// Links, names that are not UTF-8 and held-back paths stay; everything else goes in the fewest
// whole subtrees.
// What holds a path back is decided by containment of components, however the excluded paths
// and the path are spelled: the excluded paths are standardised once, and answer as the
// location tests do.
TEST(LocalCleanExecutorTargetsTest, ExcludedPathsHoldBackByComponentsHoweverSpelled) {
    const std::vector<std::string> excluded = {"/h/.cache/pip/", "/h/.cache//yarn", "/h/.cache/./go/../node",
                                               "relative/x", "", "/h/.cache/ab"};
    const cleanup::CleanupProtectionList none({}, "/h", false);
    const SmartCleanHeldBack held{excluded, none};
    const std::vector<std::string> paths = {
        "/h/.cache", "/h/.cache/", "/h/.cache/pip", "/h/.cache/pip/wheels", "/h/.cache/pipx", "/h/.cache/yarn/v6",
        "/h/.cache/go", "/h/.cache/node", "/h/.cache/node/x", "/h/.cache/a", "/h/.cache/ab", "/h/.cache/abc",
        "/h/./.cache/ab/x", "relative/x", "relative", "", "/", "/h"};
    for (const std::string& path : paths) {
        bool holds = false;
        bool below = false;
        for (const std::string& e : excluded) {
            holds = holds || locationContains(e, path);
            below = below || locationStrictlyContains(path, e);
        }
        EXPECT_EQ(held.blocks(path), holds) << path;
        EXPECT_EQ(held.holdsBackBelow(path), below) << path;
    }
    EXPECT_TRUE(held.blocks("/h/.cache/pip/wheels"));
    EXPECT_TRUE(held.holdsBackBelow("/h/.cache/"));
    EXPECT_FALSE(held.blocks("/h/.cache/pipx"));
}

TEST(LocalCleanExecutorTargetsTest, SubtreesGoWholeUnlessSomethingBelowIsHeldBack) {
    testing::TempDir dir{"sorvi-smartclean-targets"};
    dir.writeFile("row/a/b/keep/k", "k");
    dir.writeFile("row/a/b/x", "x");
    dir.writeFile("row/a/y", "y");
    dir.writeFile("row/z/z", "z");
    dir.writeFile("elsewhere/e", "e");
    dir.makeSymlink(dir / "elsewhere", "row/link");
    dir.writeFile("row/bad-\xff-name", "not UTF-8");
    const std::string row = dir / "row";
    auto targets = LocalCleanExecutor::cleanupTargets(row, {row + "/a/b/keep"}, {}, dir.path());
    std::sort(targets.begin(), targets.end());
    EXPECT_EQ(targets, (std::vector<std::string>{row + "/a/b/x", row + "/a/y", row + "/z"}));
    EXPECT_EQ(LocalCleanExecutor::cleanupTargets(row + "/a/y", {}, {}, dir.path()),
              std::vector<std::string>{row + "/a/y"});
    auto protectedTargets = LocalCleanExecutor::cleanupTargets(row, {}, {row + "/z/z"}, dir.path());
    std::sort(protectedTargets.begin(), protectedTargets.end());
    EXPECT_EQ(protectedTargets, (std::vector<std::string>{row + "/a"}));
}

}  // namespace
}  // namespace sorvi::previews
