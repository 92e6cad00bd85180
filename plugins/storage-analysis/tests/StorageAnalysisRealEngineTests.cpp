#include <QTest>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <functional>

#include "app/testing/FeatureEndToEnd.h"
#include "core/cleanup/CleanupHistory.h"
#include "core/cleanup/CleanupPlanStore.h"
#include "core/worker-client/NativeWorkerClient.h"
#include "engine/LiveEngineDependencies.h"
#include "engine/SorviEngine.h"
#include "platform/HomeLayout.h"
#include "platform/Trash.h"
#include "platform/testing/BuildPath.h"
#include "platform/testing/TempDir.h"
#include "plugin-host/HostScanning.h"
#include "plugin-host/HostTrash.h"
#include "plugin-kit/fakes/FakePluginContext.h"
#include "plugins/storage-analysis/StorageAnalysisModel.h"
#include "plugins/storage-analysis/StorageAnalysisPlugin.h"
#include "plugins/storage-analysis/host/LiveAnalysisServices.h"

namespace sorvi::storageanalysis {
namespace {

using sorvi::testing::automation::FixtureHome;
using sorvi::testing::automation::describeTree;
using workerclient::AnalysisReport;

template <typename T>
void awaited(QFuture<T> future) {
    ASSERT_TRUE(QTest::qWaitFor([&] { return future.isFinished(); }, 60000)) << "the future never finished";
}

cleanup::CleanupExecutionReceipt awaitedResult(QFuture<pluginkit::PluginResult<cleanup::CleanupExecutionReceipt>> future) {
    const bool done = QTest::qWaitFor([&] { return future.isFinished(); }, 60000);
    EXPECT_TRUE(done) << "the future never finished";
    if (!done || !future.result().ok()) return {};
    return future.result().value();
}

// The host's engine service, counting every job a caller starts through it.
class CountingScanning final : public pluginkit::PluginScanning {
public:
    explicit CountingScanning(std::shared_ptr<pluginkit::PluginScanning> inner) : m_inner(std::move(inner)) {}

    QFuture<pluginkit::EngineScanOutcome> scan(const pluginkit::ScanKind& kind, pluginkit::TaskControl& task) override {
        ++jobs;
        return m_inner->scan(kind, task);
    }
    pluginkit::PluginStatus forEachEvent(const pluginkit::ScanKind& kind, pluginkit::TaskControl& task,
                                         const EventHandler& onEvent) override {
        ++jobs;
        return m_inner->forEachEvent(kind, task, onEvent);
    }

    std::atomic<int> jobs{0};

private:
    std::shared_ptr<pluginkit::PluginScanning> m_inner;
};

const AnalysisReport::Entry* entryAt(const std::vector<AnalysisReport::Entry>& entries, const std::string& path) {
    const auto found = std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return e.path == path; });
    return found == entries.end() ? nullptr : &*found;
}

