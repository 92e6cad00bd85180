/*
 * Runs the application model and the overview page model together, joined by the binding, and
 * follows one real child process through them. A prepared collection naming that child goes in
 * through the status collector and comes out as the page's score and its single process row.
 * Requests then travel the other way: visibility switches the live loop, a shortcut reaches
 * navigation, and quitting the row ends the child. The steps build on each other, because the row
 * can only be quit once the warm-up has delivered it with its start time. Waiting is done with
 * QTest calls that keep the event loop turning, which is why the program has its own main.
 */
#include "app/overview/binding/OverviewAppModelBinding.h"

#include <QCoreApplication>
#include <QTest>

#include <csignal>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/model/models/AppModel.h"
#include "app/overview/page/OverviewPageModel.h"
#include "core/system-status/ProcessControl.h"
#include "platform/ProcessTable.h"
#include "platform/Spawn.h"
#include "platform/testing/FakeSettingsStore.h"
#include "platform/testing/TempDir.h"

namespace sorvi::overview {
namespace {

using status::SystemReport;

// Hands out one prepared collection, every time.
class OneCollection final : public appmodel::StatusCollector {
public:
    explicit OneCollection(appmodel::StatusCollection collection) : m_collection(std::move(collection)) {}
    // Returns a copy, so the prepared collection stays intact and the live loop can collect as
    // often as it likes.
    appmodel::StatusCollection collect() override { return m_collection; }

private:
    appmodel::StatusCollection m_collection;
};

// `sleep 30` of this test, in its own process group.
struct SleepChild {
    SleepChild() {
        static const std::vector<std::string> arguments{"30"};
        auto spawned = platform::spawnChild({.program = "/usr/bin/sleep", .arguments = arguments, .ownProcessGroup = true});
        EXPECT_TRUE(spawned.ok());
        if (spawned.ok()) child = std::move(*spawned);
        // Zero means the start time is not known yet. The loop ends at the first successful read,
        // or after 200 tries 5 ms apart, about one second; the test then checks for a nonzero
        // value before relying on it.
        for (int attempt = 0; attempt < 200 && child.pid > 0 && startTicks == 0; ++attempt) {
            auto record = table.read(child.pid, platform::ProcessTable::Detail::Listing);
            if (record.ok()) startTicks = record->startTicks;
            else QTest::qWait(5);
        }
    }
    ~SleepChild() {
        // Once endingSignal has reaped the child, its pid may belong to another process, so it
        // must be neither signalled nor reaped again.
        if (child.pid > 0 && !ended) {
            (void)table.signal(child.pid, startTicks, SIGKILL);
            (void)platform::reapChild(child.pid, child.pidfd.get(), true);
        }
    }
    // The signal that ended it, or -1 when it still runs after five seconds.
    int endingSignal() {
        for (int i = 0; i < 500; ++i) {
            // Polls without blocking, so that qWait below can process the application model's
            // events between tries.
            if (auto info = platform::reapChild(child.pid, child.pidfd.get(), false)) {
                ended = true;
                // For a child killed by a signal, si_status holds the signal number; for one that
                // exited normally it would be the exit code.
                return info->si_status;
            }
            QTest::qWait(10);
        }
        return -1;
    }

    platform::LinuxProcessTable table;
    platform::SpawnedChild child;
    std::uint64_t startTicks = 0;
    bool ended = false;
};

TEST(OverviewAppModelBindingTest, PageFollowsTheApplicationModelAndHandsItsRequestsBack) {
    SleepChild child;
    ASSERT_GT(child.child.pid, 0);
    ASSERT_NE(child.startTicks, 0u);

    appmodel::StatusCollection collection;
    collection.report = SystemReport{};
    collection.report->healthScore = 77;
    const SystemReport::ProcessInfo row{.pid = child.child.pid, .name = "sleep", .command = "/usr/bin/sleep", .cpu = 1};
    collection.report->topProcesses = {row};
    collection.processes = {row};
    collection.listedProcesses = true;
    // Keyed by the same pid as the row. This entry is what makes the row terminable further down.
    collection.startTicks[child.child.pid] = child.startTicks;

    sorvi::testing::TempDir home;
    appmodel::AppModelServices services;
    services.defaults = std::make_shared<platform::testing::FakeSettingsStore>(
        platform::SettingValue::Dictionary{{"plugins.onboardingVersion", 3}});
    services.homePath = home.path();
    services.statusCollector = std::make_shared<OneCollection>(collection);
    services.processTable = std::make_shared<platform::LinuxProcessTable>();
    services.liveInterval = std::chrono::milliseconds(50);
    appmodel::AppModel app(std::move(services));

    platform::LinuxProcessTable table;
    status::ProcessControl control(table);
    OverviewPageModel page(&control, nullptr);
    // Declared after the two models it joins, so it is destroyed before either of them.
    OverviewAppModelBinding binding(app, page);
    EXPECT_FALSE(page.hasReport());

    bool warmedUp = false;
    app.status()->warmUpStatus([&] { warmedUp = true; });
    // Both conditions are awaited, since the completion callback alone does not show that the
    // report has reached the page.
    ASSERT_TRUE(QTest::qWaitFor([&] { return warmedUp && page.hasReport(); }, 30000));
    EXPECT_EQ(page.hero().value(QStringLiteral("scoreText")).toString(), QStringLiteral("77"));
    ASSERT_EQ(page.processes()->rowCount(), 1);
    EXPECT_TRUE(page.processes()->canTerminate(0)) << "the listing's start time came along";

    // On screen: the live loop runs; off screen: it stops.
    page.setPageVisible(true);
    // Checked with no wait in between, so the visibility change has to reach the application model
    // within the call itself.
    EXPECT_TRUE(app.status()->isLiveStatusActive());
    EXPECT_TRUE(page.isLiveStatusActive());
    page.setPageVisible(false);
    EXPECT_FALSE(app.status()->isLiveStatusActive());
    EXPECT_FALSE(page.isLiveStatusActive());
    // The collection the loop started still lands (the fake lists the process every time).
    ASSERT_TRUE(QTest::qWaitFor([&] { return !app.status()->isRefreshingStatus(); }, 30000));
    // Keeps events running for another 50 ms, the length of one live interval.
    QTest::qWait(50);

    // A shortcut opens its feature through the application model (the install prompt here).
    page.openFeature(QStringLiteral("analyze"));
    // Either outcome passes: the prompt to install the feature, or the shell having selected it.
    EXPECT_TRUE(app.navigation()->installPrompt() == QStringLiteral("analyze") ||
                app.navigation()->shellSelection() == appmodel::ShellSelection::plugin("analyze"));

    // Quit goes through the application model's force quit, which reports it and drops the row.
    page.quit(0);
    EXPECT_EQ(child.endingSignal(), SIGTERM);
    EXPECT_EQ(app.status()->statusTitle(), QStringLiteral("Termination Requested"));
    // The collector would still list the ended process, so the row has to disappear through the
    // handling of the quit and not through a fresh collection.
    EXPECT_TRUE(QTest::qWaitFor([&] { return page.processes()->rowCount() == 0; }, 30000));
}

}  // namespace
}  // namespace sorvi::overview

// The application model answers on the main thread's event loop.
int main(int argc, char** argv) {
    // Has to exist before any test runs, because the QTest waits and the models' events depend on
    // its event loop.
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
