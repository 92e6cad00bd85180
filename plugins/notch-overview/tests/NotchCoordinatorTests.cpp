/*
 * Checks how the notch coordinator picks between the panel and the tray item, how it expands and
 * collapses, and how its refresh loop runs, without a real desktop or real time. The two layout
 * tests call the geometry functions directly. The others share in-memory ports: the test changes
 * the screen list, sends a sample or advances the clock, then reads what the panel and tray
 * recorded. Assigning the screen list notifies nobody, so it is set before the start or replaced
 * through the fake's change call. The last test runs the same ports through the plugin object.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>

#include "core/system-report/SystemReport.h"
#include "plugin-kit/fakes/FakePluginContext.h"
#include "plugins/notch-overview/NotchOverviewCoordinator.h"
#include "plugins/notch-overview/NotchOverviewPlugin.h"
#include "plugins/notch-overview/NotchOverviewSettings.h"
#include "plugins/notch-overview/tests/NotchTestDoubles.h"

namespace sorvi::notch {
namespace {

using namespace std::chrono_literals;
using testing::FakePanel;
using testing::FakeScreens;
using testing::FakeTray;
using testing::ManualClock;
using testing::notchedScreen;

// Only the score is filled in, so free space stays unknown and shows as a dash. The low-space flag
// travels beside the report, not inside it.
pluginkit::SystemStatusSample sampleWith(std::int64_t score, bool lowSpace = false) {
    auto report = std::make_shared<status::SystemReport>();
    report->healthScore = score;
    return {report, lowSpace};
}

// The coordinator over in-memory ports and an in-memory plugin context.
struct CoordinatorFixture : ::testing::Test {
    pluginkit::FakePluginContext fake{NotchOverviewPlugin::metadata()};
    std::shared_ptr<FakeScreens> screens = std::make_shared<FakeScreens>();
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<FakePanel> panel = std::make_shared<FakePanel>();
    std::shared_ptr<FakeTray> tray = std::make_shared<FakeTray>();
    bool reduceMotion = false;
    // Declared last so that it is destroyed first: the context, the ports and the flag read by the
    // reduceMotion callback are still alive while the coordinator goes away.
    std::unique_ptr<NotchOverviewCoordinator> coordinator;

    // Separate from the fixture's construction so that a test can first prepare screens, samples
    // or the tray. It builds the coordinator but does not start it.
    void make() {
        NotchPorts ports;
        ports.screens = screens;
        ports.timers = clock;
        ports.panel = panel;
        ports.tray = tray;
        // Captures the fixture and reads the flag on each call, so a test can change it after the
        // coordinator was built.
        ports.reduceMotion = [this] { return reduceMotion; };
        ports.language = [] { return scan::AppResolvedLanguage::English; };
        coordinator = std::make_unique<NotchOverviewCoordinator>(fake.context(), ports);
    }
    // Lets queued subscription removals run.
    static void settle() { QCoreApplication::processEvents(); }
};

TEST(NotchLayoutTest, HousingGivesLayoutAndPanelFrames) {
    // The housing is the gap between the two top areas: from 663.5 to 848.5, which is 185 wide.
    const auto housing = cameraHousingRect(NotchRect{0, 0, 663.5, 37}, NotchRect{848.5, 0, 663.5, 37});
    ASSERT_TRUE(housing);
    EXPECT_EQ(*housing, (NotchRect{663.5, 0, 185, 37}));
    // The strip reaches 72 beyond the housing on each side: 185 + 2 * 72 = 329.
    const NotchLayout layout = NotchLayout::around(*housing);
    EXPECT_EQ(layout, (NotchLayout{185, 72, 37, 329, 228}));
    const NotchRect screen{0, 0, 1512, 982};
    // The housing's middle is 663.5 + 92.5 = 756, and half the strip width less gives x = 591.5.
    // Expanding adds the 228 of details to the strip's 37, so the height becomes 265 while x and y
    // stay.
    EXPECT_EQ(panelFrame(*housing, screen, layout, false), (NotchRect{591.5, 0, 329, 37})) << "centred, at the top";
    EXPECT_EQ(panelFrame(*housing, screen, layout, true), (NotchRect{591.5, 0, 329, 265}));
    // A housing lower than 32 still gets a strip 32 high.
    EXPECT_EQ(NotchLayout::around(NotchRect{0, 0, 185, 30}).stripHeight, 32);
    EXPECT_EQ(NotchLayout{}, (NotchLayout{160, 72, 32, 304, 228})) << "before any housing";
}

TEST(NotchLayoutTest, OnlyABuiltInScreenWithAWideEnoughHousingCounts) {
    EXPECT_FALSE(cameraHousingRect(NotchRect{0, 0, 100, 37}, NotchRect{120, 0, 100, 37})) << "20 apart";
    EXPECT_FALSE(cameraHousingRect(NotchRect{0, 0, 100, 8}, NotchRect{200, 0, 100, 8})) << "8 high";
    EXPECT_FALSE(cameraHousingRect(NotchRect{0, 0, 100, 37}, std::nullopt));
    NotchScreen external = notchedScreen(185, 37);
    external.builtIn = false;
    NotchScreen unnumbered = notchedScreen(185, 37);
    unnumbered.number.reset();
    // An external screen is refused even with a proper housing, and so is a built-in one without a
    // number. The result is a position in the list, hence 1 when the external screen comes first.
    EXPECT_FALSE(builtInNotchScreen({external, unnumbered}));
    EXPECT_EQ(builtInNotchScreen({external, notchedScreen(185, 37)}), 1u);
}

TEST_F(CoordinatorFixture, WithoutANotchTheTrayShowsTheFiguresAndFollowsTheChoices) {
    NotchScreen flat = notchedScreen(20, 37);  // areas 20 apart
    screens->list = {flat};
    make();
    coordinator->start();
    EXPECT_FALSE(coordinator->hasBuiltInNotch());
    EXPECT_TRUE(tray->shown);
    EXPECT_FALSE(panel->frame);
    EXPECT_EQ(tray->content.symbol, NotchTraySymbol::Loading);

    fake.systemStatus().send(sampleWith(87));
    // The default choices are health and free space, and the sample has no disks, so the right
    // half is a dash.
    EXPECT_EQ(tray->content.title, " 87 · —");
    coordinator->settings().setRightMetric(OverviewNotchMetric::Health);
    EXPECT_EQ(tray->content.title, " 87 · 87") << "a new choice updates the item at once";

    ASSERT_TRUE(tray->onOpen);
    // The expanded state can be set without a notch, which lets the test see the tray action reset
    // it.
    coordinator->setExpanded(true);
    tray->onOpen();
    EXPECT_EQ(fake.router().overviewOpenings(), 1);
    EXPECT_FALSE(coordinator->isExpanded()) << "opening the overview collapses first";
}

TEST_F(CoordinatorFixture, StartAndStopAreIdempotentAndStopLeavesNothing) {
    screens->list = {notchedScreen(185, 37)};
    make();
    coordinator->start();
    coordinator->start();
    EXPECT_EQ(fake.systemStatus().subscriberCount(), 1);
    EXPECT_EQ(clock->pending(), 1) << "one refresh loop";
    EXPECT_EQ(fake.systemStatus().refreshRequests(), 1) << "no sample yet: one at the start";
    ASSERT_TRUE(panel->frame);
    EXPECT_EQ(*panel->frame, (NotchRect{591.5, 0, 329, 37}));
    EXPECT_FALSE(tray->shown);

    // Collapsing normally leaves a delayed shrink behind. Stopping while expanded shows that stop
    // leaves no such call waiting.
    coordinator->setExpanded(true);
    coordinator->stop();
    coordinator->stop();
    // Subscriptions may be removed through the event queue, so the count is read only after the
    // events have run.
    settle();
    EXPECT_EQ(fake.systemStatus().subscriberCount(), 0);
    EXPECT_EQ(clock->pending(), 0) << "neither refresh nor collapse left";
    EXPECT_FALSE(panel->frame);
    EXPECT_FALSE(tray->shown);
    EXPECT_FALSE(screens->onChanged);
    EXPECT_FALSE(coordinator->isExpanded());
    clock->advance(120s);
    EXPECT_EQ(fake.systemStatus().refreshRequests(), 1) << "no refresh after stop";

    coordinator->start();
    EXPECT_EQ(fake.systemStatus().subscriberCount(), 1) << "a later start builds everything again";
    EXPECT_TRUE(panel->frame);
}

TEST_F(CoordinatorFixture, RefreshesEveryThirtySecondsAndPublishesOnlyChanges) {
    // Sent before the start, so the coordinator finds a sample and does not ask for one at once.
    fake.systemStatus().send(sampleWith(80));
    screens->list = {};
    make();
    // Attached before the start so that the snapshot published by the start itself is counted.
    QSignalSpy published(coordinator.get(), &NotchOverviewCoordinator::snapshotChanged);
    coordinator->start();
    EXPECT_EQ(fake.systemStatus().refreshRequests(), 0) << "a sample exists: no refresh at the start";
    EXPECT_EQ(coordinator->snapshot().score, 80);
    EXPECT_EQ(published.count(), 1);

    clock->advance(29s);
    EXPECT_EQ(fake.systemStatus().refreshRequests(), 0);
    clock->advance(1s);
    EXPECT_EQ(fake.systemStatus().refreshRequests(), 1);
    // A delayed call runs once, so a second refresh proves that the loop arms itself again.
    clock->advance(30s);
    EXPECT_EQ(fake.systemStatus().refreshRequests(), 2);

    // This is a new report object with the same figures: snapshots are compared by content, not by
    // report pointer.
    fake.systemStatus().send(sampleWith(80));
    EXPECT_EQ(published.count(), 1) << "an equal sample publishes nothing";
    fake.systemStatus().send(sampleWith(80, true));
    EXPECT_EQ(published.count(), 2) << "only the low-space flag changed";
    EXPECT_TRUE(coordinator->snapshot().isLowSpace);
    EXPECT_EQ(tray->content.symbol, NotchTraySymbol::LowSpace);
}

TEST_F(CoordinatorFixture, CollapseWaitsForTheAnimationUnlessANewExpandComes) {
    screens->list = {notchedScreen(185, 37)};
    make();
    coordinator->start();
    coordinator->toggleExpanded();
    EXPECT_EQ(panel->frame->height, 265) << "expanding grows the panel at once";
    EXPECT_EQ(panel->activeHeight, 265);

    coordinator->toggleExpanded();
    EXPECT_EQ(panel->frame->height, 265) << "the collapse plays inside the tall panel";
    EXPECT_EQ(panel->activeHeight, 37) << "but only the strip takes clicks";
    // The shrink is due 460 ms after the collapse: 459 ms must not trigger it, one more must.
    clock->advance(459ms);
    EXPECT_EQ(panel->frame->height, 265);
    clock->advance(1ms);
    EXPECT_EQ(panel->frame->height, 37);
    EXPECT_FALSE(coordinator->hasPendingCollapse());

    coordinator->toggleExpanded();
    coordinator->toggleExpanded();
    clock->advance(200ms);
    coordinator->toggleExpanded();  // expanded again within the delay
    // Goes well past the old due time of 460 ms, so a shrink that was still waiting would run
    // here.
    clock->advance(1s);
    EXPECT_EQ(panel->frame->height, 265) << "the pending shrink was cancelled";
    EXPECT_TRUE(coordinator->isExpanded());
}

TEST_F(CoordinatorFixture, ReduceMotionCollapsesAtOnce) {
    screens->list = {notchedScreen(185, 37)};
    make();
    coordinator->start();
    reduceMotion = true;
    coordinator->setExpanded(true);
    coordinator->setExpanded(false);
    // The clock has not moved, so the height of 37 comes from the collapse call itself.
    EXPECT_EQ(panel->frame->height, 37);
    EXPECT_FALSE(coordinator->hasPendingCollapse());
}

TEST_F(CoordinatorFixture, ScreenChangesSwitchBetweenPanelAndTray) {
    screens->list = {notchedScreen(185, 37)};
    make();
    coordinator->start();
    coordinator->setExpanded(true);
    // The same housing on a screen 2000 wide starts at 907.5; less 72 this gives x = 835.5.
    screens->change({notchedScreen(185, 37, 2000)});
    EXPECT_TRUE(coordinator->isExpanded()) << "the notch stayed: still expanded";
    EXPECT_EQ(panel->frame->x, (2000 - 329) / 2.0) << "placed again on the new screen";

    screens->change({});
    EXPECT_FALSE(coordinator->hasBuiltInNotch());
    EXPECT_FALSE(coordinator->isExpanded()) << "the notch went away: collapsed";
    EXPECT_FALSE(panel->frame);
    EXPECT_TRUE(tray->shown);

    screens->change({notchedScreen(200, 40)});
    EXPECT_TRUE(coordinator->hasBuiltInNotch());
    EXPECT_FALSE(tray->shown);
    EXPECT_EQ(coordinator->layout(), (NotchLayout{200, 72, 40, 344, 228}));
}

TEST_F(CoordinatorFixture, WithoutATrayTheSectionSaysSoAndEachRefreshLooksAgain) {
    tray->available = false;
    // The screen list is left empty, so the tray is the only place to show the figures.
    make();
    coordinator->start();
    EXPECT_FALSE(tray->shown);
    EXPECT_FALSE(coordinator->settings().trayAvailable());
    // Nothing announces that a tray has appeared; the next refresh, 30 s later, is what finds it.
    tray->available = true;
    clock->advance(30s);
    EXPECT_TRUE(tray->shown);
    EXPECT_EQ(tray->installs, 1);
    EXPECT_TRUE(coordinator->settings().trayAvailable());
    clock->advance(30s);
    EXPECT_EQ(tray->installs, 1) << "installed once";
}

TEST_F(CoordinatorFixture, PluginForwardsStartAndStopAndSharesItsSettings) {
    NotchPorts ports;
    ports.screens = screens;
    ports.timers = clock;
    ports.panel = panel;
    ports.tray = tray;
    ports.reduceMotion = [] { return false; };
    ports.language = [] { return scan::AppResolvedLanguage::Chinese; };
    NotchOverviewPlugin plugin(fake.context(), ports);
    const auto& metadata = NotchOverviewPlugin::metadata();
    EXPECT_EQ(metadata.id.rawValue, "notchOverview");
    EXPECT_FALSE(metadata.hasPage);
    EXPECT_TRUE(metadata.disclosure.changes.empty());
    EXPECT_FALSE(plugin.primaryAction());
    const auto section = plugin.makeSettingsSection();
    ASSERT_TRUE(section);
    // The section edits the coordinator's own settings object, so a choice made there acts on the
    // running coordinator.
    EXPECT_EQ(section->model, plugin.coordinator().settingsObject());
    plugin.start();
    EXPECT_TRUE(plugin.coordinator().isRunning());
    EXPECT_EQ(tray->content.toolTip, "Sorvi 概览，正在加载");
    plugin.deleteStoredData();
    plugin.open("anything");
    plugin.stop();
    EXPECT_FALSE(plugin.coordinator().isRunning());
    EXPECT_FALSE(tray->shown);
}

}  // namespace
}  // namespace sorvi::notch
