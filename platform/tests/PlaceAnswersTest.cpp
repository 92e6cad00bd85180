/*
 * Checks how PlaceAnswers behaves when a mounted share stops responding, using a real FUSE mount
 * that can be stopped and resumed. The body runs in a child process with its own mount namespace
 * and reports through a string: empty when all held, a "SKIP:" text when the mount is not
 * possible, otherwise the collected failures. The steps build on each other, since the quick
 * second answer depends on the first look still waiting on the share.
 */
#include "platform/PlaceAnswers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>

#include "platform/testing/ChildRun.h"
#include "platform/testing/StoppableShare.h"
#include "platform/testing/Superuser.h"
#include "platform/testing/TempDir.h"
#include "platform/testing/WaitUntil.h"

namespace sorvi::platform {
namespace {

using sorvi::testing::TempDir;

// A share that stopped answering: a look at a path on it waits the deadline once and stays; the
// other paths on the same share are answered at once while that look still waits, a local path
// answers in time, a stop ends a long wait at once, and once the share answers again it is
// asked again.
TEST(PlaceAnswersTest, AStoppedShareCostsOneDeadlineAndAStopEndsTheWait) {
    TempDir dir("sorvi-place-answers");
    dir.writeFile("source/a", "a");
    dir.writeFile("source/deep/b", "b");
    dir.writeFile("local", "l");
    dir.makeDir("share");
    const sorvi::testing::ChildOutcome outcome = sorvi::testing::runInChild([&]() -> std::string {
        if (!sorvi::testing::actsAsRoot()) return "SKIP:" + sorvi::testing::needsRoot("to mount a FUSE share");
        if (std::string isolated = sorvi::testing::enterPrivateMountNamespace(); !isolated.empty()) return isolated;
        sorvi::testing::StoppableShare share(dir / "source", dir / "share");
        if (!share.unavailable().empty()) return "SKIP:" + share.unavailable();
        std::string failures;
        const PlaceAnswers answers(std::chrono::milliseconds(200));
        if (answers.ask(dir / "share/a") != PlaceAnswer::Answered) failures += "a running share did not answer; ";
        share.stop();
        const auto since = [](std::chrono::steady_clock::time_point start) {
            return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        };
        auto start = std::chrono::steady_clock::now();
        if (answers.ask(dir / "share/a") != PlaceAnswer::NotAnswered) failures += "the stopped share answered; ";
        if (since(start) < std::chrono::milliseconds(200)) failures += "the look did not wait its deadline; ";
        start = std::chrono::steady_clock::now();
        if (answers.ask(dir / "share/deep/b") != PlaceAnswer::NotAnswered) failures += "another path of it answered; ";
        // The limit lies below the 200 ms deadline, so a second full wait cannot slip through,
        // while leaving room for a slow machine.
        if (since(start) > std::chrono::milliseconds(150)) failures += "another path of the share waited again; ";
        if (answers.ask(dir / "local") != PlaceAnswer::Answered) failures += "a local path did not answer; ";

        std::atomic<bool> stop{false};
        // Ten minutes is far beyond the waits below, so only the stop flag can end this look in
        // time. The flag is declared first because the callback and the async task refer to it.
        const PlaceAnswers patient(std::chrono::minutes(10), [&stop] { return stop.load(); });
        auto waiting = std::async(std::launch::async, [&] { return patient.ask(dir / "share/deep/b"); });
        if (waiting.wait_for(std::chrono::milliseconds(300)) == std::future_status::ready) {
            failures += "the long wait ended by itself; ";
        }
        stop = true;
        if (waiting.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
            // The future from std::async blocks in its destructor until the task ends, so the
            // share is resumed first to let the look finish; otherwise returning could hang for
            // the rest of the ten minutes.
            share.resume();
            (void)waiting.wait_for(std::chrono::seconds(20));
            return failures + "a stop did not end the wait";
        }
        if (waiting.get() != PlaceAnswer::Stopped) failures += "the stopped wait is not told stopped; ";

        share.resume();
        // Polls because the earlier look may need a moment to finish after the share resumes, and
        // until then the answer can still be NotAnswered.
        if (!sorvi::testing::waitUntil([&] { return answers.ask(dir / "share/deep/b") == PlaceAnswer::Answered; })) {
            failures += "the share is not asked again once it answers; ";
        }
        return failures;
    });
    SORVI_EXPECT_CHILD_HELD(outcome);
}

}  // namespace
}  // namespace sorvi::platform
