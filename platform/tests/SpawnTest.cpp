/*
 * Checks spawnChild and reapChild against real processes: exit codes are collected by pidfd or by
 * pid, a child that someone else reaped counts as ended, and strings with NUL bytes are refused.
 */
#include "platform/Spawn.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace sorvi::platform {
namespace {

// Sends both output streams to the pipe. The descriptor is only lent through get(), so the
// caller's Pipe must stay open during the call.
Result<SpawnedChild> spawnShell(const std::vector<std::string>& arguments, Pipe& output) {
    ChildSpawn request;
    request.program = "/bin/sh";
    request.arguments = arguments;
    request.standardOutput = output.write.get();
    request.standardError = output.write.get();
    return spawnChild(request);
}

TEST(SpawnTest, ReapsByPidfdOrPidAndCountsAChildReapedElsewhereAsEnded) {
    auto output = makePipe();
    ASSERT_TRUE(output.ok());
    for (const bool usePidfd : {true, false}) {
        SCOPED_TRACE(usePidfd ? "pidfd" : "pid");
        auto child = spawnShell({"-c", "exit 3"}, *output);
        ASSERT_TRUE(child.ok()) << child.error().describe();
        // With -1 in place of a pidfd, reapChild has to go by the pid.
        const int pidfd = usePidfd ? child->pidfd.get() : -1;
        const auto ended = reapChild(child->pid, pidfd, true);
        ASSERT_TRUE(ended.has_value());
        EXPECT_EQ(ended->si_code, CLD_EXITED);
        EXPECT_EQ(ended->si_status, 3);
    }

    // Still running: nothing without blocking. Then someone else reaps it.
    auto sleeper = spawnShell({"-c", "exec sleep 30"}, *output);
    ASSERT_TRUE(sleeper.ok());
    ASSERT_TRUE(sleeper->pidfd.valid()) << "this kernel has no pidfds";
    EXPECT_FALSE(reapChild(sleeper->pid, sleeper->pidfd.get(), false).has_value());
    ASSERT_EQ(::kill(sleeper->pid, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(sleeper->pid, &status, 0), sleeper->pid);
    // The waitpid above consumed the exit status, so there is nothing left to collect. The answer
    // must still not be empty, because empty means that the child is running.
    const auto gone = reapChild(sleeper->pid, sleeper->pidfd.get(), false);
    ASSERT_TRUE(gone.has_value());
    EXPECT_EQ(gone->si_code, CLD_KILLED);
}

TEST(SpawnTest, RefusesNulBytesBeforeStartingAnything) {
    auto output = makePipe();
    ASSERT_TRUE(output.ok());
    // The explicit length of 8 keeps the NUL and the x after it. As a C string the argument would
    // end at the NUL, and the shell would run a shorter command than was asked for.
    const auto badArgument = spawnShell({"-c", std::string("exit 0\0x", 8)}, *output);
    ASSERT_FALSE(badArgument.ok());
    EXPECT_EQ(badArgument.error().code, EINVAL);

    const std::vector<std::string> environment{std::string("A=1\0B=2", 7)};
    // The request holds a pointer to the environment, so the vector has to outlive the call.
    ChildSpawn request;
    request.program = "/bin/true";
    request.environment = &environment;
    request.standardOutput = output->write.get();
    request.standardError = output->write.get();
    const auto badEnvironment = spawnChild(request);
    ASSERT_FALSE(badEnvironment.ok());
    EXPECT_EQ(badEnvironment.error().message, "environment holds a NUL byte");
}

}  // namespace
}  // namespace sorvi::platform
