// A bounded call: its answer when it comes in time, nothing when it does not, and the same
// nothing when no thread can be started to make it, for the call and for the folder probe that
// is built on it; the calls share a few helpers, a stuck one holding up no other call, and a
// forked child starts with helpers of its own.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <future>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "platform/BoundedCall.h"
#include "platform/FolderProbe.h"
#include "platform/testing/ChildRun.h"
#include "platform/testing/TempDir.h"

namespace sorvi::platform {
namespace {

using namespace std::chrono_literals;

std::size_t threadsOfThisProcess() {
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator("/proc/self/task"),
                                                   std::filesystem::directory_iterator{}));
}

TEST(BoundedCallTest, AnAnswerInTimeIsTakenAndALateOneIsNot) {
    EXPECT_EQ(callWithin(60s, [] { return 42; }), std::optional<int>(42));

    // A call held until after its deadline: given up on, and its thread still ends on its own
    // with what it owns once let go.
    auto release = std::make_shared<std::promise<void>>();
    auto ended = std::make_shared<std::promise<void>>();
    std::future<void> endedNow = ended->get_future();
    const auto late = callWithin(200ms, [held = release->get_future().share(), ended] {
        held.wait();
        ended->set_value();
        return 7;
    });
    EXPECT_FALSE(late.has_value());
    release->set_value();
    EXPECT_EQ(endedNow.wait_for(60s), std::future_status::ready);
}

TEST(BoundedCallTest, CallsInARowShareAFewHelpersAndAStuckOneHoldsUpNoOther) {
    // The threads that made 200 calls in a row, told by their ids (the kernel hands out new ones
    // in turn, so a thread started per call shows as 200 ids even though each ends at once).
    std::set<pid_t> threads;
    for (int call = 0; call < 200; ++call) {
        const auto made = callWithin(60s, [] { return ::gettid(); });
        ASSERT_TRUE(made.has_value());
        threads.insert(*made);
    }
    EXPECT_LE(threads.size(), 4U) << "200 calls in a row started a thread each";

    // A call whose work is stuck keeps its helper; the next call gets another and answers.
    auto release = std::make_shared<std::promise<void>>();
    auto ended = std::make_shared<std::promise<void>>();
    std::future<void> endedNow = ended->get_future();
    EXPECT_FALSE(callWithin(100ms, [held = release->get_future().share(), ended] {
                     held.wait();
                     ended->set_value();
                     return 0;
                 }).has_value());
    for (int call = 0; call < 20; ++call) EXPECT_EQ(callWithin(60s, [] { return 2; }), std::optional<int>(2));
    release->set_value();
    EXPECT_EQ(endedNow.wait_for(60s), std::future_status::ready);
}

TEST(BoundedCallTest, AForkedChildAsksWithHelpersOfItsOwn) {
    // Helpers of this process wait for the next call; none of them is in the child.
    ASSERT_EQ(callWithin(60s, [] { return 1; }), std::optional<int>(1));
    const sorvi::testing::ChildOutcome outcome = sorvi::testing::runInChild([]() -> std::string {
        if (threadsOfThisProcess() != 1) return "the child has threads it did not start";
        const auto start = std::chrono::steady_clock::now();
        if (callWithin(60s, [] { return 3; }) != std::optional<int>(3)) return "the child's call did not answer";
        if (std::chrono::steady_clock::now() - start > 30s) return "the child's call waited on a helper it does not have";
        return "";
    });
    SORVI_EXPECT_CHILD_HELD(outcome);
}

TEST(BoundedCallTest, ACallNoThreadCanStartIsNotAnsweredInTime) {
    // This process has idle helpers; the child, which may start no thread, has none to ask.
    ASSERT_EQ(callWithin(60s, [] { return 1; }), std::optional<int>(1));
    sorvi::testing::TempDir dir("bounded-call-no-thread");
    dir.makeDir("folder");
    const std::string folder = dir / "folder";
    ASSERT_TRUE(sorvi::testing::handToUnprivilegedUser(dir.path()) && sorvi::testing::handToUnprivilegedUser(folder));
    const sorvi::testing::ChildOutcome outcome = sorvi::testing::runInChild([&]() -> std::string {
        // Root may start threads past any limit; the unprivileged user may not.
        if (std::string dropped = sorvi::testing::dropToUnprivilegedUser(); !dropped.empty()) return dropped;
        // Asked on the child's own thread: a bounded call would leave a helper behind to answer.
        struct stat status {};
        if (::stat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) return "the folder was no folder to begin with";
        if (threadsOfThisProcess() != 1) return "the child has threads it did not start";
        const rlimit none{1, 1};
        if (::setrlimit(RLIMIT_NPROC, &none) != 0) return "SKIP:the thread limit cannot be lowered here";
        std::string failures;
        try {
            if (callWithin(60s, [] { return 1; }).has_value()) return "SKIP:a thread started past the limit";
        } catch (const std::system_error& error) {
            failures += std::string("the bounded call threw: ") + error.what() + "; ";
        }
        try {
            if (foldersAnsweringWithin({folder, folder}, 60s) != std::vector<bool>{false, false}) {
                failures += "a folder no thread asked counted as a folder; ";
            }
        } catch (const std::system_error& error) {
            failures += std::string("the folder probe threw: ") + error.what() + "; ";
        }
        return failures;
    });
    SORVI_EXPECT_CHILD_HELD(outcome);
}

}  // namespace
}  // namespace sorvi::platform
