/*
 * Checks the readers of /proc, /sys, volumes and network interfaces. Most tests write recorded
 * files into a temporary directory and pass it as the root, which makes exact values and malformed
 * input possible on any machine. Signalling needs a real process, so that test forks one, and the
 * last test asks the running system and expects only what holds on any Linux host. A common rule
 * is that a missing detail is left absent instead of becoming zero.
 */
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/NetworkInterfaceSource.h"
#include "platform/ProcReader.h"
#include "platform/ProcessTable.h"
#include "platform/SysfsReader.h"
#include "platform/VolumeSpaceProbe.h"
#include "platform/testing/TempDir.h"

namespace sorvi::platform {
namespace {

// A recorded stat line of a process whose name holds ") (" and spaces.
constexpr const char* kTrickyStat =
    "4242 (we) (ird name) S 1 4242 4242 0 -1 4194560 1500 0 3 0 250 75 0 0 20 0 4 0 987654 "
    "123456789 2048 18446744073709551615 1 1 0 0 0 0 0 4096 17663 0 0 0 17 3 0 0 0 0 0\n";

TEST(ProcStatTest, ParsesFieldsAfterTheLastParenthesis) {
    // The name itself holds a closing parenthesis, so only the last one ends it. Stopping at the
    // first would give "we" and shift every later field.
    auto fields = parseProcStat(kTrickyStat);
    ASSERT_TRUE(fields.ok()) << fields.error().describe();
    EXPECT_EQ(fields->pid, 4242);
    EXPECT_EQ(fields->comm, "we) (ird name");
    EXPECT_EQ(fields->state, 'S');
    EXPECT_EQ(fields->ppid, 1);
    EXPECT_EQ(fields->pgrp, 4242);
    EXPECT_EQ(fields->userTicks, 250u);
    EXPECT_EQ(fields->systemTicks, 75u);
    EXPECT_EQ(fields->startTicks, 987654u);
    EXPECT_EQ(fields->rssPages, 2048);

    // In turn: no text, no parentheses, a pid that is not a number, and a line that ends before
    // the needed fields.
    for (const char* broken : {"", "12 no-parens S 1", "x (a) S 1 2 3", "7 (short) S 1 2 3 4"}) {
        EXPECT_FALSE(parseProcStat(broken).ok()) << broken;
    }
}

TEST(ProcStatTest, ReadsOwnerFromStatus) {
    // The Uid row lists the real, effective, saved and file system ids in that order, so 1000 and
    // 0 describe a program running with root's rights for user 1000.
    auto owner = parseProcStatusOwner("Name:\tsleep\nUmask:\t0022\nUid:\t1000\t0\t1000\t1000\nGid:\t5\t5\t5\t5\n");
    ASSERT_TRUE(owner.ok());
    EXPECT_EQ(owner->realUid, 1000u);
    EXPECT_EQ(owner->effectiveUid, 0u);
    EXPECT_FALSE(parseProcStatusOwner("Name:\tx\n").ok());
    EXPECT_FALSE(parseProcStatusOwner("Uid:\tabc\n").ok());
}

TEST(ProcessTableTest, ReadsRecordedProcRoot) {
    sorvi::testing::TempDir root;
    root.writeFile("4242/stat", kTrickyStat);
    root.writeFile("4242/status", "Name:\tweird\nUid:\t1000\t1000\t1000\t1000\n");
    // Arguments in cmdline each end in a NUL, so the length is given: 9 + 1 + 6 + 1 = 17.
    root.writeFile("4242/cmdline", std::string("/opt/tool\0--flag\0", 17));
    root.writeFile("17/stat", "17 (kthreadd) S 0 0 0 0 -1 0 0 0 0 0 0 0 0 0 20 0 1 0 2 0 0 0\n");
    root.writeFile("self/ignored", "");
    root.writeFile("sys/kernel/pid_max", "32768\n");
    LinuxProcessTable table{ProcReader(root.path())};

    auto pids = table.pids();
    ASSERT_TRUE(pids.ok());
    // Only numeric names count as processes, so self and sys are skipped. The order is numeric
    // too: 17 comes before 4242.
    EXPECT_EQ(*pids, (std::vector<std::int64_t>{17, 4242}));
    // The kernel's pid_max is one above the highest pid it hands out.
    EXPECT_EQ(table.maximumPid(), 32767);

    auto record = table.read(4242, ProcessTable::Detail::Owner);
    ASSERT_TRUE(record.ok()) << record.error().describe();
    // User and system time together: 250 + 75.
    EXPECT_EQ(record->cpuTicks, 325u);
    // The stat line counts resident memory in pages, so with 4096-byte pages this is 8388608
    // bytes.
    EXPECT_EQ(record->rssBytes, 2048 * ::sysconf(_SC_PAGESIZE));
    // The recorded directory has no exe link. That leaves the field absent without failing the
    // whole read.
    EXPECT_FALSE(record->executable.has_value());
    EXPECT_EQ(record->firstArgument, "/opt/tool");
    ASSERT_TRUE(record->owner.has_value());
    EXPECT_EQ(record->owner->realUid, 1000u);

    // The stat fields alone: the same times, nothing else read.
    auto stat = table.read(4242, ProcessTable::Detail::Stat);
    ASSERT_TRUE(stat.ok());
    EXPECT_EQ(stat->startTicks, record->startTicks);
    EXPECT_EQ(stat->cpuTicks, 325u);
    EXPECT_FALSE(stat->firstArgument.has_value());
    EXPECT_FALSE(stat->owner.has_value());

    // Pid 17 is recorded like a kernel thread, with neither cmdline nor exe, and must still be
    // listed.
    auto thread = table.read(17, ProcessTable::Detail::Listing);
    ASSERT_TRUE(thread.ok());
    EXPECT_FALSE(thread->executable.has_value());
    EXPECT_FALSE(thread->firstArgument.has_value());
    EXPECT_FALSE(table.read(99, ProcessTable::Detail::Listing).ok());
}

TEST(ProcessTableTest, SignalsOnlyTheListedProcess) {
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::pause();
        ::_exit(0);
    }
    LinuxProcessTable table;
    auto record = table.read(child, ProcessTable::Detail::Owner);
    ASSERT_TRUE(record.ok());
    EXPECT_EQ(record->owner->realUid, ::getuid());

