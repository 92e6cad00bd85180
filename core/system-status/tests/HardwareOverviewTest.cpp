/*
 * Checks how a machine overview is put together from recorded text and how it becomes the sections
 * a report shows. Profiler output is first parsed into key and value maps, and an overview is
 * built from those maps plus facts gathered elsewhere; on Linux the overview comes from small
 * recorded files and a fake desktop instead. The section builders then turn an overview into
 * display texts. Throughout, a figure that could not be learned has to stay an empty optional,
 * because a 0 would be shown as a real reading.
 */
#include "core/system-status/HardwareOverview.h"

#include <gtest/gtest.h>

#include "platform/ProcReader.h"
#include "platform/SysfsReader.h"
#include "platform/testing/FakeDesktopFacts.h"
#include "platform/testing/TempDir.h"

namespace sorvi::status {
namespace {

// Both recordings hold a "Total Number of Cores" line, 12 for the processor here and 18 for the
// graphics below, so each text is parsed into its own map; a shared map would mix the two counts
// up.
constexpr const char* kHardware =
    "Hardware:\n\n    Hardware Overview:\n\n      Model Name: MacBook Pro\n      Model Identifier: Mac15,3\n"
    "      Chip: Apple M3 Pro\n      Total Number of Cores: 12 (6 performance and 6 efficiency)\n"
    "      Memory: 36 GB\n      Serial Number (system): XYZ\n";
constexpr const char* kDisplays =
    "Graphics/Displays:\n\n    Apple M3 Pro:\n\n      Chipset Model: Apple M3 Pro\n      Type: GPU\n"
    "      Total Number of Cores: 18\n      Displays:\n        Color LCD:\n          Resolution: 3024 x 1964 Retina\n"
    "    Second GPU:\n      Chipset Model: Other\n";

TEST(HardwareOverviewTest, BuildsOverviewFromRecordedProfiler) {
    const auto hardware = parseSystemProfilerFields(kHardware);
    EXPECT_EQ(hardware.count("Hardware"), 0u);  // headings have no value
    EXPECT_EQ(hardware.at("Total Number of Cores"), "12 (6 performance and 6 efficiency)");
    const auto displays = parseSystemProfilerFields(kDisplays);
    EXPECT_EQ(displays.at("Chipset Model"), "Apple M3 Pro");  // the first one listed wins

    // The braces carry the facts that do not come from the profiler: system version, model
    // identifier, a chip name to fall back on, and the refresh rate. The rate is rounded to a
    // whole number, so 59.94 becomes 60.
    auto overview = overviewFromProfiler(hardware, displays, {"14.5", "Mac15,3", "Apple Silicon", 59.94});
    EXPECT_EQ(overview.modelName, "MacBook Pro");
    EXPECT_EQ(overview.chipName, "Apple M3 Pro");
    EXPECT_EQ(overview.gpuCoreCount, 18);
    EXPECT_EQ(overview.displayRefreshRate, 60);

    // An Intel machine: no Chip line, no Model Identifier line.
    auto intel = overviewFromProfiler(parseSystemProfilerFields("      Model Name: MacBook Pro\n"),
                                      parseSystemProfilerFields("      Chipset Model: Intel Iris Plus Graphics\n"),
                                      {"13.6", "MacBookPro16,2", std::nullopt, 0.0});
    EXPECT_EQ(intel.modelIdentifier, "MacBookPro16,2");
    // With no Chip line, the graphics chipset is preferred to the machine facts, which have no
    // chip name here either.
    EXPECT_EQ(intel.chipName, "Intel Iris Plus Graphics");
    EXPECT_FALSE(intel.gpuCoreCount.has_value());
    // A rate of 0.0 means the display did not report one, so it becomes unknown and not 0 Hz.
    EXPECT_FALSE(intel.displayRefreshRate.has_value());
    auto gpu = gpuSection(intel);
    ASSERT_EQ(gpu.size(), 1u);
    // The section appends " GPU" to the chip name, and one entry is listed even though its core
    // count is unknown.
    EXPECT_EQ(gpu[0].name, "Intel Iris Plus Graphics GPU");
    EXPECT_FALSE(gpu[0].coreCount.has_value());
    EXPECT_TRUE(gpuSection(LocalSystemOverview{}).empty());

    EXPECT_EQ(leadingInteger(std::string("10")), 10);
    EXPECT_EQ(leadingInteger(std::string("10 cores")), 10);
    EXPECT_EQ(leadingInteger(std::string("cores")), std::nullopt);
    EXPECT_EQ(leadingInteger(std::nullopt), std::nullopt);
    EXPECT_EQ(osVersionText(14, 5, 0), "14.5");
    EXPECT_EQ(osVersionText(14, 5, 1), "14.5.1");
    EXPECT_EQ(fallbackChipName(std::nullopt, "arm64"), "Apple Silicon");
    // A chip name of blanks counts as absent, so the architecture text is used in its place.
    EXPECT_EQ(fallbackChipName(std::string("  "), "x86_64"), "x86_64");
}

TEST(HardwareOverviewTest, HardwareSectionFigures) {
    LocalSystemOverview overview;
    overview.modelIdentifier = "Mac15,3";
    overview.osVersion = " 14.5 ";
    overview.displayRefreshRate = 120;
    SystemReport::Memory memory;
    memory.total = 17179869184;
    SystemReport::Disk disk;
    disk.total = 994662584320;
    // Sizes are divided by 2^30 and keep one decimal: 17179869184 is exactly 16.0, and
    // 994662584320 gives 926.35, shown as 926.4. The overview has no chip name, so the last
    // argument supplies the processor text.
    auto hardware = hardwareSection(overview, memory, disk, std::string("Apple Silicon"));
    EXPECT_EQ(hardware.model, "Mac15,3");
    EXPECT_EQ(hardware.cpuModel, "Apple Silicon");
    EXPECT_EQ(hardware.totalRAM, "16.0 GB");
    EXPECT_EQ(hardware.diskSize, "926.4 GB");
    EXPECT_EQ(hardware.osVersion, "macOS 14.5");
    EXPECT_EQ(hardware.refreshRate, "120Hz");
    auto bare = hardwareSection(LocalSystemOverview{}, std::nullopt, std::nullopt, std::nullopt);
    // The optionals are tested for presence, so even an empty string in one of them would fail
    // this check.
    EXPECT_FALSE(bare.model || bare.totalRAM || bare.diskSize || bare.osVersion || bare.refreshRate);
}

TEST(HardwareOverviewTest, LinuxOverviewFromRecordedFiles) {
    sorvi::testing::TempDir root;
    root.writeFile("sys/class/dmi/id/product_name", "ThinkPad X1 Carbon Gen 11\n");
    root.writeFile("sys/class/dmi/id/product_sku", "LENOVO_MT_21HM\n");
    root.writeFile("proc/cpuinfo", "processor\t: 0\nmodel name\t: 13th Gen Intel(R) Core(TM) i7-1365U\n");
    root.writeFile("etc/os-release", "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nNAME=\"Debian GNU/Linux\"\nVERSION_ID=\"12\"\n");
    platform::testing::FakeDesktopFacts desktop;
    auto overview = linuxOverview(platform::SysfsReader(root / "sys"), platform::ProcReader(root / "proc"), root / "etc", desktop);
    EXPECT_EQ(overview.modelName, "ThinkPad X1 Carbon Gen 11");
    EXPECT_EQ(overview.modelIdentifier, "LENOVO_MT_21HM");
    EXPECT_EQ(overview.chipName, "13th Gen Intel(R) Core(TM) i7-1365U");
    EXPECT_FALSE(overview.gpuCoreCount.has_value());  // unknown on Linux, not 0
    EXPECT_FALSE(overview.displayRefreshRate.has_value());
    // The text matches NAME joined with VERSION_ID; PRETTY_NAME would have added "(bookworm)". A
    // Linux name also gets no "macOS" prefix.
    EXPECT_EQ(macOSText(overview), "Debian GNU/Linux 12");
    EXPECT_TRUE(gpuSection(overview).empty());  // a processor model is not a graphics name

    desktop.gpuCores = 96;
    desktop.refreshRate = 143.9;
    // The overview copies the desktop facts when it is built, so a second one is needed to see the
    // changed values. 143.9 is rounded to 144.
    auto known = linuxOverview(platform::SysfsReader(root / "sys"), platform::ProcReader(root / "proc"), root / "etc", desktop);
    EXPECT_EQ(known.displayRefreshRate, 144);
    ASSERT_EQ(gpuSection(known).size(), 1u);
    EXPECT_EQ(gpuSection(known)[0].coreCount, 96);
}

}  // namespace
}  // namespace sorvi::status
