/*
 * Checks how the two monitors hand published samples to their subscribers. DiskSpaceMonitor
 * delivers each publish, while SystemStatusMonitor drops a sample equal to the latest one. Both
 * pass refresh() on to an action installed with setOnRefresh. A subscription ends at once for its
 * callback but leaves the list only when the event loop runs, so runQueuedWork separates the two
 * steps.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPromise>

#include "plugin-host/DiskSpaceMonitor.h"
#include "plugin-host/SystemStatusMonitor.h"
#include "plugin-host/tests/HostTestSupport.h"

namespace sorvi::pluginhost {
namespace {

using pluginkit::DiskSpaceSample;
using pluginkit::SystemStatusSample;

DiskSpaceSample diskSample(std::int64_t available) { return {available, 1000, {}}; }

SystemStatusSample statusSample(std::string host, bool lowSpace) {
    // A new report object on each call, so two samples can be equal only by content, not by
    // pointer.
    auto report = std::make_shared<status::SystemReport>();
    report->host = std::move(host);
    return {report, lowSpace};
}

void runQueuedWork() { QCoreApplication::processEvents(); }

TEST(DiskSpaceMonitor, DeliversEveryPublishToLiveSubscribersOnly) {
    DiskSpaceMonitor monitor;
    EXPECT_FALSE(monitor.latest().has_value());
    EXPECT_EQ(monitor.subscriberCount(), 0);
    monitor.publish(diskSample(1));
    EXPECT_EQ(monitor.latest(), diskSample(1));  // kept without subscribers

    std::vector<std::string> calls;
    std::shared_ptr<pluginkit::PluginSubscription> late;
    auto first = monitor.subscribe([&](const DiskSpaceSample& s) {
        // The assignment to late also keeps that subscription alive, and the test on it stops the
        // second delivery from subscribing again.
        calls.push_back("first " + std::to_string(s.availableBytes));
        // Subscribed during a delivery: not called by it.
        if (!late) late = monitor.subscribe([&](const DiskSpaceSample&) { calls.push_back("late"); });
    });
    auto twice = [&](const DiskSpaceSample&) { calls.push_back("twice"); };
    auto second = monitor.subscribe(twice);
    auto third = monitor.subscribe(twice);
    EXPECT_TRUE(calls.empty());  // nothing until the next publish

    // The first publish reaches first and both twice subscriptions and adds late; the second
    // reaches all four. That gives 2, 4 and 1 calls.
    monitor.publish(diskSample(2));
    monitor.publish(diskSample(2));  // equal samples are each delivered
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "first 2"), 2);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "twice"), 4);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "late"), 1);

    calls.clear();
    second->cancel();
    third.reset();  // released without a cancel
    EXPECT_EQ(monitor.subscriberCount(), 4);  // removed only in a later turn of the main thread
    monitor.publish(diskSample(3));
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "twice"), 0);  // but never called again
    // Runs the queued removals of second and third, which leaves first and late.
    runQueuedWork();
    EXPECT_EQ(monitor.subscriberCount(), 2);

    int refreshes = 0;
    monitor.refresh();  // the initial action does nothing
    monitor.setOnRefresh([&] { ++refreshes; });
    monitor.refresh();
    EXPECT_EQ(refreshes, 1);
}

TEST(SystemStatusMonitor, SkipsASampleEqualToTheLatest) {
    SystemStatusMonitor monitor;
    std::vector<bool> delivered;
    auto subscription = monitor.subscribe([&](const SystemStatusSample& s) { delivered.push_back(s.isLowSpace); });
    monitor.publish(statusSample("box", false));
    monitor.publish(statusSample("box", false));  // equal report and flag: skipped
    monitor.publish(statusSample("box", true));   // only the flag differs: delivered
    EXPECT_EQ(delivered, (std::vector<bool>{false, true}));
    EXPECT_TRUE(monitor.latest()->isLowSpace);
}

TEST(SystemStatusMonitor, RefreshFinishesWhenTheInstalledActionHas) {
    SystemStatusMonitor monitor;
    // With no action installed there is nothing to wait for, so the future is already finished.
    EXPECT_TRUE(monitor.refresh().isFinished());
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    monitor.setOnRefresh([promise] { return promise->future(); });
    const QFuture<void> refreshed = monitor.refresh();
    EXPECT_FALSE(refreshed.isFinished());
    promise->finish();
    // The end of the action's future may reach the returned one in a later turn of the event loop,
    // hence the wait.
    EXPECT_TRUE(testing::waitUntil([&] { return refreshed.isFinished(); }));
}

}  // namespace
}  // namespace sorvi::pluginhost