// The model over the real engine (with the scanning worker of this build), the host's analysis
// services and the host's Trash, all inside a temporary home; tasks, settings and the rest in memory.
struct RealEngineHome {
    RealEngineHome() {
        fixture.writeFile("home/Projects/app/src/main.cpp", "int main", 4000);
        fixture.writeFile("home/Projects/app/build.log", "log", 9000);
        fixture.writeFile("home/Projects/notes.txt", "notes", 1200);
        fixture.writeFile("home/Projects/old.iso", "iso", 5 << 20);
        fixture.writeFile("home/Music/song.ogg", "ogg", 30000);
        fixture.writeFile("home/readme.txt", "hello", 10);

        const std::string home = fixture.home();
        const std::string dataHome = home + "/.local/share";
        platform::FreedesktopTrashOptions trashOptions;
        trashOptions.dataHome = dataHome;
        trashOptions.uid = ::getuid();
        auto trash = std::make_shared<platform::FreedesktopTrash>(trashOptions);
        auto layout = std::make_shared<const platform::HomeLayout>(platform::HomeLayout::forHome(home));
        const std::string index = home + "/.cache/Sorvi/analysis-index";

        engine::LiveEngineEnvironment environment;
        environment.home = home;
        environment.planStoreRoot = dataHome + "/Sorvi/CleanupPlans";
        environment.trash = trash;
        environment.indexStore = workerclient::AnalysisIndexStore(index);
        environment.layout = layout;
        engineInstance = std::make_shared<engine::SorviEngine>(engine::SorviEngineConfiguration(2, 2.0),
                                                               engine::liveEngineDependencies(environment));
        scanning = std::make_shared<CountingScanning>(std::make_shared<pluginhost::HostScanning>(engineInstance));

        pluginhost::HostTrashEnvironment trashEnvironment;
        trashEnvironment.home = home;
        trashEnvironment.planStore = std::make_shared<cleanup::CleanupPlanStore>(dataHome + "/Sorvi/CleanupPlans");
        trashEnvironment.trash = trash;
        trashEnvironment.layout = layout;
        auto history = std::make_shared<cleanup::CleanupHistoryStore>(
            cleanup::CleanupHistoryStore::defaultFileURL(dataHome + "/Sorvi"));
        auto hostTrash = std::make_shared<pluginhost::HostTrash>(StorageAnalysisPlugin::metadata().id, history,
                                                                 trashEnvironment, nullptr, nullptr);

        // The in-memory services, with the host's engine and Trash in place of their fakes.
        pluginkit::PluginServices services = fake.services();
        services.trash = hostTrash;
        services.deletion = hostTrash;
        services.engine = scanning;
        context = std::make_shared<pluginkit::PluginContext>(StorageAnalysisPlugin::metadata(), std::move(services));
        analysis = std::make_shared<features::LiveAnalysisServices>(home, workerclient::AnalysisIndexStore(index),
                                                                    *layout, true);
        workerclient::NativeWorkerClient::useWorkerForBenchmarks(sorvi::testing::buildPath(SORVI_WORKER));
    }
    ~RealEngineHome() { workerclient::NativeWorkerClient::useWorkerForBenchmarks(std::nullopt); }

    FixtureHome fixture{"sorvi-analysis-engine"};
    pluginkit::FakePluginContext fake{StorageAnalysisPlugin::metadata()};
    std::shared_ptr<engine::SorviEngine> engineInstance;
    std::shared_ptr<CountingScanning> scanning;
    std::shared_ptr<pluginkit::PluginContext> context;
    std::shared_ptr<features::LiveAnalysisServices> analysis;
};

