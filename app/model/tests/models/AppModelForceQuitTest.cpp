/*
 * Checks that force quit signals a process only when its pid still belongs to the process that was
 * listed, which it tells by the recorded start time. The processes are real children running sleep
 * and the process table is the system's own, while the listing is made by hand and given to the
 * model through a fake collector. Each test spawns a child, loads a listing for it with
 * ForceQuitFixture, asks for the quit and then looks at both the model and the child.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include <QTest>

#include "app/model/models/AppModel.h"
#include "FakeServices.h"
#include "platform/ProcessTable.h"
#include "platform/Spawn.h"
#include "platform/testing/TempDir.h"

namespace sorvi::appmodel {
namespace {

using platform::SettingValue;

// A child of this test in its own process group (so it is neither us nor our group).
struct Child {
    // Sleeps 30 seconds, so a child ends by itself even if nothing kills it. When the spawn fails
    // the pid is not set, which is why tests assert that it is above zero before using it.
    Child() {
        static const std::vector<std::string> arguments{"30"};
        platform::ChildSpawn request;
        request.program = "/bin/sleep";
        request.arguments = arguments;
        request.ownProcessGroup = true;
        auto spawned = platform::spawnChild(request);
        EXPECT_TRUE(spawned) << (spawned ? "" : spawned.error().describe());
        if (spawned) child = std::move(spawned.value());
    }
    // Kills and collects a child that is left over. Once it has been collected the pid may belong
    // to another process, so `reaped` must keep the kill from being sent.
    ~Child() {
        if (child.pid > 0 && !reaped) {
            ::kill(child.pid, SIGKILL);
            (void)platform::reapChild(child.pid, child.pidfd.get(), true);
        }
    }
    // Tells apart two processes that have had the same pid. Returns 0 when the process cannot be
    // read.
    std::uint64_t startTicks() const {
        platform::LinuxProcessTable table;
        auto record = table.read(child.pid, platform::ProcessTable::Detail::Listing);
        EXPECT_TRUE(record);
        return record ? record.value().startTicks : 0;
    }
    // Whether it ended with `signo`; waits up to five seconds.
    bool endedBy(int signo) {
        // 500 rounds of 10 ms make the five seconds. Each try returns at once when the child has
        // not ended yet.
        for (int i = 0; i < 500; ++i) {
            if (auto info = platform::reapChild(child.pid, child.pidfd.get(), false)) {
                reaped = true;
                // For a child killed by a signal, si_status holds the signal's number.
                return info->si_status == signo;
            }
            QTest::qWait(10);
        }
        return false;
    }
    bool stillRunning() { return !platform::reapChild(child.pid, child.pidfd.get(), false).has_value(); }

    platform::SpawnedChild child;
    bool reaped = false;
};

// Makes a listing with a single process. Without `ticks` no start time is entered for the pid, as
// for a row whose start time was never recorded.
StatusCollection listing(std::int64_t pid, std::optional<std::uint64_t> ticks) {
    StatusCollection c;
    c.report = status::SystemReport{};
    status::SystemReport::ProcessInfo row;
    row.pid = pid;
    row.name = "sleep";
    row.cpu = 1;
    c.report->topProcesses = {row};
    // Set apart from the rows, so a test can see that the count stays 1 when the row is dropped.
    c.report->procs = 1;
    c.processes = {row};
    c.listedProcesses = true;
    if (ticks) c.startTicks[pid] = *ticks;
    return c;
}

struct ForceQuitFixture {
    std::unique_ptr<AppModel> make(StatusCollection listed) {
        // Has to be queued before the warm-up below, which is what loads it into the model.
        collector->push(std::move(listed));
        AppModelServices services;
        services.defaults = std::make_shared<platform::testing::FakeSettingsStore>(
            SettingValue::Dictionary{{"plugins.onboardingVersion", 3}});
        services.homePath = home.path();
        services.statusCollector = collector;
        // The real table, so the listed start time is compared with that of the live child.
        services.processTable = std::make_shared<platform::LinuxProcessTable>();
        auto model = std::make_unique<AppModel>(std::move(services));
        bool done = false;
        model->status()->warmUpStatus([&] { done = true; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, 30000));
        return model;
    }
    sorvi::testing::TempDir home;
    std::shared_ptr<testing::FakeStatusCollector> collector = std::make_shared<testing::FakeStatusCollector>();
};

// The row was listed for a process that has exited; its pid now belongs to another process
// (here: the row carries the first child's start time and the second child's pid). Nothing
// may be signalled.
TEST(AppModelForceQuitTest, RefusesAPidWhoseProcessWasReplaced) {
    std::uint64_t firstTicks = 0;
    {
        // The inner scope kills and collects the first child at its end; only its start time is
        // kept.
        Child first;
        firstTicks = first.startTicks();
    }
    // Start times count in clock ticks (usually 10 ms): start the second one a tick later.
    QTest::qWait(30);
    Child second;
    ASSERT_GT(second.child.pid, 0);
    // With equal start times the two processes could not be told apart, and the refusal below
    // would prove nothing.
    ASSERT_NE(second.startTicks(), firstTicks);
    ForceQuitFixture f;
    auto model = f.make(listing(second.child.pid, firstTicks));
    model->status()->forceQuitProcess(second.child.pid, true);
    EXPECT_EQ(model->alertMessage(), "Process no longer exists.");
    EXPECT_EQ(model->status()->processUsageCount(), 1) << "the row stays";
    // Gives a signal sent by mistake time to end the child before it is checked.
    QTest::qWait(100);
    EXPECT_TRUE(second.stillRunning());

    ForceQuitFixture g;
    auto unrecorded = g.make(listing(second.child.pid, std::nullopt));
    unrecorded->status()->forceQuitProcess(second.child.pid, true);
    EXPECT_EQ(unrecorded->alertMessage(), "Process no longer exists.") << "no start time recorded: never signalled";
    EXPECT_TRUE(second.stillRunning());
}

TEST(AppModelForceQuitTest, QuitsTheListedProcessAndDropsItsRows) {
    Child child;
    ASSERT_GT(child.child.pid, 0);
    ForceQuitFixture f;
    // The listing carries the child's true start time, so this quit is allowed.
    auto model = f.make(listing(child.child.pid, child.startTicks()));
    model->status()->forceQuitProcess(child.child.pid, false);
    EXPECT_EQ(model->alertMessage(), "");
    EXPECT_EQ(model->status()->statusTitle(), "Termination Requested");
    EXPECT_EQ(model->status()->statusDetail(), "Asked sleep to quit.");
    // The rows go as soon as the signal is sent, without waiting for the process to end.
    EXPECT_EQ(model->status()->processUsageCount(), 0);
    ASSERT_TRUE(model->status()->statusReport());
    EXPECT_TRUE(model->status()->statusReport()->topProcesses.empty());
    EXPECT_EQ(model->status()->statusReport()->procs, 1) << "the process count is kept";
    // Confirms that the request reached the child, and as SIGTERM, so the child was asked to end
    // and not killed outright.
    EXPECT_TRUE(child.endedBy(SIGTERM));
}

}  // namespace
}  // namespace sorvi::appmodel
