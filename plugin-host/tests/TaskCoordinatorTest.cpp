/*
 * Tests the path of a task from TaskCoordinator, which admits one run at a time, through
 * HostTaskHandle, which the task body reports to, up to HostTasks, which joins the two. begin
 * returns a token or a refusal, and update, onCancel and end act only while their token belongs to
 * the current run. Events of a body pass through a HostTaskEventStream and are applied to the
 * coordinator's state afterwards. The first tests use each part alone, the last three a whole run.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "plugin-host/HostTaskHandle.h"
#include "plugin-host/HostTasks.h"
#include "plugin-host/TaskCoordinator.h"
#include "plugin-host/tests/HostTestSupport.h"

#include <atomic>
#include <thread>

namespace sorvi::pluginhost {
namespace {

using pluginkit::LocalizedText;
using pluginkit::PluginError;
using pluginkit::PluginID;
using pluginkit::PluginResult;
using pluginkit::TaskHandle;
using pluginkit::TaskOutcome;
using pluginkit::TaskSpec;
using testing::settle;

scan::TaskState stateTitled(std::string title) {
    scan::TaskState state;
    state.title = std::move(title);
    return state;
}

struct CoordinatorFixture : ::testing::Test {
    std::map<std::string, std::string> names{{"a", "Plugin A"}, {"b", "Plugin B"}};
    std::vector<pluginkit::TaskFailure::Kind> refused;
    // The first callback looks up the title shown for a blocking plugin, the second collects
    // refusals. Both use members declared above, which must therefore stay before the coordinator:
    // it is then destroyed first.
    TaskCoordinator coordinator{[this](const PluginID& id) -> std::optional<std::string> { return names[id.rawValue]; },
                                [this](const pluginkit::TaskFailure::Kind& kind) { refused.push_back(kind); }};
};

using TaskCoordinatorTest = CoordinatorFixture;

TEST_F(TaskCoordinatorTest, AdmitsOneTaskAndKeepsEveryStatusInStep) {
    // Taken before the run begins and held as a reference, so the later checks show that the same
    // object is updated in place.
    auto& statusA = coordinator.status("a");
    auto first = coordinator.begin("a", stateTitled("scan"));
    ASSERT_TRUE(std::holds_alternative<TaskToken>(first));
    const TaskToken token = std::get<TaskToken>(first);

    // The limit is for the whole coordinator: the plugin that is already running is refused just
    // like another one.
    for (const PluginID& plugin : {PluginID("a"), PluginID("b")}) {
        auto again = coordinator.begin(plugin, stateTitled("other"));
        ASSERT_TRUE(std::holds_alternative<pluginkit::TaskFailure>(again));
        EXPECT_EQ(std::get<pluginkit::TaskFailure>(again), pluginkit::TaskFailure::busy());
        EXPECT_EQ(std::get<pluginkit::TaskFailure>(again).message, "Another task is running.");
    }
    EXPECT_EQ(coordinator.running().size(), 1u);
    EXPECT_TRUE(refused.empty());  // the coordinator never reports a refusal itself

    EXPECT_EQ(statusA.current()->title, "scan");
    EXPECT_FALSE(statusA.isBlocked());
    // A status made while another plugin runs is blocked at once, with that plugin's name.
    auto& statusB = coordinator.status("b");
    EXPECT_EQ(&coordinator.status("b"), &statusB);
    EXPECT_EQ(statusB.blockingPlugin(), PluginID("a"));
    EXPECT_EQ(statusB.blockingTaskTitle(), "Plugin A");
    EXPECT_TRUE(coordinator.isBlocked("b"));
    EXPECT_FALSE(coordinator.isBlocked("a"));

    // The title is not asked again while the same plugin blocks.
    names["a"] = "Renamed";
    // An update publishes the state again, which would bring in the new name if the title were
    // looked up each time.
    coordinator.update(token, [](scan::TaskState& state) { state.progress = 0.5; });
    EXPECT_EQ(statusB.blockingTaskTitle(), "Plugin A");

    // One end releases both sides: "a" stops running and "b" is no longer blocked.
    coordinator.end(token);
    EXPECT_FALSE(statusA.isRunning());
    EXPECT_FALSE(statusB.isBlocked());
    EXPECT_FALSE(statusB.blockingTaskTitle().has_value());
    EXPECT_FALSE(coordinator.runningPlugin().has_value());
}

TEST_F(TaskCoordinatorTest, StaleTokensAndUnchangedStatesChangeNothing) {
    QSignalSpy published(&coordinator, &TaskCoordinator::runningChanged);
    const TaskToken old = std::get<TaskToken>(coordinator.begin("a", stateTitled("first")));
    int oldHandlerCalls = 0;
    coordinator.onCancel(old, [&] { ++oldHandlerCalls; });
    coordinator.end(old);
    coordinator.end(old);  // an ended run ends once
    // One for the begin and one for the first end; the second end finds its run gone and publishes
    // nothing.
    EXPECT_EQ(published.count(), 2);

    // The same plugin runs again, so only the token can tell the two runs apart. Matching by
    // plugin id would let the old run change the new one.
    const TaskToken current = std::get<TaskToken>(coordinator.begin("a", stateTitled("second")));
    EXPECT_NE(current, old);
    coordinator.update(old, [](scan::TaskState& state) { state.title = "stale"; });
    coordinator.onCancel(old, [&] { ++oldHandlerCalls; });
    coordinator.cancel("a");  // no handler for the current run
    EXPECT_EQ(oldHandlerCalls, 0);
    EXPECT_EQ(coordinator.running().at("a").title, "second");

    const int before = static_cast<int>(published.count());
    // Sets the title it already has, so the state before and after compares equal.
    coordinator.update(current, [](scan::TaskState& state) { state.title = "second"; });
    EXPECT_EQ(published.count(), before);  // nothing changed, nothing published

    int first = 0;
    int second = 0;
    coordinator.onCancel(current, [&] { ++first; });
    // Replaces the first handler: a run keeps one, and the latest wins.
    coordinator.onCancel(current, [&] { ++second; });
    coordinator.cancel("a");
    coordinator.cancel("a");
    coordinator.cancel("b");
    EXPECT_EQ(first, 0);
    // Each cancel of "a" calls the handler again, which makes two; the cancel of "b" finds no run.
    // HostTaskHandle differs here, as it calls a handler once.
    EXPECT_EQ(second, 2);
    EXPECT_TRUE(coordinator.running().contains("a"));  // cancel does not end the run
}

TEST(HostTaskHandle, ThrottlesProgressButNeverTheFirstOrCompletingReport) {
    auto stream = std::make_shared<HostTaskEventStream>(nullptr);
    auto now = HostTaskHandle::Clock::time_point{};
    // The handle reads the time through this callback, so the test moves the clock by changing
    // `now` and needs no real waiting.
    HostTaskHandle handle(stream, [&now] { return now; });
    handle.progress(1, 10);
    now += std::chrono::milliseconds(99);
    handle.progress(2, 10);   // within 0.1 s: dropped
    handle.progress(10, 10);  // completing: passes
    handle.progress(11, 10);  // beyond the total: passes
    now += std::chrono::milliseconds(100);
    // The span counts from the last report that passed, at 99 ms, not from the dropped one or the
    // first. At 199 ms exactly 100 ms have gone by, which is enough. A lower count than before is
    // no reason to drop it.
    handle.progress(5, 10);   // 0.1 s after the last one that passed
    handle.detail({"细节", "detail"});
    handle.detail({"细节", "detail"});  // details are never throttled or merged
    std::vector<std::pair<std::int64_t, std::int64_t>> progress;
    int details = 0;
    for (auto& event : stream->take()) {
        if (auto* p = std::get_if<HostTaskEvent::Progress>(&event.payload)) progress.emplace_back(p->done, p->total);
        if (std::holds_alternative<LocalizedText>(event.payload)) ++details;
    }
    // The reports at 0, 99, 99 and 199 ms pass, in the order sent; only 2 of 10 is missing.
    EXPECT_EQ(progress, (std::vector<std::pair<std::int64_t, std::int64_t>>{{1, 10}, {10, 10}, {11, 10}, {5, 10}}));
    EXPECT_EQ(details, 2);

    stream->close();
    handle.emitAny(std::any(1));
    EXPECT_TRUE(stream->take().empty());  // sent after the close: dropped
}

TEST(HostTaskHandle, CancelRunsEachHandlerOnceAndLateHandlersAtOnce) {
    HostTaskHandle handle(std::make_shared<HostTaskEventStream>(nullptr));
    std::vector<std::string> calls;
    handle.onCancel([&] { calls.push_back("first"); });
    handle.onCancel([&] {
        calls.push_back("second");
        // A handler may call the handle again: the lock is not held.
        EXPECT_TRUE(handle.isCancelled());
    });
    handle.cancel();
    handle.cancel();
    // Handlers run in the order they were added, and the second cancel calls neither again.
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second"}));
    // The handle is already cancelled, so a handler that was merely stored would not be called; it
    // runs inside this call instead.
    handle.onCancel([&] { calls.push_back("late"); });
    EXPECT_EQ(calls.back(), "late");
    EXPECT_FALSE(handle.checkCancellation().ok());
}

TEST_F(TaskCoordinatorTest, ARefusedStartReportsBusyAndKeepsTheProblem) {
    auto tasks = coordinator.tasks("b");
    coordinator.status("b").setProblem(LocalizedText{"旧", "old problem"});
    const TaskToken blocker = std::get<TaskToken>(coordinator.begin("a", stateTitled("busy")));
    // Atomic because a task body runs off the main thread.
    std::atomic<bool> ran{false};
    const auto outcome = settle(tasks->run<int>(TaskSpec{{"任务", "Task"}, std::nullopt, true},
                                                [&](TaskHandle<pluginkit::PluginTasks::NoItem>&) -> PluginResult<int> {
                                                    ran = true;
                                                    return 1;
                                                }));
    // A refusal comes back as a failed outcome through the future, so a caller handles it like any
    // other failure.
    EXPECT_EQ(outcome.kind, TaskOutcome<int>::Case::Failed);
    EXPECT_EQ(outcome.failure, pluginkit::TaskFailure::busy());
    EXPECT_FALSE(ran);
    // The report comes from the tasks object: coordinator.begin alone leaves this list empty.
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0], pluginkit::TaskFailure::Kind::busy());
    // A problem is cleared by a run that starts, not by an attempt that was refused.
    EXPECT_EQ(coordinator.status("b").problem()->en, "old problem");
    coordinator.end(blocker);
}

TEST_F(TaskCoordinatorTest, HostRunAppliesProgressDetailAndProblemOnTheMainThread) {
    auto tasks = coordinator.tasks("a");
    coordinator.status("a").setProblem(LocalizedText{"旧", "old"});
    std::vector<std::optional<double>> progressSeen;
    std::vector<std::string> detailsSeen;
    QObject::connect(&coordinator, &TaskCoordinator::runningChanged, [&] {
        // The last publish comes when the run has ended and left the map, so the entry has to be
        // looked up, not assumed.
        if (auto found = coordinator.running().find("a"); found != coordinator.running().end()) {
            progressSeen.push_back(found->second.progress);
            detailsSeen.push_back(found->second.detail);
        }
    });
    const auto outcome = settle(tasks->run<int>(
        TaskSpec{{"任务", "Task"}, LocalizedText{"开始", "starting"}, false},
        [](TaskHandle<pluginkit::PluginTasks::NoItem>& handle) -> PluginResult<int> {
            handle.progress(3, 0);  // no measurable total
            // Follows the first report at once but passes the throttle, as 15 is not below the
            // total of 10. 15 / 10 gives the 1.5 checked below.
            handle.progress(15, 10);
            handle.detail({"中", "middle"});
            handle.reportProblem({"问题", "problem"});
            return 7;
        }));
    EXPECT_EQ(outcome.kind, TaskOutcome<int>::Case::Finished);
    EXPECT_EQ(outcome.value, 7);
    ASSERT_FALSE(progressSeen.empty());
    // The detail from the spec is already in the state when the run is first published.
    EXPECT_EQ(detailsSeen.front(), "starting");
    EXPECT_EQ(progressSeen.back(), 1.5);  // not limited to 1
    EXPECT_EQ(detailsSeen.back(), "middle");
    // The problem reported by the body has taken the place of the old one.
    EXPECT_EQ(coordinator.status("a").problem()->en, "problem");
    EXPECT_FALSE(coordinator.status("a").isRunning());
}

TEST_F(TaskCoordinatorTest, ACancelledRunStillDeliversItsItemsAndDropsItsProblem) {
    auto tasks = coordinator.tasks("a");
    std::vector<int> items;
    std::atomic<bool> lateHandlerOnBodyThread{false};
    const auto future = tasks->run<int, int>(
        TaskSpec{{"任务", "Task"}, std::nullopt, true}, [&](const int& item) { items.push_back(item); },
        [&](TaskHandle<int>& handle) -> PluginResult<int> {
            // The test waits for this item before it cancels, so the body is surely running by
            // then.
            handle.emit(1);
            while (!handle.isCancelled()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
            // Sent only after the cancel was seen: 199 of the 200 items belong to a run that is
            // already cancelled.
            for (int i = 2; i <= 200; ++i) handle.emit(i);
            const auto bodyThread = std::this_thread::get_id();
            // Registered after the cancel, so it runs at once inside this call and on the body's
            // thread, not on the thread that cancelled.
            handle.onCancel([&, bodyThread] { lateHandlerOnBodyThread = std::this_thread::get_id() == bodyThread; });
            handle.reportProblem({"问题", "problem"});
            return 5;
        });
    ASSERT_TRUE(testing::waitUntil([&] { return !items.empty(); }));
    tasks->cancel();
    const auto outcome = settle(future);
    EXPECT_EQ(outcome.kind, TaskOutcome<int>::Case::Cancelled);
    // The body returned normally, and its value is kept even though the outcome counts as
    // cancelled.
    EXPECT_EQ(outcome.value, 5);
    ASSERT_EQ(items.size(), 200u);
    // Item i + 1 at index i shows that no item was lost, doubled or moved.
    for (int i = 0; i < 200; ++i) EXPECT_EQ(items[static_cast<std::size_t>(i)], i + 1);
    EXPECT_TRUE(lateHandlerOnBodyThread);
    // Unlike the items, a problem reported by a cancelled run is not shown.
    EXPECT_FALSE(coordinator.status("a").problem().has_value());
    EXPECT_TRUE(coordinator.running().empty());
}

}  // namespace
}  // namespace sorvi::pluginhost