TEST(StorageAnalysisOnTheRealEngine, AFolderOpensFromTheIndexAndAMoveTrashesExactlyOneFile) {
    RealEngineHome h;
    const std::string home = h.fixture.home();
    StorageAnalysisModel model(h.context, h.analysis);
    ASSERT_EQ(model.path(), home);

    awaited(model.runAnalyze());
    ASSERT_FALSE(model.alert()) << *model.alert();
    ASSERT_TRUE(model.report());
    EXPECT_EQ(h.scanning->jobs.load(), 1);
    // Sizes are allocated sizes; the home also holds the analysis index itself.
    EXPECT_GE(model.report()->totalFiles.value_or(0), 6);
    const auto* projects = entryAt(model.report()->entries, home + "/Projects");
    ASSERT_NE(projects, nullptr);
    EXPECT_GE(projects->size.value_or(0), 4000 + 9000 + 1200 + (5 << 20));
    const std::int64_t homeBytes = model.report()->totalSize.value_or(0);
    const std::int64_t homeFiles = model.report()->totalFiles.value_or(0);
    const std::int64_t projectsBytes = projects->size.value_or(0);

    // A folder below the analysed one comes from the index: no new engine job.
    awaited(model.runOpenFolder(home + "/Projects"));
    ASSERT_FALSE(model.alert()) << *model.alert();
    EXPECT_EQ(model.path(), home + "/Projects");
    ASSERT_TRUE(model.report());
    EXPECT_EQ(h.scanning->jobs.load(), 1);
    EXPECT_NE(entryAt(model.report()->entries, home + "/Projects/app"), nullptr);
    std::vector<std::string> large;
    for (const auto& entry : model.report()->largeFiles) large.push_back(entry.path.value_or("?"));
    ASSERT_FALSE(large.empty());
    EXPECT_EQ(large.front(), home + "/Projects/old.iso");
    for (const auto& path : large) EXPECT_EQ(path.rfind(home + "/Projects/", 0), 0u) << path;

    // Moving a file: the Trash holds exactly it, nothing else in the home changed.
    const auto before = describeTree(h.fixture.path());
    const auto* iso = entryAt(model.report()->largeFiles, home + "/Projects/old.iso");
    ASSERT_NE(iso, nullptr);
    const std::int64_t isoBytes = iso->size.value_or(0);
    ASSERT_GT(isoBytes, 0);
    const auto totalsBefore = std::pair{model.report()->totalSize.value_or(0), model.report()->totalFiles.value_or(0)};
    awaited(model.runMoveToTrash(*iso));
    ASSERT_FALSE(model.alert()) << *model.alert();
    ASSERT_TRUE(model.lastReceipt());
    EXPECT_EQ(model.lastReceipt()->succeededCount, 1);
    EXPECT_EQ(h.scanning->jobs.load(), 1);
    EXPECT_EQ(h.fixture.trashList(), (std::set<std::string>{home + "/Projects/old.iso"}));
    EXPECT_EQ(entryAt(model.report()->largeFiles, home + "/Projects/old.iso"), nullptr);
    EXPECT_NE(entryAt(model.report()->entries, home + "/Projects/app"), nullptr);
    // The totals on screen follow, and so do those of the folder above once it is shown again.
    EXPECT_EQ(model.report()->totalSize, totalsBefore.first - isoBytes);
    EXPECT_EQ(model.report()->totalFiles, totalsBefore.second - 1);
    awaited(model.runGoToParent());
    ASSERT_EQ(model.path(), home);
    ASSERT_TRUE(model.report());
    EXPECT_EQ(model.report()->totalSize, homeBytes - isoBytes);
    EXPECT_EQ(model.report()->totalFiles, homeFiles - 1);
    const auto* projectsAfter = entryAt(model.report()->entries, home + "/Projects");
    ASSERT_NE(projectsAfter, nullptr);
    EXPECT_EQ(projectsAfter->size, projectsBytes - isoBytes);
    EXPECT_EQ(h.scanning->jobs.load(), 1) << "from the index";
    const auto changes = h.fixture.unexpectedChanges(before, describeTree(h.fixture.path()),
                                                     [&](const std::string& path) { return path == home + "/Projects/old.iso"; });
    EXPECT_TRUE(changes.empty()) << ::testing::PrintToString(changes);
}

