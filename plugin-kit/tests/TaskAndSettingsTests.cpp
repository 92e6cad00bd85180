/*
 * Checks the task, settings and monitor fakes together with the status object and the setting
 * bindings. A task starts through run, its body works against a handle, and its outcome comes back
 * as a future while the status shows the running task until it ends. Settings are written to a
 * store whose signals tell the bindings to read again. Waits through qWaitFor keep the main
 * thread's event loop running, which queued work such as the removal of a subscriber depends on.
 */
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cerrno>

#include <atomic>

#include "plugin-kit/fakes/FakePluginContext.h"
#include "plugin-kit/tests/TestSupport.h"

namespace sorvi::pluginkit {
namespace {

using testing::metadataDeclaring;
using testing::settle;

TaskSpec spec(bool canCancel = true) { return TaskSpec{{"扫描", "Scan"}, std::nullopt, canCancel}; }

// A task's value reaches a continuation that takes it from the future without one copy: a
// report of every file a scan counted must not be copied on the main thread on its way.
TEST(FakeTasks, AValueReachesAContinuationThatTakesItWithoutACopy) {
    struct Counted {
        // Copies and moves pass this pointer along, so the count can be read from outside
        // whichever object arrives.
        std::shared_ptr<std::atomic<int>> copies = std::make_shared<std::atomic<int>>(0);
        Counted() = default;
        Counted(const Counted& other) : copies(other.copies) { ++*copies; }
        // Defaulted, so a move takes the counter along without adding to it. The object moved from
        // has no counter left and must not be copied afterwards.
        Counted(Counted&&) noexcept = default;
        Counted& operator=(const Counted& other) {
            // The other's counter is taken over first, so that the increment lands on the counter
            // of the value being copied.
            copies = other.copies;
            ++*copies;
            return *this;
        }
        Counted& operator=(Counted&&) noexcept = default;
    };
    FakeTasks tasks;
    QObject receiver;
    Counted made;
    const auto copies = made.copies;
    std::optional<Counted> received;
    // Capturing made copies it, and the body may be copied again on its way into the task, so the
    // count is reset inside the body. Without mutable the capture would be const, and std::move
    // below would quietly make a copy.
    auto task = tasks.run<Counted>(spec(), [made](TaskHandle<PluginTasks::NoItem>&) mutable {
        *made.copies = 0;  // counted from the body's return on
        return PluginResult<Counted>(std::move(made));
    });
    auto done = task.then(&receiver, [&received](QFuture<TaskOutcome<Counted>> future) {
        // Takes the outcome out of the future; QFuture::result() would return a copy of it.
        std::optional<TaskOutcome<Counted>> outcome = takeOnlyResult(future);
        if (outcome && outcome->value) received = std::move(*outcome->value);
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return done.isFinished(); }, 30000));
    ASSERT_TRUE(received.has_value());
    // The same pointer shows that this is the value the body returned and not a default-made one,
    // whose own counter would also read 0.
    EXPECT_EQ(received->copies, copies);
    EXPECT_EQ(copies->load(), 0);
}

TEST(FakeTasks, OutcomeRulesForEveryWayABodyEnds) {
    struct Case {
        std::string name;
        // Primes the fake to be cancelled at the check of that number, with 1 as the first check.
        // A body that never checks is not affected.
        std::optional<int> cancelAtCheck;
        std::function<PluginResult<int>(TaskHandle<PluginTasks::NoItem>&)> body;
        TaskOutcome<int>::Case expected;
        std::optional<int> value;
        std::optional<TaskFailure> failure;
    };
    // Once a check has reported the cancellation, the outcome is cancelled even if the body goes
    // on to return: its value 2 is kept, whereas a body that gives in leaves no value. A
    // cancellation error without a request ends the same way, and the other errors end as failures
    // with their message.
    const std::vector<Case> cases{
        {"returns", std::nullopt, [](auto&) { return PluginResult<int>(1); }, TaskOutcome<int>::Case::Finished, 1, {}},
        {"ignores a cancellation and returns", 1,
         [](auto& h) { (void)h.isCancelled(); return PluginResult<int>(2); }, TaskOutcome<int>::Case::Cancelled, 2, {}},
        {"lets the cancellation through", 1,
         [](auto& h) -> PluginResult<int> {
             if (auto s = h.checkCancellation(); !s.ok()) return s.error();
             return 3;
         },
         TaskOutcome<int>::Case::Cancelled, std::nullopt, {}},
        {"cancels itself without a request", std::nullopt, [](auto&) { return PluginResult<int>(PluginError::cancelled()); },
         TaskOutcome<int>::Case::Cancelled, std::nullopt, {}},
        {"primed but never checks", 2, [](auto&) { return PluginResult<int>(4); }, TaskOutcome<int>::Case::Finished, 4, {}},
        {"undeclared change", std::nullopt,
         [](auto&) { return PluginResult<int>(PluginError::undeclaredChange({"clean", PluginChange::ReplacesFiles})); },
         TaskOutcome<int>::Case::Failed, std::nullopt,
         TaskFailure{TaskFailure::Kind::undeclaredChange(PluginChange::ReplacesFiles),
                     "Plugin clean did not declare replacesFiles in its disclosure."}},
        {"other error", std::nullopt, [](auto&) { return PluginResult<int>(PluginError::failed("disk gone")); },
         TaskOutcome<int>::Case::Failed, std::nullopt, TaskFailure{TaskFailure::Kind::failed(), "disk gone"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new service for each row, so that neither the primed check nor the status carries
        // over.
        FakeTasks tasks;
        tasks.setCancelAtCheck(c.cancelAtCheck);
        const TaskOutcome<int> outcome = settle(tasks.run<int>(spec(), c.body));
        EXPECT_EQ(outcome.kind, c.expected);
        EXPECT_EQ(outcome.value, c.value);
        EXPECT_EQ(outcome.failure, c.failure);
        EXPECT_FALSE(tasks.status().current().has_value());
    }
}

TEST(FakeTasks, BlockedServiceRefusesWithoutRunningOrRecording) {
    FakeTasks tasks;
    QSignalSpy blocking(&tasks.status(), &PluginTaskStatus::blockingPluginChanged);
    // An earlier problem, put here to show that a refused run leaves it in place.
    tasks.status().setProblem(LocalizedText{"旧", "old"});
    tasks.setBlocked(true);
    std::atomic<bool> ran{false};
    const auto outcome = settle(tasks.run<int>(spec(), [&](auto&) { ran = true; return PluginResult<int>(1); }));
    EXPECT_EQ(outcome.kind, TaskOutcome<int>::Case::Failed);
    EXPECT_EQ(outcome.failure, TaskFailure::busy());
    EXPECT_EQ(outcome.failure->message, "Another task is running.");
    EXPECT_FALSE(ran);
    EXPECT_TRUE(tasks.startedSpecs().empty());
    EXPECT_EQ(tasks.status().blockingPlugin(), PluginID("otherPlugin"));
    // A blocker can be known by its plugin alone, without a title for its task.
    EXPECT_FALSE(tasks.status().blockingTaskTitle().has_value());
    EXPECT_TRUE(tasks.status().problem().has_value());
    tasks.setBlocked(false);
    EXPECT_FALSE(tasks.status().isBlocked());
    // One notification for blocking and one for unblocking; the refused run adds none.
    EXPECT_EQ(blocking.count(), 2);
}

TEST(FakeTasks, SecondRunWhileOneIsAwaitedIsBusyAndCancelReachesTheBody) {
    FakeTasks tasks;
    std::atomic<bool> started{false};
    // The body loops until it sees the cancellation, which keeps the first task running for as
    // long as the test needs it.
    auto first = tasks.run<int>(spec(), [&](auto& h) {
        started = true;
        while (!h.isCancelled()) QThread::msleep(1);
        return PluginResult<int>(7);
    });
    // Waits until the body has begun, so that the cancellation below meets a running body. The
    // 30000 ms are an upper limit, not a delay.
    ASSERT_TRUE(QTest::qWaitFor([&] { return started.load(); }, 30000));
    EXPECT_TRUE(tasks.status().isRunning());
    // A second run is not queued: it comes back as busy while the first goes on.
    const auto second = settle(tasks.run<int>(spec(), [](auto&) { return PluginResult<int>(0); }));
    EXPECT_EQ(second.failure, TaskFailure::busy());
    tasks.cancel();
    const auto outcome = settle(first);
    EXPECT_EQ(outcome.kind, TaskOutcome<int>::Case::Cancelled);
    // The body returned 7 after the request, so the outcome is cancelled and still carries the
    // value.
    EXPECT_EQ(outcome.value, 7);
    EXPECT_EQ(tasks.startedSpecs().size(), 1u);
}

TEST(FakeTasks, ItemsProgressAndDetailsArriveInOrderEvenWhenTheBodyFails) {
    FakeTasks tasks;
    std::vector<std::string> items;
    QSignalSpy current(&tasks.status(), &PluginTaskStatus::currentChanged);
    const auto outcome = settle(tasks.run<int, std::string>(
        spec(), [&](const std::string& item) { items.push_back(item); },
        [](TaskHandle<std::string>& h) -> PluginResult<int> {
            // A tight loop on purpose: all hundred reports have to be recorded, so the fake must
            // not thin them out.
            for (int i = 0; i < 100; ++i) h.progress(i, 100);
            h.emit("a");
            h.detail({"细节", "detail"});
            h.emit("b");
            return PluginError::failed("broke");
        }));
    EXPECT_EQ(outcome.kind, TaskOutcome<int>::Case::Failed);
    // By the time the outcome is settled the items are complete, with no further wait, even though
    // the body failed.
    EXPECT_EQ(items, (std::vector<std::string>{"a", "b"}));
    ASSERT_EQ(tasks.progressEvents().size(), 100u);
    EXPECT_EQ(tasks.progressEvents().front(), (std::pair<std::int64_t, std::int64_t>{0, 100}));
    EXPECT_EQ(tasks.detailUpdates(), (std::vector<LocalizedText>{{"细节", "detail"}}));
    EXPECT_EQ(current.count(), 2);  // set at the start, cleared at the end; reports never touch it
}

// What the kit's status view reads of the status, through the meta-object as QML does: the fraction
// only while one is known (undefined otherwise), and nothing once the task has ended.
TEST(PluginTaskStatus, ShowsTheRunningTaskAsTheStatusViewReadsIt) {
    struct Case {
        std::optional<scan::TaskState> current;
        QString title;
        QString detail;
        QVariant progress;
        bool canCancel;
    };
    // A fraction of 0.0 and no fraction must stay apart: the first reads as QVariant(0.0), the
    // second as an invalid QVariant. Without a task the texts are empty and canCancel is false.
    const std::vector<Case> cases{
        {scan::TaskState{"Scanning", "Downloads", 0.42, true}, "Scanning", "Downloads", QVariant(0.42), true},
        {scan::TaskState{"Preparing", "", 0.0, false}, "Preparing", "", QVariant(0.0), false},
        {scan::TaskState{"Preparing", "Waiting", std::nullopt, true}, "Preparing", "Waiting", QVariant(), true},
        {std::nullopt, "", "", QVariant(), false},
    };
    PluginTaskStatus status;
    for (const Case& c : cases) {
        QSignalSpy changed(&status, &PluginTaskStatus::currentChanged);
        // A filled state goes in first, so that anything left over from it would show in the
        // checks below. It also makes two notifications for each row, including the one that
        // clears the state.
        status.setCurrent(scan::TaskState{"before", "before", 0.5, true});
        status.setCurrent(c.current);
        EXPECT_EQ(changed.count(), 2);
        EXPECT_EQ(status.property("title").toString(), c.title);
        EXPECT_EQ(status.property("detail").toString(), c.detail);
        EXPECT_EQ(status.property("progress"), c.progress) << c.title.toStdString();
        EXPECT_EQ(status.property("canCancel").toBool(), c.canCancel);
    }
}

TEST(FakeTasks, OnCancelRunsAtOnceOnlyWhenAlreadyCancelled) {
    FakeTaskHandle handle(std::nullopt);
    int calls = 0;
    handle.onCancel([&] { ++calls; });
    // Cancelling this handle does not run the callback registered before. The one registered
    // afterwards runs inside onCancel itself, hence 0 and then 1.
    handle.cancel();
    EXPECT_EQ(calls, 0);
    handle.onCancel([&] { ++calls; });
    EXPECT_EQ(calls, 1);
}

const PluginSettingKey<std::int64_t> kCounter{"counter", 5, {}};
// Same name as kCounter but another type, so both keys address one stored value.
const PluginSettingKey<std::string> kCounterAsText{"counter", "none", {}};
const PluginSettingKey<bool> kUndeclared{"secret", false, {}};

TEST(FakeSettings, DefaultsWritesResetsAndTypeMismatches) {
    FakeSettings settings({std::make_shared<PluginSettingKey<std::int64_t>>(kCounter)});
    EXPECT_EQ(settings.get(kCounter), 5);
    settings.set(kCounter, std::int64_t{9});
    EXPECT_EQ(settings.get(kCounter), 9);
    EXPECT_EQ(settings.get(kCounterAsText), "none");  // stored value of another type reads as default
    // Reads the value, lets the callback change it in place and writes it back: 9 becomes 10.
    settings.update<std::int64_t>(kCounter, [](std::int64_t& v) { v += 1; });
    EXPECT_EQ(settings.get(kCounter), 10);
    settings.reset(kCounter);
    EXPECT_EQ(settings.get(kCounter), 5);
    // kCounterAsText was read too, yet nothing is recorded: a use counts as declared by the key's
    // name, not by its type.
    EXPECT_TRUE(settings.undeclaredKeys().empty());

    EXPECT_FALSE(settings.get(kUndeclared));
    settings.set(kUndeclared, true);
    EXPECT_TRUE(settings.get(kUndeclared));
    // Reads and writes are both recorded and repeats are not merged: get, set and get make three.
    // The access itself still works.
    EXPECT_EQ(settings.undeclaredKeys(), (std::vector<std::string>{"secret", "secret", "secret"}));
}

TEST(FakeSettings, BindingsWriteThroughAndEveryBindingOfTheKeyNotifies) {
    auto settings = std::make_shared<FakeSettings>(std::vector<std::shared_ptr<const PluginSettingDeclaration>>{});
    auto first = binding(std::static_pointer_cast<PluginSettings>(settings), kCounterAsText);
    auto second = binding(std::static_pointer_cast<PluginSettings>(settings), kCounterAsText);
    // Watching the second binding while the first one writes shows that the news travels through
    // the shared store.
    QSignalSpy secondChanged(second.get(), &SettingBinding::valueChanged);
    first->requestValue(QStringLiteral("seven"));
    EXPECT_EQ(settings->get(kCounterAsText), "seven");
    EXPECT_EQ(second->value().toString(), QStringLiteral("seven"));
    EXPECT_EQ(secondChanged.count(), 1);
}

// A write the store refuses announces no change; a control bound to the setting is told to read
// it again and shows the stored value.
TEST(FakeSettings, ARefusedWriteAnnouncesNoChangeAndItsBindingShowsTheStoredValue) {
    auto settings = std::make_shared<FakeSettings>(std::vector<std::shared_ptr<const PluginSettingDeclaration>>{});
    auto bound = binding(std::static_pointer_cast<PluginSettings>(settings), kCounterAsText);
    // This write succeeds, so the store holds something other than the default "none" when the
    // later writes are refused.
    bound->requestValue(QStringLiteral("seven"));
    // The spies are made after the first write, which keeps it out of their counts.
    QSignalSpy changed(settings.get(), &PluginSettings::valueChanged);
    QSignalSpy refused(settings.get(), &PluginSettings::writeRefused);
    QSignalSpy reread(bound.get(), &SettingBinding::valueChanged);
    // From here on writes fail with this error; EROFS is where the text "Read-only file system"
    // below comes from.
    settings->failWrites(platform::Error::fromErrno(EROFS, "write", "/h/settings.json"));

    bound->requestValue(QStringLiteral("eight"));
    // A reset is a write as well and is refused too, which makes two refusals and two rereads.
    settings->reset(kCounterAsText);
    EXPECT_EQ(changed.count(), 0);
    ASSERT_EQ(refused.count(), 2);
    EXPECT_EQ(refused.at(0).at(0).toString(), QString::fromStdString(kCounterAsText.name()));
    EXPECT_EQ(refused.at(0).at(1).value<platform::Error>().describe(), "write /h/settings.json: Read-only file system");
    EXPECT_EQ(reread.count(), 2);
    EXPECT_EQ(bound->value().toString(), QStringLiteral("seven"));
}

TEST(PluginSubscription, EndsOnceWhetherCancelledReleasedOrBoth) {
    int ended = 0;
    {
        // Two cancellations and then the release at the closing brace: three occasions to run the
        // callback, which must run once.
        PluginSubscription subscription([&] { ++ended; });
        subscription.cancel();
        subscription.cancel();
    }
    EXPECT_EQ(ended, 1);
    { PluginSubscription released([&] { ++ended; }); }
    EXPECT_EQ(ended, 2);
}

TEST(FakeMonitors, ACancelledSubscriberIsNeverCalledAgainAndLeavesOnTheMainThread) {
    FakeDiskSpace disk;
    int received = 0;
    // Kept in a variable, because releasing a subscription ends it.
    auto subscription = disk.subscribe([&](const DiskSpaceSample&) { ++received; });
    disk.send(DiskSpaceSample{10, 100, {}});
    EXPECT_EQ(received, 1);
    subscription->cancel();
    disk.send(DiskSpaceSample{20, 100, {}});  // removal still queued: the guard stops delivery
    EXPECT_EQ(received, 1);
    EXPECT_EQ(disk.subscriberCount(), 1);
    // The entry is taken out by queued work, so the count drops to 0 once the event loop runs.
    EXPECT_TRUE(QTest::qWaitFor([&] { return disk.subscriberCount() == 0; }, 30000));
    // The latest sample is the second one, 20, although no subscriber received it.
    EXPECT_EQ(disk.latest()->availableBytes, 20);
    disk.refresh();
    EXPECT_EQ(disk.refreshRequests(), 1);
}

}  // namespace
}  // namespace sorvi::pluginkit
