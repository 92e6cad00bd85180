#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <mutex>

#include "core/worker-client/AnalysisIndexStore.h"
#include "core/scan-model/SizeText.h"
#include "core/scan-model/SystemMessageText.h"
#include "engine/EngineResult.h"
#include "platform/testing/TempDir.h"
#include "plugin-kit/fakes/FakePluginContext.h"
#include "plugins/storage-analysis/StorageAnalysisModel.h"
#include "plugins/storage-analysis/StorageAnalysisPlugin.h"
#include "plugins/storage-analysis/StorageAnalysisRules.h"
#include "plugins/storage-analysis/StorageAnalysisTexts.h"
#include "ui-kit/rules/ReceiptBanner.h"

namespace sorvi::storageanalysis {
namespace {

namespace ev = engine::event;
using namespace std::chrono_literals;
using pluginkit::EngineEvent;
using pluginkit::FakePluginContext;
using workerclient::AnalysisIndexRecord;
using workerclient::AnalysisReport;
using workerclient::AnalysisIndexStore;
using Entry = AnalysisReport::Entry;
using TimePoint = std::chrono::system_clock::time_point;

template <typename T>
T settled(QFuture<T> future) {
    EXPECT_TRUE(QTest::qWaitFor([&] { return future.isFinished(); }, 30000)) << "the future never finished";
    if constexpr (!std::is_void_v<T>) return future.result();
}

EngineEvent at(engine::EngineEventKind kind) {
    return EngineEvent{engine::RequestID("r"), engine::JobID(engine::JobID::Bytes{}), 0, {}, std::move(kind)};
}

EngineEvent progressEvent(std::int64_t items) { return at(ev::Progress{scan::ScanProgress(items, items, items * 10, 0, false, false)}); }
EngineEvent itemsEvent(const AnalysisReport& report) {
    return at(ev::Items{engine::EngineResult(engine::AnalysisResult::from(report))});
}
engine::SorviError failure() { return engine::SorviError(engine::SorviErrorCode::InternalError, "boom", false, std::nullopt); }
EngineEvent completedEvent() { return at(ev::Completed{engine::EngineCompletion{}}); }

// The host's services over a real analysis index in a temporary folder; the rest in memory.
class TestServices final : public AnalysisServices {
public:
    explicit TestServices(std::string home) : m_home(std::move(home)), store(m_dir.path() + "/index") {}

    std::optional<AnalysisReport> snapshot(const std::string& path) override { return store.snapshot(path); }
    std::optional<std::pair<AnalysisReport, TimePoint>> recentSnapshot(const std::string& path, std::chrono::seconds maxAge,
                                                                       TimePoint now) override {
        return store.recentSnapshot(path, maxAge, now);
    }
    void remove(const std::set<std::string>& paths) override { store.remove(paths); }
    void removeAll() override {
        ++removeAllCalls;
        store.removeAll();
    }
    std::optional<scan::CapacitySummary> inspectFile(const std::string& path) override {
        askDisk();
        std::lock_guard lock(diskMutex);
        inspected.push_back(path);
        return inspection;
    }
    previews::HiddenSpaceReport hiddenSpace(TimePoint now) override {
        ++hiddenScans;
        previews::HiddenSpaceReport report;
        {
            std::unique_lock lock(noticesMutex);
            report = notices;
            // A held read waits, with what it read, until the test lets it finish.
            noticesReleased.wait(lock, [this] { return !holdNotices; });
        }
        std::this_thread::sleep_for(20ms);
        report.generatedAt = now;
        return report;
    }
    void setNotices(std::vector<previews::HiddenSpaceInsight> insights) {
        std::lock_guard lock(noticesMutex);
        notices.insights = std::move(insights);
    }
    void setHoldNotices(bool hold) {
        {
            std::lock_guard lock(noticesMutex);
            holdNotices = hold;
        }
        noticesReleased.notify_all();
    }
    bool opensWithoutRunning(const std::string&) override {
        askDisk();
        return true;
    }
    std::string home() const override { return m_home; }
    // Every question that reads a path's disk: counted when asked on the window's thread (a disk
    // that does not answer would freeze the window), else waits while the disk hangs.
    void askDisk() {
        if (QThread::currentThread() == QCoreApplication::instance()->thread()) {
            ++askedOnWindowThread;
        } else {
            std::unique_lock lock(diskMutex);
            ++askedWhileHanging;
            diskAnswers.wait(lock, [this] { return !diskHangs; });
            --askedWhileHanging;
        }
    }
    std::optional<cleanup::RemovalRefusal> removalRefusal(const std::string& path, bool isDirectory) override {
        askDisk();
        return cleanup::RemovalPreCheck::forTrashRoad(
                   m_home, [this](const std::string& folder) { return !lockedFolders.contains(folder); },
                   [this](const std::string& folder) { return !folder.starts_with(noTrashDisk); })
            .refusal(path, isDirectory);
    }
    // The disk stops answering (the removal check waits off the window's thread until it answers
    // again) or answers again.
    void setDiskHangs(bool hangs) {
        {
            std::lock_guard lock(diskMutex);
            diskHangs = hangs;
        }
        diskAnswers.notify_all();
    }
    [[nodiscard]] int waitingOnTheDisk() {
        std::lock_guard lock(diskMutex);
        return askedWhileHanging;
    }
    ~TestServices() override { setDiskHangs(false); }
    // Folders the user may not change, as the removal check is answered.
    std::set<std::string> lockedFolders;
    // The folder where a disk without a Trash for the user is mounted; "\0": none.
    std::string noTrashDisk = std::string(1, '\0');
    std::atomic<int> askedOnWindowThread{0};
    std::mutex diskMutex;
    std::condition_variable diskAnswers;
    bool diskHangs = false;
    int askedWhileHanging = 0;

