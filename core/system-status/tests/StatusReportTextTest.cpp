#include "core/system-status/StatusReportText.h"

#include <gtest/gtest.h>

#include <string>

namespace sorvi::status {
namespace {

// The line the report gives for one figure ("trash         16 KB").
std::string lineOf(const std::string& text, const std::string& key) {
    const std::size_t at = text.find("\n" + key + " ");
    if (at == std::string::npos) return {};
    const std::size_t end = text.find('\n', at + 1);
    std::string line = text.substr(at + 1, end - at - 1);
    line.erase(0, line.find_first_not_of(' ', key.size()));
    return line;
}

// The Trash reads like every other size: formatted, "0 KB" when empty, "unknown" only when
// it could not be measured.
TEST(StatusReportTextTest, WritesTheTrashAsASize) {
    const struct {
        std::optional<std::int64_t> bytes;
        std::optional<bool> approximate;
        std::string line;
    } cases[] = {
        {16'384, false, "16 KB"},
        {2'500'000, true, "2.5 MB (at least)"},
        {0, std::nullopt, "0 KB"},
        {std::nullopt, std::nullopt, "unknown"},
    };
    for (const auto& c : cases) {
        SystemReport report;
        report.trashSize = c.bytes;
        report.trashApprox = c.approximate;
        EXPECT_EQ(lineOf("\n" + describeReport(report), "trash"), c.line) << c.bytes.value_or(-1);
    }
}

// Memory, swap and disks are written by the window's rule for sizes (decimal units, two digits
// for GB), so the tool and the window give one figure for one size.
TEST(StatusReportTextTest, WritesMemoryAndDisksAsTheWindowWritesSizes) {
    SystemReport report;
    report.memory = SystemReport::Memory{};
    report.memory->used = 25'270'000'000;
    report.memory->total = 102'750'000'000;
    report.memory->usedPercent = 24.6;
    report.memory->pressure = "normal";
    report.memory->swapUsed = 0;
    report.memory->swapTotal = 2'147'483'648;
    SystemReport::Disk disk;
    disk.name = "nvme0n1p2";
    disk.mount = "/";
    disk.fstype = "ext4";
    disk.used = 35'500'000'000;
    disk.total = 1'000'204'886'016;
    SystemReport::Disk unmeasured;
    unmeasured.name = "sdb1";
    unmeasured.mount = "/media/usb";
    unmeasured.fstype = "vfat";
    unmeasured.used = 512'000;
    unmeasured.external = true;
    report.disks = std::vector<SystemReport::Disk>{disk, unmeasured};
    const std::string text = "\n" + describeReport(report);
    EXPECT_EQ(lineOf(text, "memory"), "25.27 GB of 102.75 GB (24.6 %, normal)");
    EXPECT_EQ(lineOf(text, "swap"), "0 KB of 2.15 GB");
    EXPECT_EQ(lineOf(text, "disk"), "nvme0n1p2 at / (ext4): 35.5 GB of 1 TB used");
    EXPECT_NE(text.find("\ndisk          sdb1 at /media/usb (vfat): 512 KB of unknown used, external\n"), std::string::npos)
        << text;
}

}  // namespace
}  // namespace sorvi::status
