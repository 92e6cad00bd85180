#include "core/coding-agents/CodingAgentProcesses.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <future>

#include <gtest/gtest.h>

#include "platform/CommandRunner.h"
#include "platform/testing/FakeCommandRunner.h"
#include "platform/testing/ChildRun.h"
#include "platform/testing/FakeOpenFileScanner.h"
#include "platform/testing/ProcessBeside.h"
#include "platform/testing/StoppableShare.h"
#include "platform/testing/Superuser.h"
#include "platform/testing/WaitUntil.h"
#include "platform/testing/TempDir.h"

namespace sorvi::codingagents {
namespace {

using CodingAgentProcesses::ExitStatus;
using CodingAgentProcesses::hasOpen;
using CodingAgentProcesses::runCommand;
using sorvi::testing::TempDir;

// A shell script as the program: the runner starts it directly, arguments as a vector.
std::string script(const TempDir& dir, const std::string& name, const std::string& body) {
    dir.writeFile(name, "#!/bin/sh\n" + body + "\n");
    const std::string path = dir / name;
    ::chmod(path.c_str(), 0755);
    return path;
}

TEST(CodingAgentProcessesTest, RunsWithAFixedEnvironmentAndNoInheritedDescriptor) {
    TempDir dir("agent-run");
    platform::LinuxCommandRunner runner;
    const int leaked = ::open((dir / "probe").c_str(), O_CREAT | O_WRONLY, 0600);  // without O_CLOEXEC
    ASSERT_GE(leaked, 0);
    const auto env = script(dir, "env.sh", "env | sort; ls /proc/$$/fd | tr '\\n' ' ' >&2; [ -e /proc/$$/fd/" +
                                               std::to_string(leaked) + " ] && echo LEAKED; exit 0");
    const auto output = runCommand(runner, env, {}, ExitStatus::MustBeZero);
    ::close(leaked);
    ASSERT_TRUE(output);
    EXPECT_NE(output->find("GIT_OPTIONAL_LOCKS=0\nLC_ALL=C\nPATH=/usr/bin:/bin\n"), std::string::npos) << *output;
    EXPECT_EQ(output->find("HOME="), std::string::npos);
    EXPECT_EQ(output->find("LEAKED"), std::string::npos);
}

TEST(CodingAgentProcessesTest, StatusTimeLimitAndEncoding) {
    TempDir dir("agent-run-status");
    platform::LinuxCommandRunner runner;
    const auto fails = script(dir, "fails.sh", "echo partial; exit 1");
    EXPECT_FALSE(runCommand(runner, fails, {}, ExitStatus::MustBeZero));
    EXPECT_EQ(runCommand(runner, fails, {}, ExitStatus::Ignored), "partial\n");

    const auto quiet = script(dir, "stderr.sh", "echo oops >&2");
    EXPECT_EQ(runCommand(runner, quiet, {}, ExitStatus::MustBeZero), "");

    const auto invalid = script(dir, "invalid.sh", "printf 'a\\377b'");
    EXPECT_EQ(runCommand(runner, invalid, {}, ExitStatus::MustBeZero), "a\xEF\xBF\xBD" "b");

    // A child that runs out of time, or dies by a signal, has not answered, even when the
    // status would be ignored.
    const auto slow = script(dir, "slow.sh", "echo started; exec sleep 30");
    EXPECT_FALSE(runCommand(runner, slow, {}, ExitStatus::Ignored, {std::chrono::milliseconds(200)}));
    const auto crash = script(dir, "crash.sh", "echo started; kill -SEGV $$");
    EXPECT_FALSE(runCommand(runner, crash, {}, ExitStatus::Ignored));

    EXPECT_FALSE(runCommand(runner, dir / "missing", {}, ExitStatus::Ignored));
    const auto args = script(dir, "args.sh", "printf '%s|' \"$@\"");
    EXPECT_EQ(runCommand(runner, args, {"a b", "$(x)", ";"}, ExitStatus::MustBeZero), "a b|$(x)|;|");
}

TEST(CodingAgentProcessesTest, HasOpenResolvesDoubtTowardsOpen) {
    TempDir dir("agent-open");
    dir.writeFile("db", "x");
    const std::string db = dir / "db";
    platform::testing::FakeOpenFileScanner scanner;
    const std::int64_t self = 4242;

    EXPECT_FALSE(hasOpen({}, scanner, self));
    EXPECT_FALSE(hasOpen({dir / "missing"}, scanner, self));
    EXPECT_TRUE(scanner.questions().empty());

    scanner.answer({});
    EXPECT_FALSE(hasOpen({db, dir / "missing"}, scanner, self));
    EXPECT_EQ(scanner.questions().back(), (std::vector<std::string>{db}));
    scanner.answer({self});
    EXPECT_FALSE(hasOpen({db}, scanner, self));
    scanner.answer({self, 77});
    EXPECT_TRUE(hasOpen({db}, scanner, self));
    scanner.fail(platform::Error::make("list", "cannot read /proc"));
    EXPECT_TRUE(hasOpen({db}, scanner, self));

    // This process holding the file open does not count.
    const int fd = ::open(db.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_FALSE(hasOpen({db}));
    ::close(fd);
}

// A session transcript is not "open" because a process of the user that refuses us (ssh-agent, a
// keyring daemon) runs beside; a transcript another process holds still is, and so is one held
// by a process that opened it and then made itself non-dumpable, which /proc shows nothing of.
// Run as the unprivileged user, so that root's reach does not hide the refusal.
TEST(CodingAgentProcessesTest, HasOpenAnswersBesideAProcessThatRefusesUs) {
    TempDir dir("agent-open-beside");
    ASSERT_TRUE(sorvi::testing::handToUnprivilegedUser(dir.path()));
    const sorvi::testing::ChildOutcome outcome = sorvi::testing::runInChild([&]() -> std::string {
        if (std::string dropped = sorvi::testing::dropToUnprivilegedUser(); !dropped.empty()) return dropped;
        using sorvi::testing::ProcessBeside;
        const std::string transcript = dir / "session.jsonl";
        const ProcessBeside agent(ProcessBeside::Dumpable::No);
        if (agent.pid() < 0) return "the non-dumpable process did not start";
        if (!agent.descriptorsClosedToUs()) return "SKIP:a non-dumpable process's descriptors are readable here";
        const int fd = ::open(transcript.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0) return "cannot make the transcript";
        std::string failures;
        if (hasOpen({transcript})) failures += "held only by this process, beside one that refuses us, it reads open; ";
        const ProcessBeside editor(ProcessBeside::Dumpable::Yes, transcript);
        if (editor.pid() < 0) return "the holding process did not start";
        if (!hasOpen({transcript})) failures += "held by another process, it reads closed; ";
        ::close(fd);
        const std::string hidden = dir / "hidden.jsonl";
        const int made = ::open(hidden.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (made < 0 || ::close(made) != 0) return "cannot make the second transcript";
        if (hasOpen({hidden})) failures += "held by nobody, it reads open; ";
        const ProcessBeside hider(ProcessBeside::Dumpable::No, hidden);
        if (hider.pid() < 0) return "the hiding holder did not start";
        if (!hasOpen({hidden})) failures += "held by a process that hid its descriptors, it reads closed; ";
        return failures;
    });
    SORVI_EXPECT_CHILD_HELD(outcome);
}

// The check Coding Agents and Editor Chats ask, of a transcript on a share that stopped answering
// (a FUSE stand-in whose daemon is stopped): it answers "open" within its deadline instead of
// waiting with the share, and a transcript on a local disk is answered meanwhile.
TEST(CodingAgentProcessesTest, HasOpenNeverWaitsOnAStoppedShare) {
    TempDir dir("agent-open-share");
    dir.makeDir("source");
    dir.makeDir("share");
    dir.writeFile("local.jsonl", "l");
    const sorvi::testing::ChildOutcome outcome = sorvi::testing::runInChild([&]() -> std::string {
        if (!sorvi::testing::actsAsRoot()) return "SKIP:" + sorvi::testing::needsRoot("to mount a FUSE share");
        if (std::string isolated = sorvi::testing::enterPrivateMountNamespace(); !isolated.empty()) return isolated;
        sorvi::testing::StoppableShare share(dir / "source", dir / "share");
        if (!share.unavailable().empty()) return "SKIP:" + share.unavailable();
        const std::string shared = dir / "share/session.jsonl";
        const int made = ::open(shared.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (made < 0 || ::close(made) != 0) return "cannot make the transcript on the share";

        share.stop();
        std::string failures;
        auto onShare = std::async(std::launch::async, [&] { return hasOpen({shared}); });
        if (share.waitingRequests() >= 0 && !sorvi::testing::waitUntil([&] { return share.waitingRequests() > 0; })) {
            failures += "the check never reached the share; ";
        }
        auto local = std::async(std::launch::async, [&] { return hasOpen({dir / "local.jsonl"}); });
        if (local.wait_for(std::chrono::seconds(15)) != std::future_status::ready) {
            failures += "the check of a local transcript waited on the stopped share; ";
        } else if (local.get()) {
            failures += "a local transcript nobody holds reads open; ";
        }
        if (onShare.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
            failures += "the check of the transcript on the stopped share never answered; ";
        } else if (!onShare.get()) {
            failures += "the transcript on the stopped share reads closed; ";
        }
        share.resume();
        return failures;
    });
    SORVI_EXPECT_CHILD_HELD(outcome);
}

}  // namespace
}  // namespace sorvi::codingagents