    // Writes a complete (or partial) index of `root` finished at `at`.
    void writeIndex(const std::string& root, const std::vector<AnalysisIndexRecord>& records, TimePoint at,
                    bool partial = false) {
        auto session = store.begin(root);
        ASSERT_TRUE(session.ok());
        ASSERT_TRUE(session.value()->append(records).ok());
        ASSERT_TRUE(session.value()->finish(AnalysisReport{root, false, {}, {}, 5000, 9}, partial, at).ok());
    }

    sorvi::testing::TempDir m_dir;
    std::string m_home;
    AnalysisIndexStore store;
    std::optional<scan::CapacitySummary> inspection;
    std::mutex noticesMutex;
    std::condition_variable noticesReleased;
    bool holdNotices = false;
    previews::HiddenSpaceReport notices;
    std::vector<std::string> inspected;
    std::atomic<int> hiddenScans{0};
    int removeAllCalls = 0;
};

AnalysisIndexRecord dir(const std::string& path, std::int64_t size) {
    const auto slash = path.find_last_of('/');
    return AnalysisIndexRecord::make(path.substr(slash + 1), path, slash == 0 ? "/" : path.substr(0, slash), size, true, 1, {});
}
AnalysisIndexRecord file(const std::string& path, std::int64_t size) {
    const auto slash = path.find_last_of('/');
    return AnalysisIndexRecord::make(path.substr(slash + 1), path, path.substr(0, slash), size, false, 0, {});
}

std::vector<std::string> pathsOf(const std::vector<Entry>& entries) {
    std::vector<std::string> out;
    for (const auto& e : entries) out.push_back(e.path.value_or("?"));
    return out;
}

class StorageAnalysisModelTest : public ::testing::Test {
protected:
    StorageAnalysisModelTest()
        : fake(StorageAnalysisPlugin::metadata()),
          services(std::make_shared<TestServices>("/h")),
          model(fake.context(), services) {
        model.setClocks([this] { return monotonicNow(); }, [this] { return wallNow; });
    }

    std::chrono::steady_clock::time_point monotonicNow() {
        std::lock_guard lock(clockMutex);
        const auto tick = ticks.empty() ? 0ms : ticks[std::min(nextTick++, ticks.size() - 1)];
        return std::chrono::steady_clock::time_point(tick);
    }

    // An index of /h: folders dir, dir_x, a_b, aXb and a large file below dir_x.
    void writeHomeIndex(TimePoint at, bool partial = false) {
        services->writeIndex("/h",
                             {dir("/h/dir", 3000), dir("/h/dir_x", 1500), dir("/h/a_b", 300), dir("/h/aXb", 200),
                              file("/h/dir/big", 2'000'000), file("/h/dir_x/big", 1'500'000),
                              dir("/h/dir/inner", 900)},
                             at, partial);
    }