    // A start time that does not match is a recycled pid: refused, nothing sent.
    auto stale = table.signal(child, record->startTicks + 1, SIGTERM);
    ASSERT_FALSE(stale.ok());
    EXPECT_EQ(stale.error().code, ESRCH);
    // Zero from waitpid with WNOHANG means that the child is still running, so no SIGTERM reached
    // it.
    EXPECT_EQ(::waitpid(child, nullptr, WNOHANG), 0);

    // To kill(), 0 means the caller's own process group and -1 every process it may signal. The
    // large values would become such numbers in a 32-bit pid_t: 2^32 turns into 0 and INT32_MAX +
    // 1 into a negative number.
    for (std::int64_t bad : {std::int64_t{0}, std::int64_t{-1}, std::int64_t{1} << 32, std::int64_t{INT32_MAX} + 1}) {
        auto refused = table.signal(bad, 0, SIGTERM);
        ASSERT_FALSE(refused.ok());
        EXPECT_EQ(refused.error().code, EINVAL) << bad;
    }

    ASSERT_TRUE(table.signal(child, record->startTicks, SIGTERM).ok());
    int status = 0;
    // Until it is reaped, an ended child stays in /proc as a zombie and would still be found.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    // Reaped: it is gone now.
    auto gone = table.signal(child, record->startTicks, SIGTERM);
    ASSERT_FALSE(gone.ok());
    EXPECT_EQ(gone.error().code, ESRCH);
}

TEST(SysfsReaderTest, ReadsRecordedSysfs) {
    sorvi::testing::TempDir root;
    root.writeFile("class/dmi/id/product_name", "ThinkPad X1 Carbon Gen 11\n");
    root.writeFile("class/dmi/id/product_version", "\n");
    root.writeFile("class/power_supply/BAT0/uevent", "POWER_SUPPLY_NAME=BAT0\nPOWER_SUPPLY_TYPE=Battery\n");
    root.writeFile("class/power_supply/AC/uevent", "POWER_SUPPLY_NAME=AC\nPOWER_SUPPLY_TYPE=Mains\n");
    root.writeFile("class/net/eth0/statistics/rx_bytes", "18446744073709551000\n");
    root.writeFile("class/net/eth0/statistics/tx_bytes", "garbage\n");
    root.writeFile("block/nvme0n1/device/model", "disk");
    root.makeDir("block/loop0");
    SysfsReader sysfs(root.path());

    EXPECT_EQ(sysfs.dmiField("product_name"), "ThinkPad X1 Carbon Gen 11");
    EXPECT_EQ(sysfs.dmiField("product_version"), std::nullopt);
    // The name becomes part of a path, so one that climbs out of the directory has to give
    // nothing.
    EXPECT_EQ(sysfs.dmiField("../../../etc/passwd"), std::nullopt);

    auto supplies = sysfs.powerSupplies();
    ASSERT_EQ(supplies.size(), 2u);
    // Sorted by name, although BAT0 was written first.
    EXPECT_EQ(supplies[0].name, "AC");
    EXPECT_EQ(supplies[1].name, "BAT0");

    auto counters = sysfs.interfaceCounters("eth0");
    // This count is above the int64 maximum, so it survives only as an unsigned number.
    EXPECT_EQ(counters.rxBytes, 18446744073709551000ull);  // full 64 bits
    EXPECT_EQ(counters.txBytes, std::nullopt);            // unreadable stays absent, not 0
    auto missing = sysfs.interfaceCounters("wlan9");
    EXPECT_FALSE(missing.rxBytes.has_value());

    auto devices = sysfs.blockDevices();
    ASSERT_EQ(devices.size(), 2u);
    EXPECT_EQ(devices[0].name, "loop0");
    // What tells the two apart in this tree is the device directory, which loop0 lacks.
    EXPECT_FALSE(devices[0].physical);
    EXPECT_EQ(devices[1].name, "nvme0n1");
    EXPECT_TRUE(devices[1].physical);
}

TEST(SystemReadersTest, LiveSourcesAnswerOnThisMachine) {
    ProcReader proc;
    auto stat = proc.stat();
    ASSERT_TRUE(stat.ok());
    // The space matters: it matches the line for all processors together and not cpu0.
    EXPECT_EQ(stat->rfind("cpu ", 0), 0u);

    auto root = statVolumeSpace("/");
    ASSERT_TRUE(root.ok());
    EXPECT_GT(root->totalBytes, 0);
    EXPECT_LE(root->availableBytes, root->totalBytes);
    LinuxVolumeSpaceProbe probe;
    auto viaThread = probe.space("/", true);
    ASSERT_TRUE(viaThread.ok());
    // Only the total is compared, since free space can change between the two calls.
    EXPECT_EQ(viaThread->totalBytes, root->totalBytes);
    EXPECT_FALSE(probe.space("/nonexistent-sorvi-mount", true).ok());

    LinuxNetworkInterfaceSource network;
    auto entries = network.entries();
    ASSERT_TRUE(entries.ok());
    bool sawLoopback = false;
    for (const auto& entry : *entries) sawLoopback |= entry.loopback;
    EXPECT_TRUE(sawLoopback);
}

}  // namespace
}  // namespace sorvi::platform
