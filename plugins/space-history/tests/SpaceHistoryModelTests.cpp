/*
 * Drives the space-history model, its plugin and its message texts over in-memory services and
 * checks the results through the fakes' counters and stored lists. Recordings and exports return
 * futures, which `settled` brings to their end before a result is read. Tests about overlapping
 * work put a `Gate` in the fake store's before-capture hook: the capture stops there, the test
 * acts on the model meanwhile, then opens the gate and settles what is left. The model keeps its
 * own copy of the snapshot list, so many tests check both the store and the model.
 */
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include "core/scan-model/SystemMessageText.h"
#include "plugin-kit/fakes/FakePluginContext.h"
#include "plugins/space-history/SpaceHistoryModel.h"
#include "plugins/space-history/SpaceHistoryPlugin.h"
#include "plugins/space-history/SpaceHistoryTexts.h"
#include "plugins/space-history/tests/SpaceHistoryTestSupport.h"

namespace sorvi::spacehistory {
namespace {

using namespace std::chrono_literals;
using pluginkit::FakePluginContext;
using testing::baseTime;
using testing::Gate;
using testing::settled;
using testing::snapshotAt;

// A model on in-memory services whose clock reads `now`.
struct Fixture {
    // Declared before the model, so it is built first and destroyed last: the model runs on this
    // object's services until its own destructor has ended.
    FakePluginContext fake{SpaceHistoryPlugin::metadata()};
    // Tests move this value to move the model's time; a recorded snapshot takes its date from
    // here, not from the system clock.
    std::chrono::system_clock::time_point now = baseTime();
    // The clock captures `this`, so it reads `now` anew at each call and sees later changes to it.
    // It also ties the model to this very object: a fixture must stay where it was built.
    SpaceHistoryModel model{fake.context(), [this] { return now; }};

