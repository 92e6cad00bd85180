/*
 * Runs one set of expectations against two task services: one obtained from a TaskCoordinator and
 * one that is a FakeTasks. Each factory in the instantiation at the end builds a service, the
 * fixture calls it before a test body starts, and the bodies reach the service only through
 * tasks(). A test starts a body with run, waits for its outcome with settle, and then checks the
 * kind, value and failure together with what current() reports. Between them the tests cover
 * normal completion with items, errors returned by a body, and a second run attempted while the
 * first is still going.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include "plugin-host/TaskCoordinator.h"
#include "plugin-host/tests/HostTestSupport.h"
#include "plugin-kit/fakes/FakeTasks.h"

// The rules every task service keeps, run against the host's and the in-memory service alike.

namespace sorvi::pluginhost {
namespace {

using pluginkit::PluginChange;
using pluginkit::PluginError;
using pluginkit::PluginResult;
using pluginkit::PluginTasks;
using pluginkit::TaskHandle;
using pluginkit::TaskOutcome;
using pluginkit::TaskSpec;
using testing::settle;

struct TaskServiceUnderTest {
    // Declared before tasks so that it is destroyed after it, since members go in reverse order.
    // It stays null for the in-memory service.
    std::unique_ptr<TaskCoordinator> coordinator;
    std::shared_ptr<PluginTasks> tasks;
};

struct TaskServiceFactory {
    std::string name;
    // Builds a new service on each call, so no running task or other state carries over from one
    // test to the next.
    std::function<TaskServiceUnderTest()> make;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// TaskServiceFactory; without it a failure would print the parameter as raw bytes.
void PrintTo(const TaskServiceFactory& factory, std::ostream* os) { *os << factory.name; }

class TaskServiceConformance : public ::testing::TestWithParam<TaskServiceFactory> {
protected:
    void SetUp() override { m_service = GetParam().make(); }
    PluginTasks& tasks() { return *m_service.tasks; }
    TaskServiceUnderTest m_service;
};

const TaskSpec kSpec{{"整理", "Tidy"}, std::nullopt, true};

TEST_P(TaskServiceConformance, FinishesWithTheValueAndDeliversItemsInOrderFirst) {
    std::vector<int> items;
    std::optional<std::string> titleWhileRunning;
    const auto outcome = settle(tasks().run<int, int>(
        kSpec,
        [&](const int& item) {
            // The vector has no lock, so this relies on items not being delivered while the test
            // body reads it.
            items.push_back(item);
            // If no task were current during delivery, the title would stay nullopt and the
            // comparison with "Tidy" below would fail.
            if (tasks().current()) titleWhileRunning = tasks().current()->title;
        },
        [](TaskHandle<int>& handle) -> PluginResult<int> {
            for (int i = 0; i < 50; ++i) handle.emit(i);
            return 42;
        }));
    EXPECT_EQ(outcome.kind, TaskOutcome<int>::Case::Finished);
    EXPECT_EQ(outcome.value, 42);
    // An ASSERT rather than an EXPECT, because the loop below indexes 0 to 49 and would read past
    // the end of a shorter vector.
    ASSERT_EQ(items.size(), 50u);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(items[static_cast<std::size_t>(i)], i);
    EXPECT_EQ(titleWhileRunning, "Tidy");  // items arrive while the task still shows as running
    EXPECT_FALSE(tasks().current().has_value());
}

TEST_P(TaskServiceConformance, TurnsEveryErrorIntoAnOutcome) {
    struct Case {
        PluginError error;
        TaskOutcome<int>::Case kind;
        std::optional<pluginkit::TaskFailure> failure;
    };
    const pluginkit::UndeclaredChangeError undeclared{"clean", PluginChange::DeletesPermanently};
    // The last case shows the message being built from the error's parts: "clean" and
    // DeletesPermanently give the sentence that names both, while the failure kind keeps the
    // change itself.
    const std::vector<Case> cases{
        {PluginError::failed("boom"), TaskOutcome<int>::Case::Failed,
         pluginkit::TaskFailure{pluginkit::TaskFailure::Kind::failed(), "boom"}},
        {PluginError::cancelled(), TaskOutcome<int>::Case::Cancelled, std::nullopt},
        {PluginError::undeclaredChange(undeclared), TaskOutcome<int>::Case::Failed,
         pluginkit::TaskFailure{pluginkit::TaskFailure::Kind::undeclaredChange(PluginChange::DeletesPermanently),
                                "Plugin clean did not declare deletesPermanently in its disclosure."}},
    };
    for (const auto& c : cases) {
        // Each run is settled before the next case starts, because a service refuses a second task
        // while one is running.
        const auto outcome = settle(tasks().run<int>(
            kSpec, [error = c.error](TaskHandle<PluginTasks::NoItem>&) -> PluginResult<int> { return error; }));
        EXPECT_EQ(outcome.kind, c.kind) << c.error.message;
        EXPECT_FALSE(outcome.value.has_value());
        EXPECT_EQ(outcome.failure, c.failure);
    }
}

TEST_P(TaskServiceConformance, RefusesASecondTaskAndCancelsTheRunningOne) {
    std::atomic<bool> started{false};
    const auto first = tasks().run<int>(kSpec, [&](TaskHandle<PluginTasks::NoItem>& handle) -> PluginResult<int> {
        started = true;
        // Bounds the loop: if cancellation never arrived, the body would still return 9 after 20
        // seconds and the Cancelled check would fail instead of the test hanging.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!handle.isCancelled() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return 9;
    });
    // Makes sure the first body is really executing before the second run and the cancel are tried
    // against it.
    ASSERT_TRUE(testing::waitUntil([&] { return started.load(); }));
    const auto second = settle(tasks().run<int>(kSpec, [](TaskHandle<PluginTasks::NoItem>&) -> PluginResult<int> { return 1; }));
    EXPECT_EQ(second.kind, TaskOutcome<int>::Case::Failed);
    EXPECT_EQ(second.failure, pluginkit::TaskFailure::busy());
    EXPECT_TRUE(tasks().current().has_value());  // the first keeps running

    // Takes no handle: it applies to the running task, whose body sees isCancelled on its next
    // pass, about 2 ms later.
    tasks().cancel();
    const auto outcome = settle(first);
    EXPECT_EQ(outcome.kind, TaskOutcome<int>::Case::Cancelled);
    EXPECT_EQ(outcome.value, 9);  // a value returned after cancellation is kept
}

INSTANTIATE_TEST_SUITE_P(
    BothServices, TaskServiceConformance,
    ::testing::Values(
        TaskServiceFactory{"Host",
                           [] {
                               TaskServiceUnderTest made;
                               made.coordinator = std::make_unique<TaskCoordinator>(
                                   [](const pluginkit::PluginID&) { return std::optional<std::string>(); },
                                   [](const pluginkit::TaskFailure::Kind&) {});
                               made.tasks = made.coordinator->tasks("clean");
                               return made;
                           }},
        TaskServiceFactory{"InMemory",
                           [] {
                               TaskServiceUnderTest made;
                               made.tasks = std::make_shared<pluginkit::FakeTasks>();
                               return made;
                           }}),
    [](const ::testing::TestParamInfo<TaskServiceFactory>& param) { return param.param.name; });

}  // namespace
}  // namespace sorvi::pluginhost