    FakePluginContext fake;
    std::shared_ptr<TestServices> services;
    StorageAnalysisModel model;
    TimePoint wallNow = TimePoint(std::chrono::seconds(1'800'000'000));
    std::mutex clockMutex;
    std::vector<std::chrono::milliseconds> ticks;
    std::size_t nextTick = 0;
};

TEST_F(StorageAnalysisModelTest, StartsAtHomeWithTheStoredDate) {
    EXPECT_EQ(model.path(), "/h");
    EXPECT_FALSE(model.report());
    EXPECT_EQ(model.lastAnalysisDate(), 0);
    fake.settings().set(StorageAnalysisModel::lastAnalysisDateKey, 1234.5);
    StorageAnalysisModel again(fake.context(), services);
    EXPECT_EQ(again.lastAnalysisDate(), 1234.5);
}

TEST_F(StorageAnalysisModelTest, RecentIndexIsReusedForSixHundredSecondsOnly) {
    const TimePoint completed = wallNow;
    writeHomeIndex(completed);
    wallNow = completed + 601s;
    EXPECT_FALSE(settled(model.loadRecentIndex()));
    EXPECT_FALSE(model.report());

    wallNow = completed + 600s;
    EXPECT_TRUE(settled(model.loadRecentIndex()));
    ASSERT_TRUE(model.report());
    EXPECT_EQ(model.recentScanDate(), completed);
    EXPECT_EQ(pathsOf(model.report()->entries), (std::vector<std::string>{"/h/dir", "/h/dir_x", "/h/a_b", "/h/aXb"}));
}

TEST_F(StorageAnalysisModelTest, RecentIndexIsNotReusedWhenPartialForAnotherFolderOrWhileATaskRuns) {
    writeHomeIndex(wallNow, /*partial=*/true);
    EXPECT_FALSE(settled(model.loadRecentIndex()));

    services->writeIndex("/elsewhere", {dir("/elsewhere/d", 10)}, wallNow);
    EXPECT_FALSE(settled(model.loadRecentIndex()));

    writeHomeIndex(wallNow);
    fake.tasks().status().setCurrent(scan::TaskState{"other", "", std::nullopt, false});
    EXPECT_FALSE(settled(model.loadRecentIndex()));
    EXPECT_FALSE(model.report());
    fake.tasks().status().setCurrent(std::nullopt);
    EXPECT_TRUE(settled(model.loadRecentIndex()));
}

TEST_F(StorageAnalysisModelTest, AnalyzeWithNothingOnScreenReusesAndWithAReportScansAgain) {
    writeHomeIndex(wallNow);
    settled(model.runAnalyze());
    EXPECT_TRUE(model.report());
    EXPECT_TRUE(fake.engine().scans().empty());
    settled(model.runAnalyze());
    ASSERT_EQ(fake.engine().scans().size(), 1u);
    EXPECT_EQ(fake.engine().scans()[0], engine::ScanKind::analysis("/h"));
}

TEST_F(StorageAnalysisModelTest, ProgressDetailsAreThrottledAndTheReportIsShownAndDated) {
    AnalysisReport report{"/h", false, {Entry{"d", "/h/d", 100, true}}, {}, 100, 3};
    fake.engine().setEvents({progressEvent(1), progressEvent(2), progressEvent(3), itemsEvent(report), completedEvent()},
                            engine::ScanKind::analysis("/h"));
    // 0 s, 0.05 s, 0.15 s: the first and the third give a text.
    ticks = {0ms, 50ms, 150ms};
    settled(model.runAnalyze());
    ASSERT_TRUE(model.report());
    EXPECT_EQ(*model.report(), report);
    const auto& details = fake.tasks().detailUpdates();
    ASSERT_EQ(details.size(), 3u);
    EXPECT_EQ(details[0].en, "Checked 1 item · " + scan::SizeText::bytes(10));
    EXPECT_EQ(details[1].en, "Checked 3 items · " + scan::SizeText::bytes(30));
    EXPECT_EQ(details[2], StorageAnalysisTexts::resultsLoadedDetail());
    const double seconds = std::chrono::duration<double>(wallNow.time_since_epoch()).count();
    EXPECT_EQ(model.lastAnalysisDate(), seconds);
    EXPECT_EQ(fake.settings().get(StorageAnalysisModel::lastAnalysisDateKey), seconds);

    ASSERT_FALSE(fake.tasks().startedSpecs().empty());
    EXPECT_EQ(fake.tasks().startedSpecs()[0].title, StorageAnalysisTexts::analysisTaskTitle());
    EXPECT_TRUE(fake.tasks().startedSpecs()[0].canCancel);
}

TEST_F(StorageAnalysisModelTest, TheDateMovesOnlyWhenThisAnalysisDeliveredAReport) {
    // A reused index on screen, then a Reanalyze that fails before any result.
    writeHomeIndex(wallNow);
    ASSERT_TRUE(settled(model.loadRecentIndex()));
    fake.engine().setEvents({progressEvent(1), at(ev::Failed{failure()})}, engine::ScanKind::analysis("/h"));
    wallNow += 30s;
    settled(model.runAnalyze());
    EXPECT_TRUE(model.report());  // the old list stays
    EXPECT_EQ(model.lastAnalysisDate(), 0);
    EXPECT_EQ(fake.settings().get(StorageAnalysisModel::lastAnalysisDateKey), 0);

    // Refused because another feature's task runs: nothing changes either.
    fake.tasks().setBlocked(true);
    settled(model.runAnalyze());
    EXPECT_EQ(model.lastAnalysisDate(), 0);
}

TEST_F(StorageAnalysisModelTest, OpeningAFolderReadsTheIndexWithoutAScanEvenWhileBlocked) {
    writeHomeIndex(wallNow);
    fake.tasks().setBlocked(true);
    settled(model.runOpenFolder("  /h/dir \n"));
    EXPECT_EQ(model.path(), "/h/dir");
    ASSERT_TRUE(model.report());
    EXPECT_EQ(pathsOf(model.report()->entries), (std::vector<std::string>{"/h/dir/big", "/h/dir/inner"}));
    EXPECT_TRUE(fake.engine().scans().empty());

    settled(model.runOpenFolder(" \n\t"));
    EXPECT_EQ(model.path(), "/h/dir");

    settled(model.runGoToParent());
    EXPECT_EQ(model.path(), "/h");
    EXPECT_TRUE(fake.engine().scans().empty());
}

TEST_F(StorageAnalysisModelTest, AFailedAnalysisOfAnOpenedFolderReturnsToTheListOnScreen) {
    writeHomeIndex(wallNow);
    ASSERT_TRUE(settled(model.loadRecentIndex()));
    // /h/a_b has no entries in the index: it is analysed, and the analysis fails.
    fake.engine().setEvents({at(ev::Failed{failure()})}, engine::ScanKind::analysis("/h/a_b"));
    settled(model.runOpenFolder("/h/a_b"));
    ASSERT_EQ(fake.engine().scans().size(), 1u);
    EXPECT_EQ(model.path(), "/h");
    EXPECT_EQ(model.report()->path, "/h");
}

TEST_F(StorageAnalysisModelTest, AMoveRemovesExactlyTheMovedPathFromTheListsAndTheIndexAndTheTotalsFollow) {
    writeHomeIndex(wallNow);
    ASSERT_TRUE(settled(model.loadRecentIndex()));
    using Totals = std::pair<std::optional<std::int64_t>, std::optional<std::int64_t>>;
    ASSERT_EQ(Totals(model.report()->totalSize, model.report()->totalFiles), Totals(5000, 9));
    settled(model.runMoveToTrash(Entry{"dir", "/h/dir", 3000, true}));
    settled(model.runMoveToTrash(Entry{"a_b", "/h/a_b", 300, true}));
    ASSERT_TRUE(model.report());
    EXPECT_EQ(pathsOf(model.report()->entries), (std::vector<std::string>{"/h/dir_x", "/h/aXb"}));
    EXPECT_EQ(pathsOf(model.report()->largeFiles), (std::vector<std::string>{"/h/dir_x/big"}));
    // The totals follow: two folders of 3000 and 300 bytes and one file each went.
    EXPECT_EQ(Totals(model.report()->totalSize, model.report()->totalFiles), Totals(1700, 7));
    // The index forgot the folder and what was below it, and only that; its totals follow too.
    const auto fresh = services->store.snapshot("/h");
    ASSERT_TRUE(fresh);
    EXPECT_EQ(pathsOf(fresh->entries), (std::vector<std::string>{"/h/dir_x", "/h/aXb"}));
    EXPECT_EQ(pathsOf(fresh->largeFiles), (std::vector<std::string>{"/h/dir_x/big"}));
    EXPECT_EQ(Totals(fresh->totalSize, fresh->totalFiles), Totals(1700, 7));
    ASSERT_TRUE(model.lastReceipt());
    EXPECT_EQ(model.lastReceipt()->succeededCount, 1);
    EXPECT_FALSE(model.alert());
}

TEST_F(StorageAnalysisModelTest, TheEstimateOfAFolderAndOfAFileGoesWithTheRequest) {
    services->inspection = scan::CapacitySummary{scan::ByteMeasurement::exact(10), scan::ByteMeasurement::exact(4096),
                                                 scan::AggregateReclaimable::upperBound(4096)};
    const auto folder = model.trashEstimate(Entry{"d", "/h/d", 777, true});
    EXPECT_EQ(folder.allocated, scan::ByteMeasurement::estimated(777));
    EXPECT_TRUE(services->inspected.empty());
    settled(model.runMoveToTrash(Entry{"d", "/h/d", 777, true}));
    settled(model.runMoveToTrash(Entry{"f", "/h/f", 10, false}));
    const auto requests = fake.cleanup().trashRequests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].estimatedBytes, scan::AggregateReclaimable::upperBound(777));
    EXPECT_EQ(requests[1].estimatedBytes, scan::AggregateReclaimable::upperBound(4096));
    EXPECT_EQ(requests[1].paths, (std::vector<std::string>{"/h/f"}));
    EXPECT_EQ(requests[1].scope, cleanup::CleanupPlanScope::Analysis);
    EXPECT_EQ(requests[1].source, scan::ScanItemSource::storageAnalysis());
    EXPECT_EQ(services->inspected, (std::vector<std::string>{"/h/f"}));
    // An entry without a path is not sent.
    settled(model.runMoveToTrash(Entry{"n", std::nullopt, 1, false}));
    EXPECT_EQ(fake.cleanup().trashRequests().size(), 2u);
}

// A row's confirmation says the size the row shows and writes its path from the home on.
TEST_F(StorageAnalysisModelTest, ARowsConfirmationSaysTheRowsSize) {
    writeHomeIndex(wallNow);
    ASSERT_TRUE(settled(model.loadRecentIndex()));
    for (const bool english : {true, false}) {
        model.setEnglish(english);
        const QVariantList rows = model.entryRows();
        ASSERT_FALSE(rows.isEmpty());
        const QVariantMap row = rows.front().toMap();
        ASSERT_EQ(row.value(QStringLiteral("path")).toString(), QStringLiteral("/h/dir"));
        const QString size = row.value(QStringLiteral("sizeText")).toString();
        const QString expected = english ? QStringLiteral("~/dir\nDisk usage about %1, at most %1 reclaimable.").arg(size)
                                         : QStringLiteral("~/dir\n磁盘占用 约 %1，预计最多可释放 %1。").arg(size);
        EXPECT_TRUE(model.confirmationMessage(row).startsWith(expected)) << model.confirmationMessage(row).toStdString();
    }
}

// A move the host refused or left undone names the item it kept and why, in the page's language.
TEST_F(StorageAnalysisModelTest, AFailedMoveShowsItsReasonAndKeepsTheLists) {
    writeHomeIndex(wallNow);
    ASSERT_TRUE(settled(model.loadRecentIndex()));
    const AnalysisReport before = *model.report();
    fake.cleanup().setFailures({{"/h/dir", "Permission denied"}, {"/h/aXb", ""}});
    settled(model.runMoveToTrash(Entry{"dir", "/h/dir", 3000, true}));
    EXPECT_EQ(model.alert(), "Not moved to Trash: ~/dir — Permission denied.");
    EXPECT_EQ(*model.report(), before);
    model.clearAlert();
    model.setEnglish(false);
    settled(model.runMoveToTrash(Entry{"dir", "/h/dir", 3000, true}));
    EXPECT_EQ(model.alert(), "没有移到回收站：~/dir — 没有权限。");
    model.clearAlert();
    settled(model.runMoveToTrash(Entry{"aXb", "/h/aXb", 200, true}));
    EXPECT_EQ(model.alert(), "没有移到回收站：~/aXb — 未知原因。");
    EXPECT_EQ(services->store.snapshot("/h")->entries.size(), 4u);

    fake.cleanup().setFailures({});
    fake.cleanup().setSkips({{"/h/dir", "changed since scan"}});
    model.clearAlert();
    model.setEnglish(true);
    settled(model.runMoveToTrash(Entry{"dir", "/h/dir", 3000, true}));
    EXPECT_EQ(model.alert(), "Not moved to Trash: ~/dir — Changed since scan. What is at this location may "
                             "not be what the list shows. Click Reanalyze to see it as it is now, then decide.");
    EXPECT_EQ(*model.report(), before);
    // The alert names the cause in the words of the receipt under it, in both languages, for
    // each reason that says the row is not what the analysis measured.
    for (const std::string stored : {"identity unavailable", "changed since scan"}) {
        fake.cleanup().setSkips({{"/h/dir", stored}});
        for (const auto language : {scan::AppResolvedLanguage::English, scan::AppResolvedLanguage::Chinese}) {
            model.clearAlert();
            model.setEnglish(language == scan::AppResolvedLanguage::English);
            settled(model.runMoveToTrash(Entry{"dir", "/h/dir", 3000, true}));
            ASSERT_TRUE(model.lastReceipt());
            const std::string kept = kit::ReceiptBannerContent::of(*model.lastReceipt(), language).keptText.value_or("");
            const std::string cause = kept.substr(kept.rfind(" — ") + std::string(" — ").size());
            ASSERT_FALSE(cause.empty()) << kept;
            const bool named = model.alert()->find(" — " + cause + ".") != std::string::npos ||
                               model.alert()->find(" — " + cause + "。") != std::string::npos;
            EXPECT_TRUE(named) << *model.alert() << " / " << kept;
            EXPECT_EQ(model.alert()->find("after the analysis"), std::string::npos) << *model.alert();
            EXPECT_EQ(model.alert()->find("分析后有变化"), std::string::npos) << *model.alert();
        }
    }
    EXPECT_EQ(model.alert(), "没有移到回收站：~/dir — 扫描后有变化。这个位置上的文件或文件夹可能已不是列表中显示的那个。"
                             "点「重新分析」查看它现在的情况，再决定是否移除。");
    model.setEnglish(true);
    fake.cleanup().setSkips({});
}

// A row the move to the Trash would refuse for a reason the analysis already knows is listed
// without the offer, with the reason, in both languages: a folder the user may not change (a
// build folder another user made), and every row of a folder browsed outside the home (the
// Trash road's roots injected: no other disk is needed).
TEST_F(StorageAnalysisModelTest, RowsTheTrashRoadWouldRefuseAreNotOffered) {
    writeHomeIndex(wallNow);
    services->lockedFolders = {"/h/dir"};
    ASSERT_TRUE(settled(model.loadRecentIndex()));
    const auto rowAt = [&](const QString& path) {
        for (const QVariant& row : model.entryRows())
            if (row.toMap().value(QStringLiteral("path")).toString() == path) return row.toMap();
        return QVariantMap{};
    };
    for (const bool english : {true, false}) {
        model.setEnglish(english);
        const QVariantMap locked = rowAt(QStringLiteral("/h/dir"));
        EXPECT_FALSE(locked.value(QStringLiteral("removable")).toBool());
        EXPECT_TRUE(locked.value(QStringLiteral("notRemovable"))
                        .toString()
                        .startsWith(english ? QStringLiteral("Can't be removed: your account may not change it")
                                            : QStringLiteral("不能移除：你的账户无权修改它")))
            << locked.value(QStringLiteral("notRemovable")).toString().toStdString();
        const QVariantMap open = rowAt(QStringLiteral("/h/dir_x"));
        EXPECT_TRUE(open.value(QStringLiteral("removable")).toBool());
        EXPECT_EQ(open.value(QStringLiteral("notRemovable")).toString(), QString());
    }
    model.setEnglish(true);
    // The analysis of a folder outside the home (the store keeps the latest analysis).
    services->writeIndex("/srv", {dir("/srv/media", 800), file("/srv/media/film.mkv", 700'000)}, wallNow);
    settled(model.runOpenFolder("/srv"));
    ASSERT_EQ(model.path(), "/srv");
    const QVariantMap outside = rowAt(QStringLiteral("/srv/media"));
    EXPECT_FALSE(outside.value(QStringLiteral("removable")).toBool());
    EXPECT_EQ(outside.value(QStringLiteral("notRemovable")).toString(),
              QStringLiteral("Can't be moved to Trash: it is outside the places Sorvi may clean"));
}

// The analysed folder lies on a disk that stops answering (a network share whose server went
// away). Reading the page's rows never asks it: each row's refusal was decided when its report
// was read, off the window's thread. Opening another folder reads it there too: the call
// returns at once, the rows on screen stay readable, and the folder shows once the disk answers.
TEST_F(StorageAnalysisModelTest, ADiskThatStopsAnsweringNeverHoldsThePage) {
    writeHomeIndex(wallNow);
    services->lockedFolders = {"/h/dir"};
    services->inspection = scan::CapacitySummary{scan::ByteMeasurement::exact(10), scan::ByteMeasurement::exact(4096),
                                                 scan::AggregateReclaimable::upperBound(4096)};
    ASSERT_TRUE(settled(model.loadRecentIndex()));
    services->setDiskHangs(true);
    QVariantList rows = model.entryRows();
    rows.append(model.largeFileRows());
    ASSERT_EQ(rows.size(), 6);
    const auto refusalOf = [&](const QString& path) {
        for (const QVariant& row : rows)
            if (row.toMap().value(QStringLiteral("path")).toString() == path)
                return row.toMap().value(QStringLiteral("notRemovable")).toString().toStdString();
        return std::string("no row");
    };
    EXPECT_TRUE(refusalOf(QStringLiteral("/h/dir")).starts_with("Can't be removed: your account may not change it"));
    EXPECT_EQ(refusalOf(QStringLiteral("/h/dir/big")), "Can't be removed: your account may not change it or its folder");
    EXPECT_EQ(refusalOf(QStringLiteral("/h/dir_x")), "");
    // A file's confirmation says what its listing read of it, without asking the disk again.
    model.setEnglish(true);
    for (const QVariant& row : rows) {
        if (row.toMap().value(QStringLiteral("path")).toString() != QStringLiteral("/h/dir_x/big")) continue;
        EXPECT_EQ(model.confirmationMessage(row.toMap()).toStdString(),
                  trashConfirmationMessage("/h/dir_x/big", "/h", *services->inspection, scan::AppResolvedLanguage::English));
    }
    // A row's "Open" answers once the disk does, and the window goes on meanwhile.
    QSignalSpy answered(&model, &StorageAnalysisModel::openAnswered);
    model.openInApp(QStringLiteral("/h/dir_x/big"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return services->waitingOnTheDisk() > 0; }, 30000)) << "the disk was never asked";
    EXPECT_EQ(answered.count(), 0);
    services->setDiskHangs(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return answered.count() == 1; }, 30000));
    EXPECT_EQ(answered.at(0).at(0).toString(), QStringLiteral("/h/dir_x/big"));
    EXPECT_TRUE(answered.at(0).at(1).toBool());
    services->setDiskHangs(true);

    QFuture<void> opening = model.runOpenFolder("/h/dir");
    ASSERT_TRUE(QTest::qWaitFor([&] { return services->waitingOnTheDisk() > 0; }, 30000)) << "the disk was never asked";
    EXPECT_FALSE(opening.isFinished());
    EXPECT_EQ(model.path(), "/h");
    EXPECT_EQ(model.entryRows().size(), 4);
    services->setDiskHangs(false);
    settled(opening);
    EXPECT_EQ(model.path(), "/h/dir");
    EXPECT_EQ(pathsOf(model.report()->entries), (std::vector<std::string>{"/h/dir/big", "/h/dir/inner"}));
    (void)model.entryRows();
    EXPECT_EQ(services->askedOnWindowThread, 0);
}

// A disk mounted in the home whose top folder is root's has no Trash for the user: its rows say
// so, in the words of the receipt a move there would give, before anything is confirmed. The
// disk's own folder, which leaves the home's disk, is still offered.
TEST_F(StorageAnalysisModelTest, ARowOnADiskWithoutATrashSaysSoBeforeItIsOffered) {
    services->noTrashDisk = "/h/dir";
    writeHomeIndex(wallNow);
    ASSERT_TRUE(settled(model.loadRecentIndex()));
    settled(model.runOpenFolder("/h/dir"));
    ASSERT_EQ(model.path(), "/h/dir");
    for (const bool english : {true, false}) {
        model.setEnglish(english);
        const QVariantList rows = model.entryRows();
        ASSERT_EQ(rows.size(), 2);
        for (const QVariant& row : rows) {
            EXPECT_FALSE(row.toMap().value(QStringLiteral("removable")).toBool());
            EXPECT_EQ(row.toMap().value(QStringLiteral("notRemovable")).toString(),
                      english ? QStringLiteral("Can't be moved to Trash: this disk has no Trash for you")
                              : QStringLiteral("不能移到回收站：这个磁盘上没有你可用的回收站"));
        }
    }
    model.setEnglish(true);
    settled(model.runGoToParent());
    for (const QVariant& row : model.entryRows()) {
        const QVariantMap map = row.toMap();
        EXPECT_TRUE(map.value(QStringLiteral("removable")).toBool()) << map.value(QStringLiteral("path")).toString().toStdString();
    }
    EXPECT_FALSE(model.largeFileRows().value(0).toMap().value(QStringLiteral("removable")).toBool())
        << "the large file on the disk";
}

// The index lists /h/dir, which another program removed after the analysis (nothing is at /h
// on this machine): the move finds it gone, and it leaves the lists and the index as a moved
// folder does; the page still says why nothing went. A folder the move could not take stays.
TEST_F(StorageAnalysisModelTest, AFolderGoneBeforeTheMoveLeavesTheListsAndTheIndex) {
    ASSERT_FALSE(std::filesystem::exists("/h"));
    writeHomeIndex(wallNow);
    ASSERT_TRUE(settled(model.loadRecentIndex()));
    fake.cleanup().setSeesTheDisk(true);
    fake.cleanup().setFailures({{"/h/a_b", "changed since scan"}});
    settled(model.runMoveToTrash(Entry{"dir", "/h/dir", 3000, true}));
    ASSERT_TRUE(model.lastReceipt());
    EXPECT_EQ(model.lastReceipt()->skippedCount, 1);
    EXPECT_EQ(pathsOf(model.report()->entries), (std::vector<std::string>{"/h/dir_x", "/h/a_b", "/h/aXb"}));
    EXPECT_EQ(pathsOf(model.report()->largeFiles), (std::vector<std::string>{"/h/dir_x/big"}));
    EXPECT_EQ(model.report()->totalSize, 2000);
    EXPECT_EQ(pathsOf(services->store.snapshot("/h")->entries), (std::vector<std::string>{"/h/dir_x", "/h/a_b", "/h/aXb"}));
    EXPECT_TRUE(model.alert());

    model.clearAlert();
    settled(model.runMoveToTrash(Entry{"a_b", "/h/a_b", 300, true}));
    EXPECT_EQ(pathsOf(model.report()->entries), (std::vector<std::string>{"/h/dir_x", "/h/a_b", "/h/aXb"}));
    EXPECT_EQ(model.alert(), "Not moved to Trash: ~/a_b — changed since scan.");
}

// The words the receipt banner gives the one item of `receipt` that did not go: the reason of
// its Kept line or of its failure example, or the title of its gone line.
std::string bannerWordsOf(const cleanup::CleanupExecutionReceipt& receipt, bool english) {
    const auto banner = kit::ReceiptBannerContent::of(
        receipt, english ? scan::AppResolvedLanguage::English : scan::AppResolvedLanguage::Chinese, "/h");
    const std::string dash = " — ";
    if (banner.keptText) return banner.keptText->substr(banner.keptText->find(dash) + dash.size());
    if (banner.failureExample) return banner.failureExample->substr(banner.failureExample->find(dash) + dash.size());
    if (banner.goneText) return banner.goneText->substr(0, banner.goneText->find(english ? ": " : "："));
    return "(the banner names no item)";
}

// Every way a move to the Trash can take nothing, in both languages: the alert is one form that
// names the item by its place from "~" and gives the cause in the very words of the receipt
// banner under it (they read "…Reason: Changed since scan", "…Reason: already gone" and "Could
// not move … to Trash: Permission denied"), the system's message through the one cause rule:
// its paths from "~", its reason in Chinese.
TEST_F(StorageAnalysisModelTest, TheAlertOfEveryRefusedMoveSaysWhatItsBannerSays) {
    const std::string savedHome = scan::SystemMessageText::homeFolder();
    scan::SystemMessageText::setHomeFolder("/h");
    writeHomeIndex(wallNow);
    ASSERT_TRUE(settled(model.loadRecentIndex()));
    fake.cleanup().setSeesTheDisk(true);  // nothing is at /h here: a path not primed is already gone
    const std::string changedAdviceEn =
        " What is at this location may not be what the list shows. Click Reanalyze to see it as it is now, then decide.";
    const std::string changedAdviceZh = "这个位置上的文件或文件夹可能已不是列表中显示的那个。点「重新分析」查看它现在的情况，再决定是否移除。";
    struct Case {
        std::string kind;
        std::optional<std::string> skip;     // the stored reason the road kept the item for
        std::optional<std::string> failure;  // the reason the road failed it with
        std::string en;
        std::string zh;
    };
    const std::vector<Case> cases = {
        {"changed since scan", "changed since scan", std::nullopt,
         "Not moved to Trash: ~/dir/big — Changed since scan." + changedAdviceEn,
         "没有移到回收站：~/dir/big — 扫描后有变化。" + changedAdviceZh},
        {"identity unavailable", "identity unavailable", std::nullopt,
         "Not moved to Trash: ~/dir/big — identity unavailable." + changedAdviceEn,
         "没有移到回收站：~/dir/big — 无法确认文件身份。" + changedAdviceZh},
        {"already gone", std::nullopt, std::nullopt,
         "Not moved to Trash: ~/dir/big — Already gone. This item is no longer at the original path. It may already "
         "have been moved or deleted. You do not need to delete it again.",
         "没有移到回收站：~/dir/big — 已经不在原处。这个项目已经不在原路径，可能已被移走或删除。不必再手动删除。"},
        {"protection list", "protected by whitelist", std::nullopt,
         "Not moved to Trash: ~/dir/big — Cleanup protection list. This path is on your cleanup protection list, or "
         "contains something that is, so Sorvi skipped it. Change the list in Settings if you want to clean it later.",
         "没有移到回收站：~/dir/big — 清理保护名单。这个路径在你的清理保护名单里，或者里面有名单保护的内容，因此被跳过。"
         "可在设置中修改保护名单后再清理。"},
        {"permission", std::nullopt, "Permission denied", "Not moved to Trash: ~/dir/big — Permission denied.",
         "没有移到回收站：~/dir/big — 没有权限。"},
        {"system message", std::nullopt, "rename /h/dir/big: Permission denied",
         "Not moved to Trash: ~/dir/big — move ~/dir/big: Permission denied.",
         "没有移到回收站：~/dir/big — 移动 ~/dir/big：没有权限。"},
        {"no Trash on the disk", std::nullopt,
         "this disk has no Trash for you, so the item stayed where it was: create trash folder /h/.Trash-0: Permission denied",
         "Not moved to Trash: ~/dir/big — this disk has no Trash for you, so the item stayed where it was: create trash "
         "folder ~/.Trash-0: Permission denied.",
         "没有移到回收站：~/dir/big — 这个磁盘上没有你可用的回收站，项目留在了原处：创建回收站文件夹 ~/.Trash-0：没有权限。"},
        {"no reason", std::nullopt, "", "Not moved to Trash: ~/dir/big — Unknown reason.",
         "没有移到回收站：~/dir/big — 未知原因。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        fake.cleanup().setSkips(c.skip ? std::map<std::string, std::string>{{"/h/dir/big", *c.skip}}
                                       : std::map<std::string, std::string>{});
        fake.cleanup().setFailures(c.failure ? std::map<std::string, std::string>{{"/h/dir/big", *c.failure}}
                                             : std::map<std::string, std::string>{});
        for (const bool english : {true, false}) {
            model.setEnglish(english);
            model.clearAlert();
            settled(model.runMoveToTrash(Entry{"big", "/h/dir/big", 2'000'000, false}));
            ASSERT_TRUE(model.alert());
            ASSERT_TRUE(model.lastReceipt());
            EXPECT_EQ(*model.alert(), english ? c.en : c.zh);
            const std::string opening = english ? "Not moved to Trash: ~/dir/big — " : "没有移到回收站：~/dir/big — ";
            EXPECT_TRUE(model.alert()->starts_with(opening + bannerWordsOf(*model.lastReceipt(), english)))
                << *model.alert() << "\nthe banner: " << bannerWordsOf(*model.lastReceipt(), english);
        }
    }
    model.clearAlert();
    scan::SystemMessageText::setHomeFolder(savedHome);
}

TEST_F(StorageAnalysisModelTest, NoticesLoadOnceAtATimeAndLeadWhereTheySay) {
    previews::HiddenSpaceInsight downloads;
    downloads.kind = previews::HiddenSpaceInsight::Kind::StaleDownloads;
    downloads.title = "Old downloads";
    downloads.titleText = scan::LocalizedText{"下载里的旧文件", "Old downloads"};
    downloads.detailText = scan::LocalizedText{"很久没改过。", "Not changed in a while."};
    downloads.byteCount = 5'000'000;
    downloads.itemCount = 3;
    downloads.path = "/h/Downloads";
    downloads.destination = "analyze";
    previews::HiddenSpaceInsight caches = downloads;
    caches.kind = previews::HiddenSpaceInsight::Kind::DeveloperCaches;
    caches.path = "/h/.cache";
    caches.destination = "clean";
    previews::HiddenSpaceInsight info = caches;
    info.destination.reset();
    services->notices.insights = {downloads, caches, info};

    auto first = model.runLoadInsights();
    auto second = model.runLoadInsights();
    settled(first);
    settled(second);
    EXPECT_EQ(services->hiddenScans.load(), 1);
    ASSERT_TRUE(model.hiddenSpaceReport());
    EXPECT_FALSE(model.isLoadingInsights());
    const QVariantList rows = model.notices();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_TRUE(rows[0].toMap().value("enabled").toBool());
    EXPECT_FALSE(rows[2].toMap().value("enabled").toBool());
    EXPECT_EQ(rows[0].toMap().value("symbol").toString(), "arrow.down.circle");

    // The notices follow a language switch without another scan.
    model.setEnglish(true);
    EXPECT_EQ(model.notices()[0].toMap().value("title").toString(), "Old downloads");
    EXPECT_EQ(model.notices()[0].toMap().value("detail").toString(), "Not changed in a while.");
    model.setEnglish(false);
    EXPECT_EQ(model.notices()[0].toMap().value("title").toString(), QStringLiteral("下载里的旧文件"));
    EXPECT_EQ(model.notices()[0].toMap().value("detail").toString(), QStringLiteral("很久没改过。"));
    EXPECT_EQ(services->hiddenScans.load(), 1);
    model.setEnglish(true);

    model.selectNotice(2);  // no destination: nothing
    EXPECT_TRUE(fake.router().opened().empty());
    model.selectNotice(1);
    ASSERT_EQ(fake.router().opened().size(), 1u);
    EXPECT_EQ(fake.router().opened()[0].first, pluginkit::PluginID("clean"));
    EXPECT_EQ(fake.router().opened()[0].second, "/h/.cache");

    services->writeIndex("/h/Downloads", {file("/h/Downloads/old.iso", 5'000'000)}, wallNow);
    model.selectNotice(0);
    // The index is read off the window's thread.
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.report().has_value(); }, 30000));
    EXPECT_EQ(model.path(), "/h/Downloads");
    EXPECT_EQ(pathsOf(model.report()->largeFiles), (std::vector<std::string>{"/h/Downloads/old.iso"}));
}