    explicit Fixture(bool english = true) { model.setEnglish(english); }
    pluginkit::FakeStorageHistory& store() { return fake.storageHistory(); }
};

// Due means 86,400 s or more between the newest snapshot and the sample, or a newest snapshot
// dated after the sample. Without the second rule, a clock once set ahead would hold back
// recordings until time caught up.
TEST(SpaceHistoryModel, DailyRecordingIsDueADayAfterTheNewestOrWhenItIsInTheFuture) {
    struct Case {
        const char* name;
        std::optional<std::chrono::seconds> newestAge;  // none: nothing stored
        std::size_t expected;
    } cases[] = {
        {"nothing stored", std::nullopt, 1},
        {"86,399 s old", 86399s, 1},
        {"86,400 s old", 86400s, 2},
        {"dated 1 s ahead", -1s, 2},
    };
    for (const Case& c : cases) {
        Fixture f;
        // The age is taken from `now` before it moves, and the call below passes that same moment,
        // so the ages in the table are exact at the boundary.
        if (c.newestAge) f.store().setSnapshots({snapshotAt(f.now - *c.newestAge, "OLD")});
        f.now += 5s;  // the capture reads its own time, not the sample's
        // For the 86,399 s case the clock already says 86,404 s, yet nothing may be recorded:
        // whether a snapshot is due is decided by the sample's time handed in.
        settled(f.model.recordDailySnapshotIfDue(f.now - 5s));
        EXPECT_EQ(f.store().load().size(), c.expected) << c.name;
        // True only where a recording took place: two snapshots if one was stored before, one if
        // the store began empty. The 86,399 s case expects 1 with one stored, so it skips these
        // checks.
        if (c.expected == (c.newestAge ? 2u : 1u)) {
            EXPECT_EQ(f.store().load().back().recordedAt, f.now) << c.name;
            EXPECT_EQ(f.model.snapshots().size(), c.expected) << c.name;
        }
    }
}

// The setting holds back the automatic path alone, and does so before anything is measured: the
// capture count stays at 0, not just the stored list.
TEST(SpaceHistoryModel, AutoRecordOffRecordsNothingAutomaticallyButManualRecordingWorks) {
    Fixture f;
    f.fake.settings().set(SpaceHistoryModel::autoRecordKey, false);
    settled(f.model.recordDailySnapshotIfDue(f.now));
    EXPECT_EQ(f.store().captureCount(), 0);
    EXPECT_TRUE(f.store().load().empty());

    settled(f.model.recordSnapshot());
    ASSERT_EQ(f.store().load().size(), 1u);
    EXPECT_EQ(f.model.snapshots().size(), 1u);
    // A successful manual recording also asks for fresh disk figures, once. A failed one asks for
    // none, as the save-alert test checks.
    EXPECT_EQ(f.fake.diskSpace().refreshRequests(), 1);
    // One spec after both calls: the automatic call that was turned off started no task.
    ASSERT_EQ(f.fake.tasks().startedSpecs().size(), 1u);
    EXPECT_EQ(f.fake.tasks().startedSpecs()[0].title.en, "Recording Space Snapshot");
    EXPECT_FALSE(f.fake.tasks().startedSpecs()[0].canCancel);
}

// A skipped sample is dropped, not queued. Nothing is captured when the block ends; it takes a
// further call, standing for the next sample, to record.
TEST(SpaceHistoryModel, ASampleWhileATaskRunsOrBlocksIsSkippedAndALaterOneTriesAgain) {
    // Another plugin's task blocks this one.
    Fixture f;
    f.fake.tasks().setBlocked(true);
    settled(f.model.recordDailySnapshotIfDue(f.now));
    EXPECT_EQ(f.store().captureCount(), 0);
    f.fake.tasks().setBlocked(false);
    settled(f.model.recordDailySnapshotIfDue(f.now));
    EXPECT_EQ(f.store().load().size(), 1u);

    // This plugin's own recording is running.
    Fixture g;
    Gate gate;
    g.store().setBeforeCapture([&] { gate.wait(); });
    QFuture<void> manual = g.model.recordSnapshot();
    // Going on before the capture has reached the gate would let the daily call run ahead of the
    // manual recording, and the test would no longer show an overlap.
    ASSERT_TRUE(gate.waitReached());
    settled(g.model.recordDailySnapshotIfDue(g.now));
    // The fake counts a capture before it runs the hook, so the one held at the gate is already
    // the 1 here; a second would make it 2.
    EXPECT_EQ(g.store().captureCount(), 1);
    gate.open = true;
    settled(manual);
    g.store().setBeforeCapture({});
    // The manual snapshot carries the same `now`, so with it in the store the daily one would not
    // be due. Emptying the store leaves the finished task as the only thing that could still hold
    // it back.
    g.store().setSnapshots({});
    settled(g.model.recordDailySnapshotIfDue(g.now));
    EXPECT_EQ(g.store().captureCount(), 2);
}

TEST(SpaceHistoryModel, OneAutomaticRecordingAtATime) {
    Fixture f;
    Gate gate;
    f.store().setBeforeCapture([&] { gate.wait(); });
    QFuture<void> first = f.model.recordDailySnapshotIfDue(f.now);
    ASSERT_TRUE(gate.waitReached());
    // The flag covers the whole recording: set while the capture is held, and down again once the
    // future has settled.
    EXPECT_TRUE(f.model.isRecordingAutomatically());
    settled(f.model.recordDailySnapshotIfDue(f.now));  // returns at once, does nothing
    gate.open = true;
    settled(first);
    EXPECT_EQ(f.store().captureCount(), 1);
    EXPECT_EQ(f.store().load().size(), 1u);
    EXPECT_FALSE(f.model.isRecordingAutomatically());
}

// The model waits for its automatic recording when it goes (the recording reads the model's
// clock), for the work alone: its result reaches the main thread only through the event loop,
// which does not run in the destructor.
TEST(SpaceHistoryModel, AModelDestroyedDuringAnAutomaticRecordingWaitsForItsCaptureOnly) {
    // The fake must outlive the model, since the store is read after the model is gone.
    FakePluginContext fake{SpaceHistoryPlugin::metadata()};
    // On the heap so that the test can end the clock's value at a chosen moment, after the model
    // and before the end of the scope.
    auto now = std::make_unique<std::chrono::system_clock::time_point>(baseTime());
    auto model = std::make_unique<SpaceHistoryModel>(fake.context(), [&now] { return *now; });
    Gate gate;
    fake.storageHistory().setBeforeCapture([&] { gate.wait(); });
    const QFuture<void> recording = model->recordDailySnapshotIfDue(*now);
    ASSERT_TRUE(gate.waitReached());
    std::atomic<bool> destroying = false;
    // The main thread will be blocked inside the destructor, so the gate has to be opened from
    // another thread; opening it after `reset` would never be reached.
    std::thread opener([&] {
        while (!destroying) std::this_thread::yield();
        gate.open = true;
    });
    destroying = true;
    // Returns only when the capture is done. If it came back sooner, the capture could still call
    // the clock and read `now` after it is freed below.
    model.reset();
    opener.join();
    now.reset();  // what the capture read is gone, and the capture with it
    EXPECT_EQ(fake.storageHistory().captureCount(), 1);
    EXPECT_EQ(fake.storageHistory().load().size(), 1u);
    EXPECT_FALSE(recording.isFinished());  // its delivery waits for the event loop
    // Runs the event loop, so the result is delivered with the model already destroyed: the
    // delivery must not touch it and must still finish the future.
    settled(recording);
}

// A store's failure is told as every message tells a cause: the place from the home folder on,
// the system's reason in Chinese.
TEST(SpaceHistoryTexts, FailuresTellTheCauseInTheInterfaceLanguage) {
    // The home folder is one setting for the whole process, so it is kept here and put back for
    // the tests that follow.
    const std::string saved = scan::SystemMessageText::homeFolder();
    scan::SystemMessageText::setHomeFolder("/home/u");
    const std::string cause = "open /home/u/.local/share/Sorvi/history.json: Permission denied";
    const std::vector<std::pair<std::string, std::string>> told{
        {SpaceHistoryTexts::saveFailed(cause, AppResolvedLanguage::Chinese), "无法保存空间快照："},
        {SpaceHistoryTexts::clearSpaceFailed(cause, AppResolvedLanguage::Chinese), "无法清除空间历史："},
        {SpaceHistoryTexts::clearCleanupFailed(cause, AppResolvedLanguage::Chinese), "无法清除清理历史："},
        {SpaceHistoryTexts::exportFailed(cause, AppResolvedLanguage::Chinese), "无法导出清理历史："},
        {SpaceHistoryTexts::exportFailed(cause, AppResolvedLanguage::English), "Could not export cleanup history: "},
    };
    // The messages above are finished strings by now, so putting the old folder back does not
    // change what is compared below.
    scan::SystemMessageText::setHomeFolder(saved);
    for (std::size_t i = 0; i < told.size(); ++i) {
        // Only the last entry is in English. In both languages `/home/u/` becomes `~/`; in Chinese
        // the operation, the colon and the system's reason are translated as well.
        const std::string expected = told[i].second + (i + 1 < told.size() ? "打开 ~/.local/share/Sorvi/history.json：没有权限"
                                                                           : "open ~/.local/share/Sorvi/history.json: Permission denied");
        EXPECT_EQ(told[i].first, expected);
    }
}

// A failure while measuring and one while storing lead to the same alert, as the first and third
// case show. A message with no known translation keeps its words in Chinese and gets a lead-in
// that marks it as the system's.
TEST(SpaceHistoryModel, AFailedManualRecordingShowsTheSaveAlertWithTheMessage) {
    struct Case {
        bool english;
        bool captureFails;
        std::string expected;
    } cases[] = {
        {true, true, "Could not save the space snapshot: the volume went away"},
        {false, true, "无法保存空间快照：系统信息：the volume went away"},
        {true, false, "Could not save the space snapshot: the volume went away"},
    };
    for (const Case& c : cases) {
        Fixture f(c.english);
        f.store().setSnapshots({snapshotAt(f.now - 3h, "KEPT")});
        // Puts the kept snapshot into the model's own list, so the size check below shows that a
        // failure neither empties the list nor adds to it.
        settled(f.model.load());
        if (c.captureFails) f.store().setCaptureError("the volume went away");
        else f.store().setAppendError("the volume went away");
        settled(f.model.recordSnapshot());
        EXPECT_EQ(f.model.alertMessage().toStdString(), c.expected);
        EXPECT_EQ(f.model.snapshots().size(), 1u);
        EXPECT_EQ(f.fake.diskSpace().refreshRequests(), 0);
        f.model.dismissAlert();
        EXPECT_TRUE(f.model.alertMessage().isEmpty());
    }
}

// Being refused because another task runs is not a failure to save: the future still settles,
// nothing is measured and no alert appears.
TEST(SpaceHistoryModel, AManualRecordingRefusedAsBusyShowsNoAlert) {
    Fixture f;
    f.fake.tasks().setBlocked(true);
    settled(f.model.recordSnapshot());
    EXPECT_TRUE(f.model.alertMessage().isEmpty());
    EXPECT_EQ(f.store().captureCount(), 0);
}

// The capture ends after the data was removed, so its snapshot must be turned away instead of
// bringing the file back. That holds for both kinds of recording and is not reported as an error.
TEST(SpaceHistoryModel, RemovingTheDataDuringACaptureLeavesNoFile) {
    for (const bool manual : {false, true}) {
        Fixture f;
        Gate gate;
        f.store().setBeforeCapture([&] { gate.wait(); });
        QFuture<void> recording = manual ? f.model.recordSnapshot() : f.model.recordDailySnapshotIfDue(f.now);
        ASSERT_TRUE(gate.waitReached());
        f.model.deleteStoredData();
        gate.open = true;
        settled(recording);
        EXPECT_FALSE(f.store().hasFile()) << manual;
        EXPECT_TRUE(f.model.snapshots().empty()) << manual;
        EXPECT_TRUE(f.model.alertMessage().isEmpty()) << manual;
    }
}

// An automatic recording under way does not make a manual one busy, though the reverse does. Both
// snapshots carry the same time here, and neither may replace the other or be dropped as a
// duplicate.
TEST(SpaceHistoryModel, AManualAndAnAutomaticRecordingThatMeetBothKeepTheirSnapshot) {
    Fixture f;
    Gate gate;
    f.store().setBeforeCapture([&] { gate.wait(); });
    QFuture<void> automatic = f.model.recordDailySnapshotIfDue(f.now);
    ASSERT_TRUE(gate.waitReached());
    QFuture<void> manual = f.model.recordSnapshot();
    // Both captures must be held at once before the gate opens; otherwise the first could be
    // stored before the second starts, and the two would never meet.
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.store().captureCount() == 2; }, 30000));
    gate.open = true;
    settled(automatic);
    settled(manual);
    EXPECT_EQ(f.store().load().size(), 2u);
    EXPECT_EQ(f.model.snapshots().size(), 2u);
}

