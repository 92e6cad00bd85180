#include <QCoreApplication>
#include <QObject>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/ThreadPriority.h"
#include "plugin-kit/Background.h"
#include "plugin-kit/tests/TestSupport.h"

namespace sorvi::pluginkit {
namespace {

using testing::settle;

int niceOfThisThread() { return platform::threadNiceness().valueOr(-100); }

// What a piece of work saw of the thread it ran on.
struct Seen {
    std::thread::id thread;
    int nice = 0;
};

Seen seeHere() { return {std::this_thread::get_id(), niceOfThisThread()}; }

// A gate the work waits at, so a test can tell whether the caller waited for it.
struct Gate {
    std::promise<void> opened;
    std::shared_future<void> open = opened.get_future().share();
};

TEST(Background, RunsOnTheCallersThreadOffTheMainThreadAndElsewhereFromTheMainThread) {
    // Off the main thread: before the call returns, on the calling thread, for both shapes.
    std::optional<Seen> inlineSeen;
    bool readyOnReturn = false;
    std::thread::id caller;
    QObject receiver;
    std::optional<std::thread::id> deliveredOn;
    std::thread([&] {
        caller = std::this_thread::get_id();
        QFuture<Seen> future = runInBackground([] { return seeHere(); });
        readyOnReturn = future.isFinished();
        inlineSeen = future.result();
        runInBackground(
            &receiver, [] { return 7; },
            [&](int value) {
                EXPECT_EQ(value, 7);
                deliveredOn = std::this_thread::get_id();
            });
    }).join();
    EXPECT_TRUE(readyOnReturn);
    ASSERT_TRUE(inlineSeen);
    EXPECT_EQ(inlineSeen->thread, caller);
    // The receiver's result still arrives on the main thread.
    EXPECT_TRUE(QTest::qWaitFor([&] { return deliveredOn.has_value(); }, 30000));
    EXPECT_EQ(deliveredOn, std::this_thread::get_id());

    // From the main thread: on another thread, and the call returns while the work still waits.
    Gate gate;
    QFuture<Seen> future = runInBackground([open = gate.open] {
        open.wait();
        return seeHere();
    });
    EXPECT_FALSE(future.isFinished());
    gate.opened.set_value();
    EXPECT_NE(settle(future).thread, std::this_thread::get_id());

    QFuture<void> nothing = runInBackground([] {});
    EXPECT_TRUE(QTest::qWaitFor([&] { return nothing.isFinished(); }, 30000));
}

TEST(Background, HandsTheResultToALiveReceiverOnTheMainThreadAndDropsItForADestroyedOne) {
    auto kept = std::make_unique<QObject>();
    std::optional<std::thread::id> deliveredOn;
    runInBackground(
        kept.get(), [] { return std::string("read"); },
        [&](std::string text) {
            EXPECT_EQ(text, "read");
            deliveredOn = std::this_thread::get_id();
        });
    EXPECT_TRUE(QTest::qWaitFor([&] { return deliveredOn.has_value(); }, 30000));
    EXPECT_EQ(deliveredOn, std::this_thread::get_id());

    // The receiver goes while the work runs: the work ends, its result reaches nobody.
    Gate gate;
    bool workEnded = false;
    bool delivered = false;
    auto gone = std::make_unique<QObject>();
    runInBackground(
        gone.get(),
        [open = gate.open, &workEnded] {
            open.wait();
            workEnded = true;
            return 1;
        },
        [&](int) { delivered = true; });
    gone.reset();
    gate.opened.set_value();
    ASSERT_TRUE(waitForBackgroundWork(10000));
    QTest::qWait(50);
    QCoreApplication::processEvents();
    EXPECT_TRUE(workEnded);
    EXPECT_FALSE(delivered);
}

TEST(Background, WorkStartedOnTheMainThreadFinishesItsFutureThereAndOtherWorkWhereItRan) {
    // Where a future's continuation without a context runs: the thread that finished it, once it
    // is attached before the work ends (the gate holds the work until then).
    struct Threads {
        std::optional<std::thread::id> ranOn;
        std::optional<std::thread::id> finishedOn;
    };
    const auto observe = [](BackgroundPriority priority, Threads& seen) {
        Gate gate;
        QFuture<void> finished = runInBackground(
                                     [&seen, open = gate.open] {
                                         open.wait();
                                         seen.ranOn = std::this_thread::get_id();
                                     },
                                     priority)
                                     .then(QtFuture::Launch::Sync, [&seen] { seen.finishedOn = std::this_thread::get_id(); });
        gate.opened.set_value();
        return finished;
    };

    // From the main thread: the main thread, for both priorities, so Qt checks a continuation's
    // context object where that object is destroyed.
    for (const BackgroundPriority priority : {BackgroundPriority::Normal, BackgroundPriority::Low}) {
        Threads seen;
        QFuture<void> finished = observe(priority, seen);
        EXPECT_TRUE(QTest::qWaitFor([&] { return finished.isFinished(); }, 30000));
        EXPECT_NE(seen.ranOn, std::this_thread::get_id());
        EXPECT_EQ(seen.finishedOn, std::this_thread::get_id());
    }

    // From another thread: where the work ran, without the main thread's event loop, so a task
    // body can wait for it.
    Threads seen;
    std::thread([&] { observe(BackgroundPriority::Low, seen).waitForFinished(); }).join();
    ASSERT_TRUE(seen.ranOn);
    EXPECT_EQ(seen.finishedOn, seen.ranOn);
}

// Qt checks the context object of `.then(context, ...)` on the thread that finishes the future
// and posts the call to it there: a receiver destroyed on the main thread between the check and
// the post would be sent an event after it is gone. The work ends as the receiver goes, many
// times over; under AddressSanitizer a single post to a freed receiver fails the run.
TEST(Background, AContinuationsReceiverDestroyedAsTheWorkEndsIsNeverReached) {
    // Several works end together while their receivers go one after another, which widens the
    // moment in which a post can meet a destruction.
    constexpr int rounds = 3000;
    constexpr int receiversPerRound = 4;
    int delivered = 0;
    std::vector<QFuture<void>> continuations;
    for (int round = 0; round < rounds; ++round) {
        auto reached = std::make_shared<std::atomic<int>>(0);
        auto open = std::make_shared<std::atomic<bool>>(false);
        std::vector<std::unique_ptr<QObject>> receivers;
        for (int i = 0; i < receiversPerRound; ++i) {
            receivers.push_back(std::make_unique<QObject>());
            continuations.push_back(runInBackground([reached, open, round] {
                                        ++*reached;
                                        while (!open->load()) std::this_thread::yield();
                                        return round;
                                    }).then(receivers.back().get(), [&](int) { ++delivered; }));
        }
        while (reached->load() < receiversPerRound) std::this_thread::yield();
        open->store(true);
        receivers.clear();
    }
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return std::all_of(continuations.begin(), continuations.end(), [](const auto& f) { return f.isFinished(); }); },
        30000));
    EXPECT_EQ(delivered, 0);
}

