/*
 * Runs ordinary system programs through LinuxCommandRunner and checks how the child ended, what it
 * wrote and how long it took. A program that cannot be started is an error result, while one that
 * ran and failed, was killed or ran out of time is still an ok() result whose fields tell what
 * happened, so the tests check ok() before they read the outcome. Upper bounds on elapsed time are
 * kept well above the expected time, so that a busy machine does not fail them. The last test
 * covers the fake runner, which answers from a table and starts nothing.
 */
#include "platform/CommandRunner.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/UniqueFd.h"
#include "platform/testing/FakeCommandRunner.h"
#include "platform/testing/TempDir.h"

namespace sorvi::platform {
namespace {

using namespace std::chrono_literals;

// The script travels as one argument after -c, so only /bin/sh interprets it. The 10 s limit keeps
// a hung script from hanging the test; tests about time set their own.
CommandRequest shell(std::string script) {
    CommandRequest request;
    request.program = "/bin/sh";
    request.arguments = {"-c", std::move(script)};
    request.timeout = 10s;
    return request;
}

TEST(CommandRunnerTest, PassesArgumentsUninterpreted) {
    LinuxCommandRunner runner;
    CommandRequest request;
    request.program = "printf";
    // printf repeats its format for each remaining argument, so every argument ends in a bar and
    // the empty one shows as the bare last bar. A shell in between would split "a b", run id and
    // expand the star.
    request.arguments = {"%s|", "a b", "$(id)", ";", "*", ""};
    auto outcome = runner.run(request);
    ASSERT_TRUE(outcome.ok()) << outcome.error().describe();
    EXPECT_TRUE(outcome->succeeded());
    EXPECT_EQ(outcome->standardOutput, "a b|$(id)|;|*||");
}

TEST(CommandRunnerTest, ReportsExitStatusAndSignal) {
    struct Case {
        const char* script;
        CommandEnding ending;
        int exitCode;
        int signal;
    };
    // The field that does not apply keeps a neutral value: signal 0 after an exit, exit code -1
    // after a signal, which no real status (0 to 255) can be. In the scripts $$ is the shell's own
    // pid, so it kills itself.
    const Case cases[] = {
        {"exit 0", CommandEnding::Exited, 0, 0},
        {"echo text; exit 3", CommandEnding::Exited, 3, 0},
        {"kill -TERM $$", CommandEnding::Signalled, -1, SIGTERM},
        {"kill -KILL $$", CommandEnding::Signalled, -1, SIGKILL},
    };
    LinuxCommandRunner runner;
    for (const Case& c : cases) {
        auto outcome = runner.run(shell(c.script));
        ASSERT_TRUE(outcome.ok()) << c.script;
        EXPECT_EQ(outcome->ending, c.ending) << c.script;
        EXPECT_EQ(outcome->exitCode, c.exitCode) << c.script;
        EXPECT_EQ(outcome->signal, c.signal) << c.script;
    }
}

TEST(CommandRunnerTest, DrainsBothStreamsAndFeedsLargeInput) {
    LinuxCommandRunner runner;
    // Far more than a pipe holds on each of the three pipes at once.
    auto noisy = runner.run(shell("head -c 300000 /dev/zero >&2; head -c 300000 /dev/zero | tr '\\0' x"));
    // The shell writes all of stderr before any of stdout, so a runner that read stdout to its end
    // first would leave the child blocked on a full stderr pipe.
    ASSERT_TRUE(noisy.ok());
    EXPECT_TRUE(noisy->succeeded());
    EXPECT_EQ(noisy->standardOutput, std::string(300000, 'x'));
    // Taken from a default request, so the check follows the default limit as long as that stays
    // below 300000.
    EXPECT_EQ(noisy->standardError.size(), CommandRequest{}.maxErrorBytes);
    EXPECT_TRUE(noisy->errorTruncated);

    CommandRequest cat;
    cat.program = "/bin/cat";
    std::string input;
    // A repeating alphabet shows lost or swapped chunks that a single repeated byte would hide.
    // cat writes back while input is still arriving, so feeding and reading have to take turns.
    for (int i = 0; i < 200000; ++i) input += static_cast<char>('a' + i % 26);
    cat.standardInput = input;
    auto echoed = runner.run(cat);
    ASSERT_TRUE(echoed.ok());
    EXPECT_TRUE(echoed->succeeded());
    EXPECT_EQ(echoed->standardOutput, input);
}

TEST(CommandRunnerTest, ChildThatStopsReadingInputDoesNotHurtCaller) {
    LinuxCommandRunner runner;
    auto request = shell("exit 0");
    // 1 MiB is more than the pipe takes, so input is still unwritten when the shell exits and the
    // write meets a closed pipe.
    request.standardInput = std::string(1 << 20, 'z');
    auto outcome = runner.run(request);  // would die of SIGPIPE without the guard
    ASSERT_TRUE(outcome.ok());
    EXPECT_TRUE(outcome->succeeded());
}

TEST(CommandRunnerTest, CapsOutputButKeepsDraining) {
    LinuxCommandRunner runner;
    auto request = shell("head -c 2000000 /dev/zero");
    // If reading stopped at 1000 bytes, head would block on the full pipe until the timeout, or
    // die of SIGPIPE if the pipe were closed; either way succeeded() would be false.
    request.maxOutputBytes = 1000;
    auto outcome = runner.run(request);
    ASSERT_TRUE(outcome.ok());
    EXPECT_TRUE(outcome->succeeded());
    EXPECT_EQ(outcome->standardOutput.size(), 1000u);
    EXPECT_TRUE(outcome->outputTruncated);
}

TEST(CommandRunnerTest, TimeoutEndsChildWithTermThenKill) {
    LinuxCommandRunner runner;
    auto polite = shell("sleep 30");
    polite.timeout = 200ms;
    auto first = runner.run(polite);
    ASSERT_TRUE(first.ok());
    // The child did die of a signal, but a run ended by its deadline is reported as TimedOut, not
    // Signalled; the signal field says which one it took.
    EXPECT_EQ(first->ending, CommandEnding::TimedOut);
    EXPECT_EQ(first->signal, SIGTERM);
    EXPECT_LT(first->elapsed, 5s);

    // The shell and its sleep both ignore SIGTERM; SIGKILL to the group ends them. The shell must
    // have set its trap before the time is up, which on a busy machine takes a while: the limit
    // leaves it ample time, the sleep is far longer still.
    auto stubborn = shell("trap '' TERM; sleep 600; echo survived");
    stubborn.timeout = 3s;
    // SIGTERM goes out at 3 s and SIGKILL 200 ms later, so the run should end at about 3.2 s.
    stubborn.terminateGrace = 200ms;
    auto second = runner.run(stubborn);
    ASSERT_TRUE(second.ok());
    EXPECT_EQ(second->ending, CommandEnding::TimedOut);
    EXPECT_EQ(second->signal, SIGKILL);
    // Killing only the sleep would let the shell go on to its echo; empty output shows the shell
    // was ended too.
    EXPECT_EQ(second->standardOutput, "");
    EXPECT_LT(second->elapsed, 60s);
}

TEST(CommandRunnerTest, EndlessOutputStillMeetsTheDeadline) {
    LinuxCommandRunner runner;
    CommandRequest request;
    request.program = "/usr/bin/yes";
    // yes always has more to write, so the deadline must be noticed even while the pipe stays
    // readable and after the output cap is reached.
    request.timeout = 300ms;
    request.maxOutputBytes = 4096;
    auto outcome = runner.run(request);
    ASSERT_TRUE(outcome.ok());
    EXPECT_EQ(outcome->ending, CommandEnding::TimedOut);
    EXPECT_EQ(outcome->standardOutput.size(), 4096u);
    EXPECT_TRUE(outcome->outputTruncated);
    EXPECT_LT(outcome->elapsed, 5s);
}

TEST(CommandRunnerTest, ReturnsWhenGrandchildKeepsPipeOpen) {
    LinuxCommandRunner runner;
    // The shell ends at once; its sleeping grandchild holds the pipe long after. The run ends soon
    // after the shell, well before its deadline (ample, for a busy machine).
    auto request = shell("sleep 120 & echo started");
    request.timeout = 60s;
    auto outcome = runner.run(request);
    ASSERT_TRUE(outcome.ok());
    // The grandchild inherited standard output, so end of file is up to 120 s away. The run has to
    // end on the shell's exit, yet still collect what was written before it.
    EXPECT_EQ(outcome->ending, CommandEnding::Exited);
    EXPECT_EQ(outcome->exitCode, 0);
    EXPECT_EQ(outcome->standardOutput, "started\n");
    EXPECT_LT(outcome->elapsed, 30s);
}

TEST(CommandRunnerTest, ChildInheritsNoStrayDescriptors) {
    // If the child inherited this as 3, ls would open its folder as 4 and the list would gain a
    // line.
    UniqueFd leaky(::open("/dev/null", O_RDONLY));  // deliberately without O_CLOEXEC
    ASSERT_TRUE(leaky.valid());
    LinuxCommandRunner runner;
    CommandRequest request;
    request.program = "/bin/ls";
    request.arguments = {"/proc/self/fd"};
    auto outcome = runner.run(request);
    ASSERT_TRUE(outcome.ok());
    // 0, 1, 2 and the folder ls itself opened to list.
    EXPECT_EQ(outcome->standardOutput, "0\n1\n2\n3\n");
}

TEST(CommandRunnerTest, EnvironmentCanBeReplaced) {
    LinuxCommandRunner runner;
    CommandRequest request;
    request.program = "/usr/bin/env";
    // The list replaces the environment instead of adding to it: env prints all it has, so an
    // inherited PATH would show up in the output.
    request.environment = std::vector<std::string>{"LC_ALL=C", "ONLY=1"};
    auto outcome = runner.run(request);
    ASSERT_TRUE(outcome.ok());
    EXPECT_EQ(outcome->standardOutput, "LC_ALL=C\nONLY=1\n");
}

TEST(CommandRunnerTest, ResolvesProgramsOnlyInTrustedFolders) {
    sorvi::testing::TempDir dir;
    dir.writeFile("trusted/tool", "#!/bin/sh\necho trusted\n");
    dir.writeFile("trusted/plain", "not executable");
    dir.writeFile("elsewhere/other", "#!/bin/sh\necho other\n");
    ASSERT_EQ(::chmod((dir / "trusted/tool").c_str(), 0755), 0);
    ASSERT_EQ(::chmod((dir / "elsewhere/other").c_str(), 0755), 0);
    const std::vector<std::string> folders{dir / "trusted", "relative/ignored"};

    struct Case {
        std::string program;
        std::string expected;  // empty: refused
        int code;
    };
    // A bare name is looked up in the folders, and ENOENT means no executable file of that name
    // was found there. An absolute path is returned without checking that it exists. A relative
    // path with a slash, an empty name or one with a NUL byte is EINVAL, whatever the folders
    // hold.
    const Case cases[] = {
        {"tool", dir / "trusted/tool", 0},
        {"/abs/kept/as/is", "/abs/kept/as/is", 0},
        {"other", "", ENOENT},
        {"plain", "", ENOENT},
        {"./tool", "", EINVAL},
        {"trusted/tool", "", EINVAL},
        {"", "", EINVAL},
        {std::string("to\0ol", 5), "", EINVAL},
    };
    for (const Case& c : cases) {
        auto resolved = resolveProgram(c.program, folders);
        if (c.expected.empty()) {
            ASSERT_FALSE(resolved.ok()) << c.program;
            EXPECT_EQ(resolved.error().code, c.code) << c.program;
        } else {
            ASSERT_TRUE(resolved.ok()) << c.program;
            EXPECT_EQ(*resolved, c.expected);
        }
    }

    // The same folders given to a runner: the bare name must lead to the script in the first one.
    LinuxCommandRunner runner(folders);
    CommandRequest request;
    request.program = "tool";
    auto outcome = runner.run(request);
    ASSERT_TRUE(outcome.ok());
    EXPECT_EQ(outcome->standardOutput, "trusted\n");
}

TEST(CommandRunnerTest, StartFailuresAreErrors) {
    LinuxCommandRunner runner;
    CommandRequest missing;
    missing.program = "/nonexistent/sorvi-no-such-program";
    auto outcome = runner.run(missing);
    ASSERT_FALSE(outcome.ok());
    EXPECT_EQ(outcome.error().code, ENOENT);

    CommandRequest nul;
    nul.program = "/bin/echo";
    // The length 3 keeps the NUL in the string. Program arguments end at their first NUL, so echo
    // could only have received "a"; the request is refused instead of cut short.
    nul.arguments = {std::string("a\0b", 3)};
    auto refused = runner.run(nul);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().code, EINVAL);
}

TEST(FakeCommandRunnerTest, AnswersFromTableAndCountsCalls) {
    testing::FakeCommandRunner fake;
    fake.respondOutput("/usr/bin/pmset", {"-g", "batt"}, "Now drawing from 'AC Power'");
    CommandRequest request;
    request.program = "/usr/bin/pmset";
    request.arguments = {"-g", "batt"};
    auto answered = fake.run(request);
    ASSERT_TRUE(answered.ok());
    EXPECT_EQ(answered->standardOutput, "Now drawing from 'AC Power'");
    // Same program, but arguments have to match in full, so the table has no answer and the run is
    // an error.
    request.arguments = {"-g"};
    EXPECT_FALSE(fake.run(request).ok());
    EXPECT_EQ(fake.callCount("/usr/bin/pmset", {"-g", "batt"}), 1);
    // Unanswered calls are recorded as well: two calls in all, one of them with both arguments.
    EXPECT_EQ(fake.calls().size(), 2u);
}

}  // namespace
}  // namespace sorvi::platform