TEST(SpaceHistoryModel, ClearingAndDeletingEmptyTheirListsAndReportFailures) {
    Fixture f;
    f.store().setSnapshots({snapshotAt(f.now - 1h, "A")});
    cleanup::CleanupHistoryEvent event;
    event.id = "E1";
    event.featureRawValue = "smartClean";
    f.fake.history().setEvents({event});
    settled(f.model.load());
    ASSERT_EQ(f.model.snapshots().size(), 1u);
    ASSERT_EQ(f.model.cleanupEvents().size(), 1u);

    // The list follows the store: a clear that fails leaves the snapshot on the page, so the page
    // does not claim an empty history while the data is still there.
    f.store().setClearError("read-only folder");
    f.model.clearSpaceHistory();
    EXPECT_EQ(f.model.alertMessage().toStdString(), "Could not clear space history: read-only folder");
    EXPECT_EQ(f.model.snapshots().size(), 1u);
    f.store().setClearError(std::nullopt);
    f.model.clearSpaceHistory();
    EXPECT_TRUE(f.model.snapshots().empty());
    f.model.clearSpaceHistory();  // no file: still fine
    EXPECT_TRUE(f.model.snapshots().empty());

    f.fake.history().setClearError("locked");
    // Clearing the cleanup history returns a future and has to be settled, whereas clearing the
    // space history has its result when the call returns.
    settled(f.model.clearCleanupHistory());
    EXPECT_EQ(f.model.alertMessage().toStdString(), "Could not clear cleanup history: locked");
    EXPECT_EQ(f.model.cleanupEvents().size(), 1u);

    // Removing the feature's data keeps the application's cleanup history; a clear that fails
    // is answered to the host (which says it), and the snapshots stay listed.
    f.store().setSnapshots({snapshotAt(f.now - 1h, "B")});
    // The earlier clear emptied the model's list, so the new snapshot has to be loaded before the
    // test can show that it stays.
    settled(f.model.load());
    f.store().setClearError("read-only folder");
    EXPECT_EQ(f.model.deleteStoredData(), "Could not clear space history: read-only folder");
    EXPECT_EQ(f.model.snapshots().size(), 1u);
    f.store().setClearError(std::nullopt);
    EXPECT_EQ(f.model.deleteStoredData(), std::nullopt);
    EXPECT_TRUE(f.model.snapshots().empty());
    EXPECT_EQ(f.model.cleanupEvents().size(), 1u);
    EXPECT_FALSE(f.store().hasFile());
}