// A listed file deleted after the analysis and replaced under its name: the other file stays,
// whether it is a new object or one of the same size and time that the file system gave the
// freed inode number (ext4 does so at once; forged here, as a test cannot count on it).
TEST(StorageAnalysisOnTheRealEngine, AFileReplacedAfterTheAnalysisStays) {
    RealEngineHome h;
    const std::string home = h.fixture.home();
    StorageAnalysisModel model(h.context, h.analysis);
    awaited(model.runAnalyze());
    awaited(model.runOpenFolder(home + "/Projects"));
    ASSERT_TRUE(model.report());
    const std::string iso = home + "/Projects/old.iso";
    const auto* listed = entryAt(model.report()->largeFiles, iso);
    ASSERT_NE(listed, nullptr);
    const AnalysisReport shown = *model.report();

    // Another file takes the listed one's name, with its size and time of last change.
    struct stat old {};
    ASSERT_EQ(::lstat(iso.c_str(), &old), 0);
    ASSERT_EQ(::unlink(iso.c_str()), 0);
    sorvi::testing::writeFileAt(iso, std::string(static_cast<std::size_t>(old.st_size), 'n'));
    const timespec times[2] = {old.st_atim, old.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, iso.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
    const auto before = describeTree(h.fixture.path());

    // As the page moves it: the new object stays, and the page says so in the words it uses for
    // a row shown again from the stored index.
    awaited(model.runMoveToTrash(*listed));
    ASSERT_TRUE(model.lastReceipt());
    EXPECT_EQ(model.lastReceipt()->succeededCount, 0);
    EXPECT_EQ(model.lastReceipt()->skippedCount, 1);
    EXPECT_TRUE(model.alert().value_or("").starts_with("Not moved to Trash: ")) << model.alert().value_or("");
    EXPECT_NE(model.alert().value_or("").find("/old.iso — Changed since scan."), std::string::npos) << model.alert().value_or("");
    EXPECT_NE(model.alert().value_or("").find("Reanalyze"), std::string::npos) << model.alert().value_or("");

    // With the listed identity's device and inode those of the new file: it stays all the same.
    struct stat now {};
    ASSERT_EQ(::lstat(iso.c_str(), &now), 0);
    AnalysisReport forged = shown;
    for (auto& entry : forged.largeFiles) {
        if (entry.path == iso && entry.identity)
            entry.identity->fileIdentity = {static_cast<std::uint64_t>(now.st_dev), static_cast<std::uint64_t>(now.st_ino)};
    }
    const auto moved = awaitedResult(h.context->trash().moveToTrash(
        StorageAnalysisModel::trashRequest(iso, scan::AggregateReclaimable::unavailable(), forged)));
    EXPECT_EQ(moved.succeededCount, 0);
    EXPECT_EQ(moved.skippedCount, 1);
    EXPECT_TRUE(h.fixture.trashList().empty());
    const auto changes = h.fixture.unexpectedChanges(before, describeTree(h.fixture.path()),
                                                     [](const std::string&) { return false; });
    EXPECT_TRUE(changes.empty()) << "the other file and everything else unchanged: " << ::testing::PrintToString(changes);
}


std::string fileText(const std::string& path) {
    std::string text;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return text;
    char buffer[65536];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
    ::close(fd);
    return text;
}

// Another file under the listed one's name, of `bytes` bytes, with the old one's times when
// `sameTimes` (its change time cannot be set back).
void replaceFile(const std::string& path, std::size_t bytes, bool sameTimes) {
    struct stat old {};
    ASSERT_EQ(::lstat(path.c_str(), &old), 0);
    ASSERT_EQ(::unlink(path.c_str()), 0);
    sorvi::testing::writeFileAt(path, std::string(bytes, 'n'));
    if (sameTimes) {
        const timespec times[2] = {old.st_atim, old.st_mtim};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
    }
}

// A listed file replaced or rewritten after the analysis and before its row is shown again: the
// index shown again on a new page, or a folder opened from it. The row still shows what the
// analysis measured; moving it leaves what lies there now, and the page says to analyse again.
// A row left alone still moves.
TEST(StorageAnalysisOnTheRealEngine, AFileReplacedBeforeItsRowIsShownAgainStays) {
    enum class Shown { OnANewPage, InAFolderOpenedFromTheIndex };
    struct Case {
        const char* what;
        const char* file;         // below the home
        std::size_t listedBytes;  // written before the analysis; 0: the fixture's own
        std::function<void(const std::string&)> change;
        Shown shown;
    };
    const std::vector<Case> cases = {
        {"replaced by a 30-byte file", "Projects/old.iso", 0,
         [](const std::string& path) { replaceFile(path, 30, false); }, Shown::OnANewPage},
        {"rewritten in place as 5 MiB of other bytes", "Projects/disk.img", 2 << 20,
         [](const std::string& path) {
             const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
             ASSERT_GE(fd, 0);
             const std::string bytes(5 << 20, 'o');
             ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
             ::close(fd);
         },
         Shown::OnANewPage},
        {"replaced by a 30-byte file", "Projects/old.iso", 0,
         [](const std::string& path) { replaceFile(path, 30, false); }, Shown::InAFolderOpenedFromTheIndex},
        {"replaced by a file of its size and times", "Projects/old.iso", 0,
         [](const std::string& path) { replaceFile(path, 5 << 20, true); }, Shown::InAFolderOpenedFromTheIndex},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + (c.shown == Shown::OnANewPage ? ", on a new page" : ", in an opened folder"));
        RealEngineHome h;
        const std::string home = h.fixture.home();
        if (c.listedBytes != 0) h.fixture.writeFile(std::string("home/") + c.file, "img", c.listedBytes);
        h.fixture.writeFile("home/Work/notes.txt", "notes", 6000);
        const std::string path = home + "/" + c.file;
        std::int64_t listedBytes = 0;
        {
            StorageAnalysisModel analysed(h.context, h.analysis);
            awaited(analysed.runAnalyze());
            ASSERT_TRUE(analysed.report());
            const auto* listed = entryAt(analysed.report()->largeFiles, path);
            ASSERT_NE(listed, nullptr);
            listedBytes = listed->size.value_or(0);
            ASSERT_GE(listedBytes, 1 << 20);
        }

        c.change(path);
        const std::string now = fileText(path);

        StorageAnalysisModel model(h.context, h.analysis);
        std::string untouched;
        if (c.shown == Shown::OnANewPage) {
            awaited(model.runAnalyze());
            ASSERT_TRUE(model.recentScanDate()) << "the recent index is shown again";
            untouched = home + "/Work";
        } else {
            awaited(model.runOpenFolder(home + "/Projects"));
            untouched = home + "/Projects/app";
        }
        EXPECT_EQ(h.scanning->jobs.load(), 1) << "no new analysis";
        ASSERT_TRUE(model.report());
        const auto* row = entryAt(model.report()->largeFiles, path);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->size, listedBytes) << "the row shows what the analysis measured";

        awaited(model.runMoveToTrash(*row));
        ASSERT_TRUE(model.lastReceipt());
        EXPECT_EQ(model.lastReceipt()->succeededCount, 0);
        EXPECT_EQ(model.lastReceipt()->skippedCount, 1);
        EXPECT_TRUE(h.fixture.trashList().empty());
        EXPECT_EQ(fileText(path), now) << "what lies there now stays";
        EXPECT_NE(model.alert().value_or("").find("Reanalyze"), std::string::npos) << model.alert().value_or("");
        EXPECT_NE(model.alert().value_or("").find(path.substr(path.rfind('/')) + " — "), std::string::npos)
            << "the alert names the item it kept: " << model.alert().value_or("");
        ASSERT_EQ(model.lastReceipt()->itemReceipts.size(), 1u);
        EXPECT_EQ(model.lastReceipt()->itemReceipts[0].reason, "changed since scan") << "one cause, one word";

        const auto* kept = entryAt(model.report()->entries, untouched);
        ASSERT_NE(kept, nullptr);
        awaited(model.runMoveToTrash(*kept));
        ASSERT_TRUE(model.lastReceipt());
        EXPECT_EQ(model.lastReceipt()->succeededCount, 1) << "a row left alone still moves";
        EXPECT_EQ(h.fixture.trashList(), (std::set<std::string>{untouched}));
    }
}