TEST(Background, AWorkGroupIsWaitedForOnTheMainThreadWithoutItsResultsDelivery) {
    BackgroundWorkGroup group;
    Gate gate;
    std::atomic<bool> reached = false;
    std::atomic<bool> workEnded = false;
    QFuture<int> future = runInBackground(group.counted([open = gate.open, &reached, &workEnded] {
        reached = true;
        open.wait();
        workEnded = true;
        return 5;
    }));
    std::thread opener([&] {
        while (!reached) std::this_thread::yield();
        gate.opened.set_value();
    });
    group.waitForEnd();  // the main thread's event loop does not run here
    opener.join();
    EXPECT_TRUE(workEnded);
    EXPECT_FALSE(future.isFinished());  // its delivery waits for the event loop
    EXPECT_EQ(settle(future), 5);

    // Work dropped without having run counts no longer; a group with nothing counted never blocks.
    { auto dropped = group.counted([] { return 1; }); }
    group.waitForEnd();
    BackgroundWorkGroup().waitForEnd();
}

TEST(Background, RunsLowPriorityWorkLoweredWithoutLeavingAnyOtherThreadLowered) {
    const int base = niceOfThisThread();
    const int lowered = std::max(base, 10);  // a process run lowered already stays where it is

    // From the main thread and from a thread that could run it inline: lowered either way, and
    // on a thread of its own, since the caller's could not be given its priority back.
    const Seen low = settle(runInBackground([] { return seeHere(); }, BackgroundPriority::Low));
    EXPECT_EQ(low.nice, lowered);
    EXPECT_NE(low.thread, std::this_thread::get_id());

    std::optional<Seen> lowFromWorker;
    int callerAfter = -100;
    std::thread::id caller;
    std::thread([&] {
        caller = std::this_thread::get_id();
        lowFromWorker = runInBackground([] { return seeHere(); }, BackgroundPriority::Low).result();
        callerAfter = niceOfThisThread();
    }).join();
    ASSERT_TRUE(lowFromWorker);
    EXPECT_EQ(lowFromWorker->nice, lowered);
    EXPECT_NE(lowFromWorker->thread, caller);
    EXPECT_EQ(callerAfter, base);

    // Normal work after it runs at the process's priority; so does the main thread.
    EXPECT_EQ(settle(runInBackground([] { return seeHere(); })).nice, base);
    EXPECT_EQ(niceOfThisThread(), base);

    // A lowered receiver shape too.
    QObject receiver;
    std::optional<int> seenNice;
    runInBackground(
        &receiver, [] { return niceOfThisThread(); }, [&](int nice) { seenNice = nice; }, BackgroundPriority::Low);
    EXPECT_TRUE(QTest::qWaitFor([&] { return seenNice.has_value(); }, 30000));
    EXPECT_EQ(seenNice, lowered);
}

}  // namespace
}  // namespace sorvi::pluginkit