TEST(SpaceHistoryModel, ExportAsksForAJsonLocationAndReportsFailures) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::string target = folder.filePath("history.json").toStdString();

    // A history-service failure shows the alert and no panel.
    Fixture failing(false);
    failing.fake.history().setExportError("unreadable");
    settled(failing.model.exportCleanupHistory());
    EXPECT_EQ(failing.model.alertMessage().toStdString(), "无法导出清理历史：系统信息：unreadable");
    // The history is fetched before the panel is shown, so someone whose history cannot be
    // exported is not asked for a place first.
    EXPECT_TRUE(failing.fake.files().saveRequests.empty());

    // Cancelling the panel writes nothing and shows nothing.
    Fixture cancelled;
    // No save location is chosen in this fake, which stands for a cancelled panel: the request is
    // made, and the model treats the missing answer as no error.
    settled(cancelled.model.exportCleanupHistory());
    ASSERT_EQ(cancelled.fake.files().saveRequests.size(), 1u);
    EXPECT_EQ(cancelled.fake.files().saveRequests[0].first, "sorvi-cleanup-history.json");
    EXPECT_EQ(cancelled.fake.files().saveRequests[0].second, std::vector<std::string>{"public.json"});
    EXPECT_TRUE(cancelled.model.alertMessage().isEmpty());

    // A chosen location gets the service's bytes.
    Fixture saved;
    saved.fake.files().chosenSaveLocation = target;
    settled(saved.model.exportCleanupHistory());
    std::ifstream in(target);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "[]");
    EXPECT_TRUE(saved.model.alertMessage().isEmpty());

    // A location that cannot be written reports the write error.
    Fixture unwritable;
    // The folder `missing` is never created, so opening the file for writing fails.
    unwritable.fake.files().chosenSaveLocation = folder.filePath("missing/history.json").toStdString();
    settled(unwritable.model.exportCleanupHistory());
    EXPECT_TRUE(unwritable.model.alertMessage().startsWith("Could not export cleanup history: "));
    // Only the prefix is fixed; the length check asks that some reason follows it, without tying
    // the test to the system's wording.
    EXPECT_GT(unwritable.model.alertMessage().size(), QString("Could not export cleanup history: ").size());
}

