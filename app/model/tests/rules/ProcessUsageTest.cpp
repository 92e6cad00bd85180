/*
 * Checks the choice of rows for the process list, the removal of one process from a report, and
 * the choice of the disk to show. Rows may lack a pid, a name or a figure, and most of the cases
 * are about what such gaps do to ranking and matching.
 */
#include <gtest/gtest.h>

#include <vector>

#include "app/model/rules/ProcessUsage.h"

namespace sorvi::appmodel {
namespace {

ProcessInfo row(std::optional<std::int64_t> pid, std::optional<double> cpu, std::optional<double> memory,
                std::optional<std::string> name = std::nullopt) {
    ProcessInfo p;
    p.pid = pid;
    p.cpu = cpu;
    p.memory = memory;
    p.name = std::move(name);
    return p;
}

// A row without a pid appears as -1, so its place in the order can still be checked.
std::vector<std::int64_t> pids(const std::vector<ProcessInfo>& rows) {
    std::vector<std::int64_t> out;
    for (const auto& r : rows) out.push_back(r.pid.value_or(-1));
    return out;
}

// Three rows with a limit of 3 come back untouched; sorted by CPU they would be 2, 3, 1.
TEST(ProcessUsageTest, ShortListPassesThroughUnsorted) {
    const std::vector<ProcessInfo> rows{row(1, 1, 9), row(2, 5, 1), row(3, 3, 3)};
    EXPECT_EQ(topProcessUsage(rows, 3), rows);
}

// The limit applies to each ranking, so up to twice as many rows can come back.
TEST(ProcessUsageTest, CpuLeadersThenMemoryLeadersWithoutDuplicates) {
    const std::vector<ProcessInfo> rows{
        row(1, 10, 1), row(2, std::nullopt, 50), row(3, 10, 40), row(4, 30, 2), row(5, 1, 1),
        row(std::nullopt, 0, 30, "same"), row(std::nullopt, 0, 20, "same"), row(std::nullopt, 0, 10, std::nullopt),
        row(std::nullopt, 0, 5, std::nullopt),
    };
    // CPU order (stable): 4, 1, 3, 5, ...; top 2 = 4, 1. Memory top 2 = 2, 3.
    EXPECT_EQ(pids(topProcessUsage(rows, 2)), (std::vector<std::int64_t>{4, 1, 2, 3}));
    // Limit 5: CPU 4,1,3,5,2(missing = 0 first among zeros); memory 2,3,"same",... -> the name row once.
    const auto five = topProcessUsage(rows, 5);
    // The five memory leaders are 2, 3, "same", "same" and a nameless row. The first two are
    // already listed and the second "same" matches by name, so two rows join the five CPU leaders.
    EXPECT_EQ(pids(five), (std::vector<std::int64_t>{4, 1, 3, 5, 2, -1, -1}));
    EXPECT_EQ(five[5].name, "same");
    EXPECT_EQ(five[6].name, std::nullopt) << "one nameless row without a pid";
}

// Both rows with pid 2 go and the row without a pid stays. The total of 77 is not counted down.
TEST(ProcessUsageTest, RemovingAProcessKeepsTheCountAndOtherRows) {
    status::SystemReport report;
    report.procs = 77;
    report.topProcesses = {row(1, 1, 1), row(2, 2, 2), row(std::nullopt, 3, 3, "x"), row(2, 4, 4)};
    const auto copy = removingProcess(report, 2);
    EXPECT_EQ(pids(copy.topProcesses), (std::vector<std::int64_t>{1, -1}));
    EXPECT_EQ(copy.procs, 77);
}

// The result is null when there are no disks, so a caller has to check it. The external disk comes
// first in the list to show that position alone does not win; it is used only when there is no
// internal one.
TEST(ProcessUsageTest, FirstInternalDiskElseFirst) {
    status::SystemReport report;
    EXPECT_EQ(firstInternalDisk(report), nullptr);
    status::SystemReport::Disk usb;
    usb.mount = "/media/usb";
    usb.external = true;
    status::SystemReport::Disk root;
    root.mount = "/";
    report.disks = {{usb, root}};
    EXPECT_EQ(firstInternalDisk(report)->mount, "/");
    report.disks = {{usb}};
    EXPECT_EQ(firstInternalDisk(report)->mount, "/media/usb");
}

}  // namespace
}  // namespace sorvi::appmodel