// Another object put in a row's place after the analysis, before the row is shown again from the
// index (on a new page, in a folder opened from it, after a restart), with the kind, size and
// times of the one measured: the row's own object deleted and written again, the folder holding it
// swapped for another by two renames, a folder further up swapped the same way, the file replaced
// by another name of a file of its size. What lies there now stays, untouched, and the page names
// the item and says to analyse again.
TEST(StorageAnalysisOnTheRealEngine, AnObjectPutInARowsPlaceAfterTheWalkStays) {
    enum class Shown { OnANewPage, InAFolderOpenedFromTheIndex, AfterARestart };
    const std::string disk = "Projects/Work/disk.img";
    const std::string cache = "Projects/Work/cache";
    struct Case {
        const char* what;
        std::string row;  // below the home
        std::function<void(const std::string& home)> replace;
        Shown shown;
    };
    const auto rewritten = [](const std::string& home) {
        (void)sorvi::testing::replaceWithLookalike(home + "/Projects/Work/disk.img", std::string(2 << 20, 'n'));
    };
    const auto folderRemade = [](const std::string& home) {
        const std::string folder = home + "/Projects/Work/cache";
        struct stat old {};
        ASSERT_EQ(::lstat(folder.c_str(), &old), 0);
        ASSERT_EQ(::rename(folder.c_str(), (home + "/cache.gone").c_str()), 0);
        sorvi::testing::writeFileAt(folder + "/blob.bin", std::string(3000, 'n'));
        const timespec times[2] = {old.st_atim, old.st_mtim};
        ASSERT_EQ(::utimensat(AT_FDCWD, folder.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
    };
    const auto workSwapped = [](const std::string& home) {
        sorvi::testing::swapFolderByTwoRenames(home + "/Projects/Work", home + "/Projects/Other");
    };
    const auto projectsSwapped = [](const std::string& home) {
        sorvi::testing::swapFolderByTwoRenames(home + "/Projects", home + "/Elsewhere");
    };
    const auto linked = [](const std::string& home) {
        sorvi::testing::replaceWithHardLinkTo(home + "/Projects/Work/disk.img", home + "/Spare/disk.img");
    };
    std::vector<Case> cases;
    for (const Shown shown : {Shown::OnANewPage, Shown::InAFolderOpenedFromTheIndex, Shown::AfterARestart}) {
        cases.push_back({"deleted and written again with its size and times", disk, rewritten, shown});
        cases.push_back({"its folder swapped by two renames", disk, workSwapped, shown});
        cases.push_back({"a folder on its path swapped by two renames", disk, projectsSwapped, shown});
        cases.push_back({"a hard link to another file of its size", disk, linked, shown});
        if (shown == Shown::OnANewPage) continue;  // the home page lists only its own folders
        cases.push_back({"deleted and made again with its times", cache, folderRemade, shown});
        cases.push_back({"its folder swapped by two renames", cache, workSwapped, shown});
        cases.push_back({"a folder on its path swapped by two renames", cache, projectsSwapped, shown});
    }
    const char* const shownAs[] = {"on a new page", "in a folder opened from the index", "after a restart"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row + ", " + c.what + ", " + shownAs[static_cast<int>(c.shown)]);
        RealEngineHome h;
        const std::string home = h.fixture.home();
        // Each lookalike written before the analysis, so that everything in it is older than the walk.
        for (const char* folder : {"Projects/Work", "Projects/Other", "Elsewhere/Work"}) {
            h.fixture.writeFile(std::string("home/") + folder + "/disk.img", folder, 2 << 20);
            h.fixture.writeFile(std::string("home/") + folder + "/cache/blob.bin", folder, 3000);
        }
        h.fixture.writeFile("home/Spare/disk.img", "spare", 2 << 20);
        const std::string path = home + "/" + c.row;
        const bool isFolder = c.row == cache;
        {
            StorageAnalysisModel analysed(h.context, h.analysis);
            awaited(analysed.runAnalyze());
            ASSERT_TRUE(analysed.report());
        }

        c.replace(home);
        const auto before = describeTree(h.fixture.path());

        std::shared_ptr<features::LiveAnalysisServices> services = h.analysis;
        if (c.shown == Shown::AfterARestart) {
            // A new store over the same index folder: nothing of the analysis in memory.
            services = std::make_shared<features::LiveAnalysisServices>(
                home, workerclient::AnalysisIndexStore(home + "/.cache/Sorvi/analysis-index"),
                platform::HomeLayout::forHome(home), true);
        }
        StorageAnalysisModel model(h.context, services);
        if (c.shown == Shown::OnANewPage) {
            awaited(model.runAnalyze());
            ASSERT_TRUE(model.recentScanDate()) << "the recent index is shown again";
        } else {
            awaited(model.runOpenFolder(home + "/Projects/Work"));
        }
        EXPECT_EQ(h.scanning->jobs.load(), 1) << "no new analysis";
        ASSERT_TRUE(model.report());
        const auto* row = entryAt(isFolder ? model.report()->entries : model.report()->largeFiles, path);
        ASSERT_NE(row, nullptr);

        awaited(model.runMoveToTrash(*row));
        ASSERT_TRUE(model.lastReceipt());
        EXPECT_EQ(model.lastReceipt()->succeededCount, 0);
        EXPECT_EQ(model.lastReceipt()->skippedCount, 1);
        EXPECT_TRUE(h.fixture.trashList().empty());
        const auto changes = h.fixture.unexpectedChanges(before, describeTree(h.fixture.path()),
                                                         [](const std::string&) { return false; });
        EXPECT_TRUE(changes.empty()) << "what lies there now is intact: " << ::testing::PrintToString(changes);
        const std::string alert = model.alert().value_or("");
        EXPECT_NE(alert.find(c.row.substr(c.row.rfind('/')) + " — Changed since scan."), std::string::npos) << alert;
        EXPECT_NE(alert.find("Reanalyze"), std::string::npos) << alert;
        // One cause, one word, whether the row was read in memory or from the stored index.
        ASSERT_EQ(model.lastReceipt()->itemReceipts.size(), 1u);
        EXPECT_EQ(model.lastReceipt()->itemReceipts[0].reason, "changed since scan");
    }
}

}  // namespace
}  // namespace sorvi::storageanalysis