TEST(SpaceHistoryModel, FeatureLabelsComeFromTheRouterOrFallBackToTheIdentifier) {
    Fixture f(false);
    pluginkit::PluginMetadata smart;
    smart.id = "smartClean";
    smart.name = {"智能清理", "Smart Clean"};
    smart.icon = "sparkles";
    f.fake.router().known.emplace(smart.id, smart);
    cleanup::CleanupHistoryEvent event;
    event.featureRawValue = "smartClean";
    EXPECT_EQ(f.model.featureLabel(event), (FeatureLabel{"智能清理", "sparkles"}));
    // The event still names `smartClean`, which the router knows, yet the label comes from
    // `pluginID`: when set, it goes first. As the router does not know it, the identifier itself
    // is shown with the clock icon.
    event.pluginID = "vanished.plugin";
    EXPECT_EQ(f.model.featureLabel(event), (FeatureLabel{"vanished.plugin", "clock"}));
}

TEST(SpaceHistoryModel, TheRecordDailySwitchWritesTheSetting) {
    Fixture f;
    QSignalSpy changed(&f.model, &SpaceHistoryModel::autoRecordChanged);
    // Nothing has been stored for the setting yet, so this is its default: daily recording is on.
    EXPECT_TRUE(f.model.autoRecord());
    f.model.requestAutoRecord(false);
    EXPECT_FALSE(f.fake.settings().get(SpaceHistoryModel::autoRecordKey));
    EXPECT_FALSE(f.model.autoRecord());
    // At least one signal, since the switch needs to hear of the change but the number of notices
    // is left open.
    EXPECT_GE(changed.count(), 1);
}

