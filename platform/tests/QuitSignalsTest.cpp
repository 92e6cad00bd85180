#include "platform/QuitSignals.h"

#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace sorvi::platform {
namespace {

// The handlers stay for the rest of the process's life and forked children inherit them, so the
// checks run in a child run of this test program, never in the one that runs the other tests.
constexpr const char* kChildRun = "SORVI_QUIT_SIGNALS_CHILD";

// Waits until `readEnd` holds at least `count` signals or 20 s have passed.
std::vector<int> waitForSignals(int readEnd, std::size_t count) {
    std::vector<int> caught;
    for (int round = 0; round < 200 && caught.size() < count; ++round) {
        pollfd ready{readEnd, POLLIN, 0};
        (void)::poll(&ready, 1, 100);
        const std::vector<int> more = takeCaughtQuitSignals(readEnd);
        caught.insert(caught.end(), more.begin(), more.end());
    }
    return caught;
}

// The process outlives every quit signal sent to it once they are caught (the run would end
// otherwise), and each one arrives on the pipe in order, whichever thread took it.
TEST(QuitSignalsTest, DISABLED_ChildCatchesEveryQuitSignal) {
    ASSERT_NE(std::getenv(kChildRun), nullptr);
    const Result<int> readEnd = catchQuitSignals();
    ASSERT_TRUE(readEnd.ok()) << readEnd.error().describe();
    EXPECT_NE(::fcntl(*readEnd, F_GETFD) & FD_CLOEXEC, 0);
    EXPECT_NE(::fcntl(*readEnd, F_GETFL) & O_NONBLOCK, 0);
    EXPECT_TRUE(takeCaughtQuitSignals(*readEnd).empty());

    for (const int number : quitSignalNumbers()) {
        ASSERT_EQ(::kill(::getpid(), number), 0);
        EXPECT_EQ(waitForSignals(*readEnd, 1), std::vector<int>{number}) << quitSignalName(number);
    }

    // A second call keeps the one pipe; signals raised on this thread come in the order sent.
    const Result<int> again = catchQuitSignals();
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(*again, *readEnd);
    ASSERT_EQ(::raise(SIGINT), 0);
    ASSERT_EQ(::raise(SIGTERM), 0);
    EXPECT_EQ(waitForSignals(*readEnd, 2), (std::vector<int>{SIGINT, SIGTERM}));
    EXPECT_TRUE(takeCaughtQuitSignals(*readEnd).empty());
}

TEST(QuitSignalsTest, TurnsEachQuitSignalIntoAByteOnThePipeInsteadOfEndingTheProcess) {
    EXPECT_EQ(quitSignalNumbers(), (std::array<int, 3>{SIGTERM, SIGHUP, SIGINT}));
    EXPECT_EQ(quitSignalName(SIGHUP), "SIGHUP");
    EXPECT_EQ(quitSignalName(SIGUSR1), "signal " + std::to_string(SIGUSR1));

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::setenv(kChildRun, "1", 1);
        const char* const arguments[] = {"/proc/self/exe", "--gtest_filter=QuitSignalsTest.DISABLED_ChildCatchesEveryQuitSignal",
                                         "--gtest_also_run_disabled_tests", nullptr};
        ::execv(arguments[0], const_cast<char* const*>(arguments));
        ::_exit(127);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the child's checks failed (its output is above)";
}

}  // namespace
}  // namespace sorvi::platform