// The notices' figures follow a removal: the chip never keeps the size of a folder that went,
// not even when the notices were being read as the removal ended.
TEST_F(StorageAnalysisModelTest, TheNoticesAreReadAgainAfterARemoval) {
    const auto cachesOf = [](std::int64_t bytes) {
        previews::HiddenSpaceInsight caches;
        caches.kind = previews::HiddenSpaceInsight::Kind::DeveloperCaches;
        caches.titleText = scan::LocalizedText{"开发缓存", "Developer caches"};
        caches.detailText = scan::LocalizedText{"可以重建。", "They rebuild."};
        caches.byteCount = bytes;
        caches.path = "/h/.npm";
        caches.destination = "clean";
        return std::vector<previews::HiddenSpaceInsight>{caches};
    };
    const auto waitForNotices = [this](int scans) {
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return services->hiddenScans.load() == scans && !model.isLoadingInsights(); }, 30000));
    };
    const QString before = QString::fromStdString(scan::SizeText::bytes(17'200'000));
    const QString after = QString::fromStdString(scan::SizeText::bytes(279'000));
    writeHomeIndex(wallNow);
    ASSERT_TRUE(settled(model.loadRecentIndex()));
    services->setNotices(cachesOf(17'200'000));
    settled(model.runLoadInsights());
    ASSERT_TRUE(model.noticesChip().contains(before)) << model.noticesChip().toStdString();

    services->setNotices(cachesOf(279'000));
    settled(model.runMoveToTrash(Entry{"dir", "/h/dir", 3000, true}));
    // Until the notices are read again none is shown, so no figure of the folder that went.
    EXPECT_FALSE(model.noticesChip().contains(before));
    waitForNotices(2);
    EXPECT_TRUE(model.noticesChip().contains(after)) << model.noticesChip().toStdString();
    EXPECT_TRUE(model.notices()[0].toMap().value("figures").toString().contains(after));

    // A read that began before the removal ended is read once more.
    services->setNotices(cachesOf(17'200'000));
    services->setHoldNotices(true);
    auto stale = model.runLoadInsights();
    ASSERT_TRUE(QTest::qWaitFor([&] { return services->hiddenScans.load() == 3; }, 30000));
    services->setNotices(cachesOf(279'000));
    settled(model.runMoveToTrash(Entry{"a_b", "/h/a_b", 300, true}));
    services->setHoldNotices(false);
    settled(stale);
    waitForNotices(4);
    EXPECT_TRUE(model.noticesChip().contains(after)) << model.noticesChip().toStdString();
    ASSERT_TRUE(model.hiddenSpaceReport());
    EXPECT_EQ(model.hiddenSpaceReport()->insights.front().byteCount, 279'000);

    // A move that removed nothing changes no figure and reads nothing again.
    fake.cleanup().setFailures({{"/h/aXb", "Permission denied"}});
    settled(model.runMoveToTrash(Entry{"aXb", "/h/aXb", 200, true}));
    EXPECT_EQ(services->hiddenScans.load(), 4);
    EXPECT_TRUE(model.hasInsightsReport());
}

TEST_F(StorageAnalysisModelTest, ChoosingALocationShowsItsRecentIndexOrNothing) {
    writeHomeIndex(wallNow);
    ASSERT_TRUE(settled(model.loadRecentIndex()));
    fake.files().chosenFolder.reset();
    settled(model.runChooseLocation());
    EXPECT_EQ(model.path(), "/h");
    EXPECT_TRUE(model.report());

    fake.files().chosenFolder = "/other";
    settled(model.runChooseLocation());
    EXPECT_EQ(model.path(), "/other");
    EXPECT_FALSE(model.report());
    EXPECT_TRUE(fake.engine().scans().empty());
}

TEST(StorageAnalysisPlugin, PrimaryActionRouteAndStoredData) {
    FakePluginContext fake(StorageAnalysisPlugin::metadata());
    auto services = std::make_shared<TestServices>("/h");
    StorageAnalysisPlugin plugin(fake.context(), services);
    EXPECT_FALSE(plugin.hasModel());
    const auto action = plugin.primaryAction();
    ASSERT_TRUE(action);
    EXPECT_TRUE(plugin.hasModel());
    EXPECT_EQ(action->title.en, "Analyze");
    EXPECT_EQ(action->title.zh, "开始分析");

    services->writeIndex("/h", {dir("/h/d", 10)}, std::chrono::system_clock::now());
    plugin.open("/h");
    EXPECT_TRUE(QTest::qWaitFor([&] { return plugin.primaryAction()->title.en == "Reanalyze"; }, 30000));
    plugin.open("   ");
    EXPECT_FALSE(plugin.model().report());

    plugin.deleteStoredData();
    EXPECT_EQ(services->removeAllCalls, 1);
    EXPECT_FALSE(services->store.snapshot("/h"));

    const auto& metadata = StorageAnalysisPlugin::metadata();
    EXPECT_EQ(metadata.id.rawValue, "analyze");
    EXPECT_EQ(metadata.disclosure.changes, (std::set<pluginkit::PluginChange>{pluginkit::PluginChange::MovesToTrash}));
}

}  // namespace
}  // namespace sorvi::storageanalysis