// ---- plugin ------------------------------------------------------------------------------

TEST(SpaceHistoryPlugin, StartsOneSubscriptionAndFeedsTheDailyRecording) {
    FakePluginContext fake(SpaceHistoryPlugin::metadata());
    SpaceHistoryPlugin plugin(fake.context());
    plugin.start();
    // A second start must not subscribe again, or each disk sample would reach the model twice.
    plugin.start();
    EXPECT_EQ(fake.diskSpace().subscriberCount(), 1);
    // The store is empty, so the first sample is already due and leads to one snapshot with no
    // other call.
    fake.diskSpace().send({});
    ASSERT_TRUE(QTest::qWaitFor([&] { return plugin.model().snapshots().size() == 1; }, 30000));
    plugin.stop();
    EXPECT_FALSE(plugin.isSubscribed());
    QCoreApplication::processEvents();  // the queued removal of the ended subscription
    EXPECT_EQ(fake.diskSpace().subscriberCount(), 0);
    // Stopping is not final: a new start subscribes again, and the old subscription must be gone
    // by then for the count to be 1.
    plugin.start();
    EXPECT_EQ(fake.diskSpace().subscriberCount(), 1);
}

TEST(SpaceHistoryPlugin, MetadataDeclaresNoChangeAndOneSetting) {
    const auto& metadata = SpaceHistoryPlugin::metadata();
    // The identifier differs from the class and folder names. The host test gives its history
    // service the same word, so the two have to change together.
    EXPECT_EQ(metadata.id.rawValue, "storageHistory");
    EXPECT_TRUE(metadata.disclosure.changes.empty());
    ASSERT_EQ(metadata.settingsSchema.size(), 1u);
    EXPECT_EQ(metadata.settingsSchema[0]->name(), "autoRecord");
    EXPECT_EQ(metadata.category, pluginkit::PluginCategory::Analyze);
    EXPECT_EQ(metadata.shortcut->key, "=");
}

TEST(SpaceHistoryPlugin, ThePrimaryActionMakesTheModelAndRecords) {
    FakePluginContext fake(SpaceHistoryPlugin::metadata());
    SpaceHistoryPlugin plugin(fake.context());
    // Building the plugin does not build the model; asking for the primary action does, because
    // the action works on it.
    EXPECT_FALSE(plugin.hasModel());
    auto action = plugin.primaryAction();
    ASSERT_TRUE(action);
    EXPECT_TRUE(plugin.hasModel());
    EXPECT_EQ(action->title.en, "Record Snapshot");
    EXPECT_EQ(action->systemImage, "camera");
    action->perform();
    // `perform` hands back nothing to settle here, so the test runs the event loop until the
    // snapshot shows up in the store.
    ASSERT_TRUE(QTest::qWaitFor([&] { return fake.storageHistory().load().size() == 1; }, 30000));
}

// ---- texts -------------------------------------------------------------------------------

