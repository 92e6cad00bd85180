#include "core/system-status/ProcessList.h"

#include <gtest/gtest.h>

#include "platform/ProcReader.h"
#include "platform/testing/FakeProcessTable.h"
#include "platform/testing/TempDir.h"

namespace sorvi::status {
namespace {

TEST(ProcessListTest, ParsesRecordedPsOutput) {
    constexpr const char* kPs =
        "    1     0   0.0  0.1 /sbin/launchd\n"
        "  412     1  12.5  2.3 /Applications/Google Chrome.app/Contents/MacOS/Google Chrome\n"
        "  500   5.0   1.2 /usr/bin/odd\n"
        "  abc     1   0.0  0.0 /bin/bad\n"
        "\n"
        "  733     1   0.0  0.0 /\n";
    auto rows = parseProcessSnapshot(kPs);
    ASSERT_EQ(rows.size(), 4u);

    EXPECT_EQ(rows[0].pid, 1);
    EXPECT_EQ(rows[0].ppid, 0);
    EXPECT_EQ(rows[0].cpu, 0.0);
    EXPECT_EQ(rows[0].memory, 0.1);
    EXPECT_EQ(rows[0].command, "/sbin/launchd");
    EXPECT_EQ(rows[0].name, "launchd");

    EXPECT_EQ(rows[1].command, "/Applications/Google Chrome.app/Contents/MacOS/Google Chrome");
    EXPECT_EQ(rows[1].name, "Google Chrome");

    // The second column is not an integer: four-column form.
    EXPECT_EQ(rows[2].pid, 500);
    EXPECT_FALSE(rows[2].ppid.has_value());
    EXPECT_EQ(rows[2].cpu, 5.0);
    EXPECT_EQ(rows[2].memory, 1.2);
    EXPECT_EQ(rows[2].name, "odd");

    EXPECT_EQ(rows[3].name, "/");  // empty last component: the whole command
}

TEST(ProcessListTest, SortsBusiestFirstKeepingPsOrder) {
    std::vector<SystemReport::ProcessInfo> rows(4);
    rows[0].pid = 1;
    rows[0].cpu = 1.0;
    rows[1].pid = 2;  // no share: counts as 0
    rows[2].pid = 3;
    rows[2].cpu = 1.0;
    rows[3].pid = 4;
    rows[3].cpu = 0.0;
    sortBusiestFirst(rows);
    std::vector<std::int64_t> order;
    for (const auto& row : rows) order.push_back(*row.pid);
    EXPECT_EQ(order, (std::vector<std::int64_t>{1, 3, 2, 4}));
}

// A /proc that says 1,000 s since boot and 1,000,000 kB of memory, and a process table in memory.
struct SamplerSetup {
    sorvi::testing::TempDir root;
    platform::ProcReader proc{procFiles(root)};
    platform::testing::FakeProcessTable table;

    static std::string procFiles(const sorvi::testing::TempDir& dir) {
        dir.writeFile("uptime", "1000.00 3000.00\n");
        dir.writeFile("meminfo", "MemTotal: 1000000 kB\n");
        return dir.path();
    }
};

TEST(ProcessListTest, SamplerComputesSharesBetweenListings) {
    SamplerSetup setup;
    platform::ProcReader& proc = setup.proc;
    platform::testing::FakeProcessTable& table = setup.table;
    platform::ProcessRecord busy;
    busy.pid = 300;
    busy.ppid = 1;
    busy.comm = "busy";
    busy.executable = "/usr/bin/busy";
    busy.startTicks = 50000;  // started at 500 s, so 500 s old
    busy.cpuTicks = 25000;    // 250 s of processor time: 50 % over its life
    busy.rssBytes = 102400000;
    table.add(busy);
    platform::ProcessRecord kernel;
    kernel.pid = 2;
    kernel.comm = "kthreadd";
    table.add(kernel);

    auto now = std::chrono::steady_clock::time_point{};
    ProcessListSampler sampler(table, proc, [&] { return now; });
    auto first = sampler.sample();
    ASSERT_EQ(first.rows.size(), 2u);
    EXPECT_EQ(first.rows[0].pid, 300);
    EXPECT_DOUBLE_EQ(*first.rows[0].cpu, 50.0);
    EXPECT_DOUBLE_EQ(*first.rows[0].memory, 10.0);
    EXPECT_EQ(first.rows[0].name, "busy");
    EXPECT_EQ(first.rows[1].name, "kthreadd");
    EXPECT_EQ(first.rows[1].command, "kthreadd");
    EXPECT_EQ(first.startTicks.at(300), 50000u);

    // 3 s later it used 150 ticks = 1.5 s: 50 % of one core since the last listing.
    now += std::chrono::seconds(3);
    busy.cpuTicks += 150;
    table.add(busy);
    EXPECT_DOUBLE_EQ(*sampler.sample().rows[0].cpu, 50.0);

    // Same pid, new process (other start time): its lifetime average, not a delta.
    now += std::chrono::seconds(3);
    busy.startTicks = 99000;  // 990 s: 10 s old
    busy.cpuTicks = 100;      // 1 s
    table.add(busy);
    EXPECT_DOUBLE_EQ(*sampler.sample().rows[0].cpu, 10.0);
}

TEST(ProcessListTest, AProcessKeepsItsNameUntilItRunsAnotherProgramOrItsPidIsTakenOver) {
    SamplerSetup setup;
    platform::ProcReader& proc = setup.proc;
    platform::testing::FakeProcessTable& table = setup.table;
    platform::ProcessRecord shell;
    shell.pid = 40;
    shell.comm = "sh";
    shell.executable = "/usr/bin/sh";
    shell.startTicks = 1000;
    table.add(shell);
    platform::ProcessRecord kernel;
    kernel.pid = 2;
    kernel.comm = "kthreadd";
    table.add(kernel);
    ProcessListSampler sampler(table, proc);
    const auto nameOf = [](const ProcessListing& listing, std::int64_t pid) {
        for (const auto& row : listing.rows) {
            if (row.pid == pid) return row.command.value_or("") + " | " + row.name.value_or("");
        }
        return std::string("absent");
    };

    const auto first = sampler.sample();
    EXPECT_EQ(nameOf(first, 40), "/usr/bin/sh | sh");
    EXPECT_EQ(nameOf(first, 2), "kthreadd | kthreadd");
    // Seen again unchanged: the same names (the kernel thread without an executable included).
    const auto second = sampler.sample();
    EXPECT_EQ(nameOf(second, 40), "/usr/bin/sh | sh");
    EXPECT_EQ(nameOf(second, 2), "kthreadd | kthreadd");

    // The shell runs another program in place (exec): same pid and start time, new short name.
    shell.comm = "python3";
    shell.executable = "/usr/bin/python3";
    table.add(shell);
    EXPECT_EQ(nameOf(sampler.sample(), 40), "/usr/bin/python3 | python3");

    // Another process takes the pid over with the same short name: a new start time.
    shell.startTicks = 2000;
    shell.executable = "/opt/other/python3";
    table.add(shell);
    EXPECT_EQ(nameOf(sampler.sample(), 40), "/opt/other/python3 | python3");
}

}  // namespace
}  // namespace sorvi::status
