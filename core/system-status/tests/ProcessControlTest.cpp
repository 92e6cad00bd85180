/*
 * Checks which processes ProcessControl agrees to end, which refusal it gives for the rest, and
 * which signal goes out. The first three tests run it on an in-memory process table that records
 * signals, with kSelf as the caller; the last two run it on the real Linux table against forked
 * children. In both settings an empty result from terminate means the signal was sent, and a
 * ProcessControlFailure means it was not. A forked child has to be reaped with waitpid before its
 * test ends, or it stays behind.
 */
#include "core/system-status/ProcessControl.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/testing/ChildRun.h"
#include "platform/testing/FakeProcessTable.h"
#include "platform/testing/Superuser.h"

namespace sorvi::status {
namespace {

using Kind = ProcessControlFailure::Kind;

// The pid and the process group are different numbers, so refusing the group's leader is checked
// apart from refusing the caller itself.
const platform::CurrentProcess kSelf{5000, 4990, 1000, 1000};

// A pgrp of 0 makes the process the leader of its own group: processOf(7000, 1000) gets group
// 7000, which is not the caller's. The uid fills both owner fields.
platform::ProcessRecord processOf(std::int64_t pid, std::uint32_t uid, std::uint64_t start = 777, std::int64_t pgrp = 0) {
    platform::ProcessRecord record;
    record.pid = pid;
    record.pgrp = pgrp == 0 ? pid : pgrp;
    record.startTicks = start;
    record.owner = platform::ProcessOwner{uid, uid};
    return record;
}

TEST(ProcessControlTest, RefusesBeforeSendingAnything) {
    platform::testing::FakeProcessTable table;
    // Makes 4194304 the first pid out of range.
    table.setMaximumPid(4194303);
    table.add(processOf(7000, 1000));
    table.add(processOf(7001, 65534));                 // another user
    table.add(processOf(7002, 1000, 777, kSelf.pgrp));  // in our own process group
    table.add(processOf(kSelf.pgrp, 1000));
    ProcessControl control(table, kSelf);

    struct Case {
        std::int64_t pid;
        std::optional<std::uint64_t> listedStart;
        Kind expected;
    };
    // Pids 1, 100 and kSelf.pid have no record in the table, yet they are expected as
    // SystemProcess or SelfProcess, not NoSuchProcess. Those rules therefore have to win over a
    // failed lookup.
    const Case cases[] = {
        {0, {}, Kind::InvalidPID},
        {-1, {}, Kind::InvalidPID},
        {(std::int64_t{1} << 32) - 1, {}, Kind::InvalidPID},  // would wrap to -1 as a 32-bit pid
        {std::int64_t{1} << 32, {}, Kind::InvalidPID},        // would wrap to 0
        {4194304, {}, Kind::InvalidPID},                      // above pid_max
        {1, {}, Kind::SystemProcess},
        {100, {}, Kind::SystemProcess},
        {kSelf.pid, {}, Kind::SelfProcess},
        {kSelf.pgrp, {}, Kind::SelfProcess},
        {7002, {}, Kind::SelfProcess},
        {7001, {}, Kind::NotPermitted},
        {7000, 778, Kind::NoSuchProcess},  // the pid now belongs to a newer process
        {7003, {}, Kind::NoSuchProcess},
    };
    for (const Case& c : cases) {
        auto failure = control.terminate(c.pid, false, c.listedStart);
        ASSERT_TRUE(failure.has_value()) << c.pid;
        EXPECT_EQ(failure->kind, c.expected) << c.pid;
    }
    // One check after the loop is enough, because a signal sent by an earlier case would still be
    // in the list.
    EXPECT_TRUE(table.sent().empty());
}

TEST(ProcessControlTest, SendsTermOrKillAndMapsErrors) {
    platform::testing::FakeProcessTable table;
    table.add(processOf(7000, 1000));
    table.add(processOf(7004, 1000));
    // The owner of 7004 matches the caller, so the NotPermitted expected below can only come from
    // the EPERM of the signal itself.
    table.failSignal(7004, EPERM);
    ProcessControl control(table, kSelf);
    // 777 is the default start time of processOf, so the listed process is the running one. The
    // next call passes no start time and is accepted without that comparison.
    EXPECT_FALSE(control.terminate(7000, false, 777).has_value());
    EXPECT_FALSE(control.terminate(7000, true).has_value());
    ASSERT_EQ(table.sent().size(), 2u);
    EXPECT_EQ(table.sent()[0].signo, SIGTERM);
    EXPECT_EQ(table.sent()[1].signo, SIGKILL);
    EXPECT_EQ(control.terminate(7004, false), (ProcessControlFailure{Kind::NotPermitted}));
}

TEST(ProcessControlTest, CanTerminateAndMessages) {
    platform::testing::FakeProcessTable table;
    ProcessControl control(table, kSelf);
    EXPECT_FALSE(control.canTerminate(std::nullopt));
    for (std::int64_t pid : {std::int64_t{0}, std::int64_t{1}, std::int64_t{100}, kSelf.pid}) {
        EXPECT_FALSE(control.canTerminate(pid)) << pid;
    }
    // The table is empty, so canTerminate answers from the pid alone; 101 is the first pid past
    // the refused system range.
    EXPECT_TRUE(control.canTerminate(101));

    EXPECT_EQ(ProcessControlFailure{Kind::NoSuchProcess}.errorDescription(),
              (scan::LocalizedText{"进程已经不存在。", "Process no longer exists."}));
    EXPECT_EQ((ProcessControlFailure{Kind::Unknown, 22}.errorDescription().en), "Failed to terminate process (code 22).");
    EXPECT_EQ((ProcessControlFailure{Kind::Unknown, 22}.errorDescription().zh), "结束进程失败 (代码 22)。");
    EXPECT_EQ(ProcessControlFailure{Kind::SystemProcess}.errorDescription().zh, "这是系统进程,不允许结束。");
    // The error code takes part in the comparison.
    EXPECT_NE((ProcessControlFailure{Kind::Unknown, 1}), (ProcessControlFailure{Kind::Unknown, 2}));
}

// A child in its own process group, optionally running as another user.
pid_t spawnSleeper(std::optional<uid_t> dropTo) {
    // Parent and child both call setpgid, so the child has left the test's group when this
    // returns, whichever of them runs first. In the test's own group it would be refused as
    // SelfProcess. If fork fails, -1 is returned and the caller's ASSERT_GT stops the test.
    pid_t child = ::fork();
    if (child == 0) {
        ::setpgid(0, 0);
        // A child that cannot change its user exits at once instead of going on under the test's
        // user.
        if (dropTo && ::setuid(*dropTo) != 0) ::_exit(3);
        ::pause();
        ::_exit(0);
    }
    ::setpgid(child, child);
    return child;
}

TEST(ProcessControlTest, EndsARealChildOnlyWhenItIsTheListedOne) {
    platform::LinuxProcessTable table;
    ProcessControl control(table);
    pid_t child = spawnSleeper(std::nullopt);
    ASSERT_GT(child, 0);
    auto record = table.read(child, platform::ProcessTable::Detail::Listing);
    ASSERT_TRUE(record.ok());

    // A start time 5 ticks off stands for a listing made when the pid belonged to another process.
    auto reused = control.terminate(child, false, record->startTicks + 5);
    ASSERT_TRUE(reused.has_value());
    EXPECT_EQ(reused->kind, Kind::NoSuchProcess);
    EXPECT_EQ(::waitpid(child, nullptr, WNOHANG), 0);  // still running

    EXPECT_FALSE(control.terminate(child, false, record->startTicks).has_value());
    int status = 0;
    // Blocks until the child has ended, which also reaps it.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
}

// Root is needed to start a child as another user. The kernel would let root signal that child, so
// the refusal has to come from ProcessControl's own check of the owner.
TEST(ProcessControlTest, RefusesAProcessOfAnotherUser) {
    if (!sorvi::testing::actsAsRoot()) GTEST_SKIP() << sorvi::testing::needsRoot("a process of another user");
    platform::LinuxProcessTable table;
    ProcessControl control(table);
    pid_t child = spawnSleeper(sorvi::testing::kUnprivilegedUser);
    ASSERT_GT(child, 0);
    // Wait until the child has dropped its privileges.
    for (int i = 0; i < 200; ++i) {
        // 200 tries with 5 ms pauses allow about one second. Before setuid the child still has the
        // test's user, and terminate would not refuse it.
        auto record = table.read(child, platform::ProcessTable::Detail::Owner);
        if (record && record->owner && record->owner->realUid == sorvi::testing::kUnprivilegedUser) break;
        ::usleep(5000);
    }
    auto failure = control.terminate(child, true);
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->kind, Kind::NotPermitted);
    EXPECT_EQ(::waitpid(child, nullptr, WNOHANG), 0);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
}

}  // namespace
}  // namespace sorvi::status
