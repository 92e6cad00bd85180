/*
 * Runs the status side of AppModel against a scripted collector, a fake clock and a fake notifier,
 * and judges it by how many collections it costs and what the status line says. Tests push the
 * collections to be returned, start a refresh, a warm-up or the live loop, then wait on the Qt
 * event loop for completion. The counts rest on one rule: the first refresh of a fresh model
 * collects twice, once for priming and once for the load, and later ones collect once.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include "app/model/models/AppModel.h"
#include "FakeServices.h"
#include "platform/testing/TempDir.h"

namespace sorvi::appmodel {
namespace {

using platform::SettingValue;
using platform::testing::FakeSettingsStore;
using testing::FakeStatusCollector;
using namespace std::chrono_literals;

// Decimal gigabytes, so 20 * kGB is 20,000,000,000 bytes.
constexpr std::int64_t kGB = 1'000'000'000;

status::SystemReport::ProcessInfo proc(std::int64_t pid, double cpu, std::string name = "p") {
    status::SystemReport::ProcessInfo p;
    p.pid = pid;
    p.cpu = cpu;
    p.memory = 1;
    p.name = std::move(name);
    return p;
}

// Makes a successful collection. By default it has one process row and no free-space reading, so
// it cannot set off a low-space alert by itself.
StatusCollection collection(std::optional<std::int64_t> available = std::nullopt,
                            std::vector<status::SystemReport::ProcessInfo> rows = {proc(500, 3)}) {
    StatusCollection c;
    c.report = status::SystemReport{};
    // The row count and the listed flag are taken before rows is moved into the result; read after
    // the move they would describe an emptied vector.
    c.report->procs = static_cast<std::int64_t>(rows.size());
    c.listedProcesses = !rows.empty();
    c.processes = std::move(rows);
    c.homeAvailableBytes = available;
    return c;
}

struct StatusFixture {
    StatusFixture() {
        defaults = std::make_shared<FakeSettingsStore>(
            SettingValue::Dictionary{{"plugins.onboardingVersion", 3}, {"plugins.installed", SettingValue::Array{"clean"}}});
    }
    // The service callbacks capture this fixture, so it has to outlive the model. The tests
    // declare f before model, which destroys the model first. Changing clock, visible or
    // homeAvailable after make() therefore takes effect at the next call of the callback.
    std::unique_ptr<AppModel> make() {
        AppModelServices services;
        services.defaults = defaults;
        services.homePath = home.path();
        services.windowBackgroundFolder = home / "bg";
        services.now = [this] { return clock.now; };
        services.statusCollector = collector;
        services.notifier = notifier;
        services.homeCapacity = [this] {
            ++capacityReads;
            return std::pair<std::optional<std::int64_t>, std::optional<std::int64_t>>{homeAvailable, 500 * kGB};
        };
        services.isMainWindowVisible = [this] { return visible; };
        services.isApplicationActive = [this] { return active; };
        // A short tick lets a 150 ms wait span about seven rounds of the live loop.
        services.liveInterval = 20ms;
        return std::make_unique<AppModel>(std::move(services));
    }

    sorvi::testing::TempDir home;
    std::shared_ptr<FakeSettingsStore> defaults;
    std::shared_ptr<FakeStatusCollector> collector = std::make_shared<FakeStatusCollector>();
    std::shared_ptr<testing::FakeNotifier> notifier = std::make_shared<testing::FakeNotifier>();
    testing::FakeClock clock;
    std::optional<std::int64_t> homeAvailable = 100 * kGB;
    // Atomic, so the count stays right even if homeCapacity is called off the test's thread.
    std::atomic<int> capacityReads = 0;
    bool visible = true;
    bool active = false;
};

// Processes Qt events while waiting, which queued completions need in order to arrive. It returns
// as soon as the condition holds; the 30 seconds are only the limit for a failure.
bool statusWaitFor(const std::function<bool()>& condition) { return QTest::qWaitFor(condition, 30000); }

TEST(AppModelStatusTest, RefreshDuringWarmUpWaitsForItAndRunsOneMoreJob) {
    StatusFixture f;
    f.collector->push(collection());
    auto model = f.make();
    // Holding the collector keeps the warm-up's collection unfinished, so the refresh below is
    // sure to arrive in the middle of it.
    f.collector->hold();
    bool warmed = false;
    model->status()->warmUpStatus([&] { warmed = true; });
    ASSERT_TRUE(statusWaitFor([&] { return f.collector->calls() == 1; }));
    bool refreshed = false;
    model->status()->refreshSystemStatus(true, [&] { refreshed = true; });
    // The refresh counts as running from the moment it is asked for, even while it still waits for
    // the warm-up. That is what makes the next request a dropped one.
    EXPECT_TRUE(model->status()->isRefreshingStatus());
    model->status()->refreshSystemStatus(true);  // dropped: a refresh is running
    f.collector->release();
    ASSERT_TRUE(statusWaitFor([&] { return refreshed && warmed; }));
    EXPECT_EQ(f.collector->calls(), 2) << "warm-up's collection shared, then exactly one load";
    EXPECT_FALSE(model->status()->isRefreshingStatus());
    EXPECT_EQ(model->status()->statusTitle(), "Status Updated");
    EXPECT_TRUE(model->status()->hasStatusReport());
}

TEST(AppModelStatusTest, FailedUserRefreshShowsTheEngineMessageAndKeepsThePicture) {
    StatusFixture f;
    f.collector->push(collection());
    // This collection carries an error message and no process rows. It is pushed second, so the
    // warm-up gets the good one and the user's refresh gets the failure.
    StatusCollection failed;
    failed.errorMessage = "The engine is busy.";
    f.collector->push(failed);
    auto model = f.make();
    bool done = false;
    model->status()->warmUpStatus([&] { done = true; });
    ASSERT_TRUE(statusWaitFor([&] { return done; }));
    done = false;
    model->status()->refreshSystemStatus(true, [&] { done = true; });
    ASSERT_TRUE(statusWaitFor([&] { return done; }));
    EXPECT_EQ(model->status()->statusTitle(), "Status Refresh Failed");
    EXPECT_EQ(model->status()->statusDetail(), "The engine is busy.");
    EXPECT_TRUE(model->status()->hasStatusReport());
    // The one row is from the warm-up's collection, so the failed refresh did not clear it.
    EXPECT_EQ(model->status()->processUsageCount(), 1);
}

TEST(AppModelStatusTest, PrimingKeepsRowsALoadWithNoRowsEmptiesThem) {
    StatusFixture f;
    // Priming gets two rows and the load gets none. A final count of 0 instead of 2 shows that an
    // empty list from a load replaces the rows already held.
    f.collector->push(collection(std::nullopt, {proc(1, 1), proc(2, 2)}));
    f.collector->push(collection(std::nullopt, {}));  // a report without rows: priming collects again
    auto model = f.make();
    bool done = false;
    model->status()->refreshSystemStatus(false, [&] { done = true; });
    ASSERT_TRUE(statusWaitFor([&] { return done; }));
    EXPECT_EQ(model->status()->processUsageCount(), 0);
    EXPECT_EQ(model->status()->statusTitle(), "Ready") << "a refresh nobody asked for leaves the status line";
}

TEST(AppModelStatusTest, LiveLoopRefreshesOnlyWhileTheWindowIsVisibleAndStopsWhenCancelled) {
    StatusFixture f;
    f.collector->push(collection());
    auto model = f.make();
    f.visible = false;
    model->status()->runLiveStatus();
    EXPECT_TRUE(model->status()->isLiveStatusActive());
    // Starting the loop runs a first refresh, priming plus load, even though the window is hidden.
    // Waiting for the refresh to end as well as for the count leaves no job in flight before the
    // quiet period is measured.
    ASSERT_TRUE(statusWaitFor([&] { return !model->status()->isRefreshingStatus() && f.collector->calls() == 2; }));
    QTest::qWait(150);
    EXPECT_EQ(f.collector->calls(), 2) << "a hidden window costs no collection";
    f.visible = true;
    // Five calls are three more than the hidden window had, so the loop goes on ticking and did
    // not refresh just once on becoming visible.
    ASSERT_TRUE(statusWaitFor([&] { return f.collector->calls() >= 5; }));
    model->status()->cancelLiveStatus();
    EXPECT_FALSE(model->status()->isLiveStatusActive());
    // A collection already running when the loop was cancelled still ends.
    ASSERT_TRUE(statusWaitFor([&] { return !model->status()->isRefreshingStatus(); }));
    // Taken only after the last refresh has ended, so a late completion cannot be mistaken for a
    // new tick.
    const int after = f.collector->calls();
    QTest::qWait(150);
    EXPECT_EQ(f.collector->calls(), after);
}

// Readings straddling the threshold every tick: one notification, one alert in the status line.
TEST(AppModelStatusTest, LowSpaceAcrossRefreshesNotifiesOnceAndUserRefreshKeepsItsOwnLine) {
    StatusFixture f;
    ASSERT_TRUE(f.defaults->setValue("lowSpaceAlertsEnabled", true));
    const std::int64_t t = 20 * kGB;
    ASSERT_TRUE(f.defaults->setValue("lowSpaceThresholdBytes", t));
    // Five readings serve four refreshes: the first takes t - 1000 for priming and t + 1000 for
    // its load, and the other three take one each. The last is t - 500, or 19,999,999,500 bytes,
    // so the run ends below the threshold.
    for (std::int64_t available : {t - 1000, t + 1000, t - 2000, t + 3000, t - 500}) f.collector->push(collection(available));
    auto model = f.make();
    QSignalSpy published(model->status(), &AppStatus::systemStatusPublished);
    int refreshes = 0;
    // Each completion starts the next refresh by passing the function to itself. It captures
    // itself by reference, so it must stay alive until the chain stops at the fourth completion.
    // The clock moves 3 seconds per round, 12 in all, and still only one notification is posted.
    std::function<void()> again = [&] {
        ++refreshes;
        f.clock.now += 3s;
        if (refreshes < 4) model->status()->refreshSystemStatus(false, again);
    };
    model->status()->refreshSystemStatus(false, again);
    ASSERT_TRUE(statusWaitFor([&] { return refreshes == 4; }));
    EXPECT_EQ(f.notifier->posted.size(), 1u);
    EXPECT_EQ(model->status()->statusTitle(), "Low Disk Space");
    EXPECT_TRUE(model->status()->hasLowSpaceBanner());
    EXPECT_GE(published.count(), 1);
    ASSERT_FALSE(published.isEmpty());
    EXPECT_TRUE(published.last().at(0).toBool()) << "the features see the low-space flag";

    bool done = false;
    // The disk is still low, but a refresh the user asked for reports its own result in the status
    // line.
    model->status()->refreshSystemStatus(true, [&] { done = true; });
    ASSERT_TRUE(statusWaitFor([&] { return done; }));
    EXPECT_EQ(model->status()->statusTitle(), "Status Updated");
}

TEST(AppModelStatusTest, SwitchingAlertsOnReadsAtOnceAndOffClearsEverything) {
    StatusFixture f;
    // No threshold is stored here, so 2 GB free has to fall below the default one. No collection
    // is pushed either; the reading comes from homeCapacity.
    f.homeAvailable = 2 * kGB;
    auto model = f.make();
    model->status()->setLowSpaceAlertsEnabled(true);
    ASSERT_TRUE(statusWaitFor([&] { return model->status()->hasLowSpaceBanner(); }));
    EXPECT_EQ(model->status()->lowSpaceNotificationPermission(), "allowed");
    EXPECT_EQ(f.notifier->posted.size(), 1u);
    // Switching off takes effect within the call, so the checks that follow need no wait: the
    // banner is gone, the posted notification is withdrawn and the stored alert time reads as 0.
    model->status()->setLowSpaceAlertsEnabled(false);
    EXPECT_FALSE(model->status()->hasLowSpaceBanner());
    EXPECT_EQ(f.notifier->removed, 1);
    EXPECT_EQ(f.defaults->doubleValue("lowSpaceLastAlertAt"), 0.0);
}

TEST(AppModelStatusTest, StartAppRunsOnceAndPublishesTheDiskSample) {
    StatusFixture f;
    auto model = f.make();
    QSignalSpy samples(model->status(), &AppStatus::diskSpaceSampled);
    model->startApp();
    model->startApp();
    ASSERT_TRUE(statusWaitFor([&] { return samples.count() == 1; }));
    // Leaves time for a second sample to show up, in case the second startApp had started another
    // read.
    QTest::qWait(50);
    EXPECT_EQ(f.capacityReads.load(), 1);
    EXPECT_EQ(samples.first().at(0).toLongLong(), 100 * kGB);
    EXPECT_FALSE(model->status()->hasLowSpaceBanner()) << "alerts are off by default";
}

TEST(AppModelStatusTest, FeatureRefreshRequestsGoThroughTheMonitors) {
    StatusFixture f;
    f.collector->push(collection());
    auto model = f.make();
    std::vector<std::int64_t> samples;
    // The subscription is kept in a variable so that it lasts for the test, and the callback
    // writes to samples, which is declared before it.
    auto diskSubscription = model->status()->diskSpaceMonitor()->subscribe([&](const pluginkit::DiskSpaceSample& s) {
        samples.push_back(s.availableBytes);
    });
    model->status()->diskSpaceMonitor()->refresh();
    ASSERT_TRUE(statusWaitFor([&] { return samples.size() == 1; }));
    EXPECT_EQ(samples.front(), 100 * kGB);

    // Idle: a feature's request runs one refresh (priming plus load).
    QFuture<void> first = model->status()->systemStatusMonitor()->refresh();
    ASSERT_TRUE(statusWaitFor([&] { return first.isFinished(); }));
    // Two collections in total also means that the disk request above cost none.
    EXPECT_EQ(f.collector->calls(), 2);
    ASSERT_TRUE(model->status()->systemStatusMonitor()->latest());
    EXPECT_FALSE(model->status()->systemStatusMonitor()->latest()->isLowSpace);

    // While the live loop runs: the current picture again, no job.
    f.visible = false;
    // The loop's first refresh adds the third collection. With the window hidden the count then
    // stands still, so a fourth could only come from the feature's request.
    model->status()->runLiveStatus();
    ASSERT_TRUE(statusWaitFor([&] { return !model->status()->isRefreshingStatus() && f.collector->calls() == 3; }));
    QFuture<void> second = model->status()->systemStatusMonitor()->refresh();
    ASSERT_TRUE(statusWaitFor([&] { return second.isFinished(); }));
    EXPECT_EQ(f.collector->calls(), 3);
    model->status()->cancelLiveStatus();
}

}  // namespace
}  // namespace sorvi::appmodel
