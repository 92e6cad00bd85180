// A bounded call: its answer when it comes in time, nothing when it does not, and the same
// nothing when no thread can be started to make it, for the call and for the folder probe that
// is built on it.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <chrono>
#include <future>
#include <memory>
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

TEST(BoundedCallTest, ACallNoThreadCanStartIsNotAnsweredInTime) {
    sorvi::testing::TempDir dir("bounded-call-no-thread");
    dir.makeDir("folder");
    const std::string folder = dir / "folder";
    ASSERT_TRUE(sorvi::testing::handToUnprivilegedUser(dir.path()) && sorvi::testing::handToUnprivilegedUser(folder));
    const sorvi::testing::ChildOutcome outcome = sorvi::testing::runInChild([&]() -> std::string {
        // Root may start threads past any limit; the unprivileged user may not.
        if (std::string dropped = sorvi::testing::dropToUnprivilegedUser(); !dropped.empty()) return dropped;
        if (foldersAnsweringWithin({folder}, 60s) != std::vector<bool>{true}) return "the folder was no folder to begin with";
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
