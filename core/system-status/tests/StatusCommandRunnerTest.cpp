/*
 * Checks when the output of a system command counts as an answer and how long that answer is
 * reused. A fake command runner supplies the outcomes and counts the calls, so no real command
 * runs. runCommand turns an outcome into trimmed text or nothing, and cachedCommandOutput keeps
 * that result, failures included, for a lifetime given in seconds. The cache test also passes in
 * its own clock, so time moves without waiting.
 */
#include "core/system-status/StatusCommandRunner.h"

#include <gtest/gtest.h>

#include "platform/CommandRunner.h"
#include "platform/testing/FakeCommandRunner.h"

namespace sorvi::status {
namespace {

using namespace std::chrono_literals;

// Sets only the code and the text; ending keeps its default, which the cases below treat as a
// normal exit.
platform::CommandOutcome exited(int code, std::string output) {
    platform::CommandOutcome outcome;
    outcome.exitCode = code;
    outcome.standardOutput = std::move(output);
    return outcome;
}

TEST(StatusCommandRunnerTest, OnlyCleanSuccessfulTextCounts) {
    platform::testing::FakeCommandRunner fake;
    StatusCommandRunner runner(fake);
    struct Case {
        platform::CommandOutcome outcome;
        std::optional<std::string> expected;
    };
    // Output collected before the command was stopped may be cut off, so it must not count.
    platform::CommandOutcome killed = exited(-1, "partial");
    killed.ending = platform::CommandEnding::Signalled;
    killed.signal = 9;
    platform::CommandOutcome timedOut = exited(-1, "partial");
    timedOut.ending = platform::CommandEnding::TimedOut;
    const Case cases[] = {
        {exited(0, "  \n text \n\n"), "text"},
        {exited(0, " \n\t\n"), std::nullopt},
        {exited(1, "printed anyway"), std::nullopt},
        {exited(0, "bad \xFF utf8"), std::nullopt},
        {killed, std::nullopt},
        {timedOut, std::nullopt},
    };
    for (const Case& c : cases) {
        // Each case replaces the answer to the same command.
        fake.respond("/bin/tool", {}, c.outcome);
        EXPECT_EQ(runner.runCommand("/bin/tool", {}), c.expected) << c.outcome.standardOutput;
    }
    EXPECT_EQ(runner.runCommand("/bin/missing", {}), std::nullopt);
    // Every run carries a time limit.
    EXPECT_GT(fake.calls().back().timeout.count(), 0);
}

TEST(StatusCommandRunnerTest, CacheReusesOutputWithinItsLifetime) {
    platform::testing::FakeCommandRunner fake;
    auto now = std::chrono::system_clock::time_point{} + 1000s;
    // The clock reads now by reference, so changing the variable is enough to age the cache.
    StatusCommandRunner runner(fake, [&] { return now; });
    const std::vector<std::string> batt{"-g", "batt"};
    fake.respond("/usr/bin/pmset", batt, exited(0, "Now drawing from 'AC Power'"));

    EXPECT_EQ(runner.cachedCommandOutput("/usr/bin/pmset", batt, 20), "Now drawing from 'AC Power'");
    now += 19s;
    EXPECT_TRUE(runner.cachedCommandOutput("/usr/bin/pmset", batt, 20).has_value());
    // At an age of 19 s the second request is still served from the cache, so the command ran
    // once.
    EXPECT_EQ(fake.callCount("/usr/bin/pmset", batt), 1);
    now += 2s;  // 21 s after the first call began
    EXPECT_TRUE(runner.cachedCommandOutput("/usr/bin/pmset", batt, 20).has_value());
    EXPECT_EQ(fake.callCount("/usr/bin/pmset", batt), 2);

    // A failed run is cached too, and retried only after the lifetime.
    fake.respond("/sbin/mount", {}, exited(1, ""));
    EXPECT_EQ(runner.cachedCommandOutput("/sbin/mount", {}, 10), std::nullopt);
    now += 5s;
    EXPECT_EQ(runner.cachedCommandOutput("/sbin/mount", {}, 10), std::nullopt);
    // The empty result counts as an answer. Otherwise a failing command would run again at every
    // request.
    EXPECT_EQ(fake.callCount("/sbin/mount", {}), 1);
    now -= 100s;  // the clock went back: still fresh
    EXPECT_EQ(runner.cachedCommandOutput("/sbin/mount", {}, 10), std::nullopt);
    EXPECT_EQ(fake.callCount("/sbin/mount", {}), 1);

    // The separator between arguments keeps one argument with a space apart from two arguments,
    // which would otherwise share a cache entry.
    EXPECT_NE(StatusCommandRunner::cacheKey("/x", {"a b"}), StatusCommandRunner::cacheKey("/x", {"a", "b"}));
    // The length has to be given, because a string built from the bare literal would end at its
    // first NUL: 14 + 1 + 2 + 1 + 4 = 22.
    EXPECT_EQ(StatusCommandRunner::cacheKey("/usr/bin/pmset", batt), std::string("/usr/bin/pmset\0-g\0batt", 22));
}

}  // namespace
}  // namespace sorvi::status