// English takes the singular for exactly one; Chinese stays as it is.
TEST(SpaceHistoryTexts, GrowthSubtitleCountsOneInTheSingular) {
    const auto en = scan::AppResolvedLanguage::English;
    const auto zh = scan::AppResolvedLanguage::Chinese;
    // Zero takes the plural; only a count of exactly 1 drops the "s".
    EXPECT_EQ(SpaceHistoryTexts::growthSubtitle(0, en), "Versus window start · 0 items");
    EXPECT_EQ(SpaceHistoryTexts::growthSubtitle(1, en), "Versus window start · 1 item");
    EXPECT_EQ(SpaceHistoryTexts::growthSubtitle(2, en), "Versus window start · 2 items");
    EXPECT_EQ(SpaceHistoryTexts::growthSubtitle(1, zh), "相对窗口起点 · 1 项");
}

TEST(SpaceHistoryTexts, EventDetailLinesInBothLanguages) {
    using cleanup::CleanupHistoryKind;
    using cleanup::CleanupHistoryRecovery;
    cleanup::CleanupHistoryEvent event;
    event.succeededCount = 3;
    event.failedCount = 1;
    event.skippedCount = 2;
    event.estimatedBytesBefore = scan::AggregateReclaimable::upperBound(5'000'000);
    event.recovery = CleanupHistoryRecovery::Trash;
    const auto en = scan::AppResolvedLanguage::English;
    const auto zh = scan::AppResolvedLanguage::Chinese;
    EXPECT_EQ(SpaceHistoryTexts::eventDetail(event, en), "Succeeded 3 · Failed 1 · Skipped 2 · Est. ≤ 5 MB · Trash");
    EXPECT_EQ(SpaceHistoryTexts::eventDetail(event, zh), "成功 3 · 失败 1 · 跳过 2 · 预计 ≤ 5 MB · 回收站");
    // The 5 MB set above is still in the event, yet the line shows a dash: an estimate for the
    // items that succeeded takes the place of the one made before, even when it is unavailable.
    event.successfulEstimate = scan::AggregateReclaimable::unavailable();
    event.recovery = CleanupHistoryRecovery::None;
    EXPECT_EQ(SpaceHistoryTexts::eventDetail(event, en), "Succeeded 3 · Failed 1 · Skipped 2 · Est. — · Permanent");
    // A file change shows the bytes written instead of an estimate, and the same recovery value
    // reads "Not recoverable" where a cleanup says "Permanent".
    event.kind = CleanupHistoryKind::FileChange;
    event.bytesWritten = 2'000;
    EXPECT_EQ(SpaceHistoryTexts::eventDetail(event, en), "Succeeded 3 · Failed 1 · Skipped 2 · Wrote 2 KB · Not recoverable");
    EXPECT_EQ(SpaceHistoryTexts::eventDetail(event, zh), "成功 3 · 失败 1 · 跳过 2 · 写入 2 KB · 不可恢复");
    // With no written size the whole part goes, its separator included; it does not become a dash
    // as a missing estimate does.
    event.bytesWritten.reset();
    EXPECT_EQ(SpaceHistoryTexts::eventDetail(event, en), "Succeeded 3 · Failed 1 · Skipped 2 · Not recoverable");
}

TEST(SpaceHistoryTexts, LatestSnapshotLine) {
    const auto now = baseTime();
    EXPECT_EQ(SpaceHistoryTexts::latestSnapshotLine(std::nullopt, 0, now, scan::AppResolvedLanguage::English),
              "No snapshots yet");
    EXPECT_EQ(SpaceHistoryTexts::latestSnapshotLine(std::nullopt, 0, now, scan::AppResolvedLanguage::Chinese), "还没有快照");
    const std::string en =
        SpaceHistoryTexts::latestSnapshotLine(now - std::chrono::hours(2), 4, now, scan::AppResolvedLanguage::English);
    // Only the two ends are compared, because the words between them tell the time and their form
    // is not what this test is about.
    EXPECT_TRUE(en.starts_with("Last snapshot ")) << en;
    EXPECT_TRUE(en.ends_with(" · 4 total")) << en;
    const std::string zh =
        SpaceHistoryTexts::latestSnapshotLine(now - std::chrono::hours(2), 4, now, scan::AppResolvedLanguage::Chinese);
    EXPECT_TRUE(zh.starts_with("上次快照 ")) << zh;
    EXPECT_TRUE(zh.ends_with(" · 共 4 次")) << zh;
}

}  // namespace
}  // namespace sorvi::spacehistory
