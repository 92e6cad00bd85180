/*
 * Checks how raw Linux counters and text become processor and memory figures. Processor usage
 * needs two readings of /proc/stat: each is parsed into ticks per core, and the difference between
 * them gives the shares. When no measured usage is available, assembleCPU estimates it from the
 * load average. Memory takes a single reading of /proc/meminfo, and a separate parser reads swap
 * figures from vm.swapusage text. Through all of it, a figure that cannot be derived is mostly
 * left absent, so that it is not mistaken for a real 0.
 */
#include "core/system-status/ProcessorMemory.h"

#include <gtest/gtest.h>

#include "platform/ProcReader.h"
#include "platform/testing/TempDir.h"

namespace sorvi::status {
namespace {

// Recorded from a 4-core machine, then the same machine 200 ms later.
constexpr const char* kStatBefore =
    "cpu  10132153 290696 3084719 46828483 16683 0 25195 0 0 0\n"
    "cpu0 1393280 32966 572056 13366987 5364 0 23745 0 0 0\n"
    "cpu1 1335961 30350 469638 1434337 2004 0 422 5 0 0\n"
    "intr 1462898 46 0 0\n"
    "ctxt 123456\n";
// Between the readings cpu0 gains 20 user and 10 idle ticks, and cpu1 gains 10 system and 30 idle
// ticks.
constexpr const char* kStatAfter =
    "cpu  10132183 290696 3084729 46828543 16683 0 25195 0 0 0\n"
    "cpu0 1393300 32966 572056 13366997 5364 0 23745 0 0 0\n"
    "cpu1 1335961 30350 469648 1434367 2004 0 422 5 0 0\n"
    "intr 1462898 46 0 0\n";

TEST(ProcessorSamplingTest, ComputesTickUsageFromProcStat) {
    auto before = parseProcStatTicks(kStatBefore);
    auto after = parseProcStatTicks(kStatAfter);
    ASSERT_TRUE(before && after);
    // Two entries for three cpu lines: the aggregate line is not taken as a core.
    ASSERT_EQ(before->size(), 2u);
    // system folds irq+softirq+steal, idle folds iowait.
    EXPECT_EQ((*before)[1], (CPUTicks{1335961, 469638 + 422 + 5, 1434337 + 2004, 30350}));

    auto usage = usageBetween(*before, *after);
    ASSERT_TRUE(usage);
    // cpu0: 20 busy of 30; cpu1: 10 busy of 40; overall 30 of 70.
    ASSERT_EQ(usage->perCore.size(), 2u);
    EXPECT_NEAR(usage->perCore[0], 66.6667, 1e-3);
    EXPECT_DOUBLE_EQ(usage->perCore[1], 25.0);
    // The aggregate line moved by 40 busy ticks of 100, which would give 40 %. Expecting 42.857
    // shows that the overall figure is summed from the per-core lines.
    EXPECT_NEAR(usage->overall, 42.857, 1e-3);

    EXPECT_FALSE(parseProcStatTicks("cpu  1 2 3 4\nintr 5\n"));  // no per-core line
    // One field that is not a number rejects the whole text, so no core is silently missing from
    // the result.
    EXPECT_FALSE(parseProcStatTicks("cpu0 1 x 3 4\n"));
}

TEST(ProcessorSamplingTest, UsageEdgeCases) {
    // The fields are user, system, idle and nice, in that order.
    const std::vector<CPUTicks> still{{100, 50, 1000, 0}, {10, 10, 10, 0}};
    // Nothing moved: no tick data, then the load average decides.
    EXPECT_FALSE(usageBetween(still, still));
    EXPECT_FALSE(usageBetween(still, {still[0]}));  // core count changed
    EXPECT_FALSE(usageBetween({}, {}));

    // A core whose counters went backwards adds nothing and shows 0.
    std::uint64_t busy = 0, total = 0;
    // The second core gains 10 user and 10 idle ticks, so it is 50 % busy. The first core lost
    // ticks and must stay out of busy and total, which are therefore 10 and 20.
    auto perCore = coreUsage(still, {{90, 50, 900, 0}, {20, 10, 20, 0}}, busy, total);
    ASSERT_EQ(perCore.size(), 2u);
    EXPECT_EQ(perCore[0], 0.0);
    EXPECT_EQ(perCore[1], 50.0);
    EXPECT_EQ(busy, 10u);
    EXPECT_EQ(total, 20u);

    LoadAverages load = parseLoadAverage("2.00 1.50 1.25 3/812 99999\n");
    ASSERT_EQ(load.count, 3);
    // Without measured usage the load decides: 2.0 over 8 logical processors is 25 %. The result
    // is marked as estimated and carries no per-core list.
    auto estimated = assembleCPU(load, 8, 4, std::nullopt, std::nullopt, std::nullopt);
    EXPECT_EQ(estimated.usage, 25.0);
    EXPECT_EQ(estimated.perCoreEstimated, true);
    EXPECT_FALSE(estimated.perCore.has_value());
    EXPECT_EQ(estimated.loadAverage, (std::vector<double>{2.0, 1.5, 1.25}));
    EXPECT_EQ(estimated.coreCount, 4);
    EXPECT_EQ(estimated.logicalCPU, 8);
    EXPECT_FALSE(estimated.pCoreCount.has_value());

    load.values[0] = 12.0;
    // 12.0 over 8 processors would be 150 %, so the estimate is capped at 100.
    EXPECT_EQ(assembleCPU(load, 8, std::nullopt, std::nullopt, {}, {}).usage, 100.0);

    LoadAverages two;
    two.count = 2;
    two.values[0] = 1;
    two.values[1] = 2;
    // Measured usage wins over the load, which would have given 1 of 2, or 50 %. With count 2 the
    // third load value was never read, so load15 stays absent.
    auto partial = assembleCPU(two, 2, {}, CoreUsage{40.0, {30.0, 50.0}}, {}, {});
    EXPECT_EQ(partial.usage, 40.0);
    EXPECT_EQ(partial.perCoreEstimated, false);
    EXPECT_TRUE(partial.load5.has_value());
    EXPECT_FALSE(partial.load15.has_value());

    // Without a load there is nothing to estimate from, so usage is absent. A processor count of 0
    // is raised to 1.
    auto none = assembleCPU(parseLoadAverage("garbage"), 0, {}, {}, {}, {});
    EXPECT_FALSE(none.usage.has_value());
    EXPECT_FALSE(none.load1.has_value());
    EXPECT_EQ(none.loadAverage, std::vector<double>{});
    EXPECT_EQ(none.logicalCPU, 1);
}

TEST(ProcessorSamplingTest, CpuInfoGivesModelAndPhysicalCores) {
    constexpr const char* kCpuInfo =
        "processor\t: 0\nmodel name\t: Intel(R) Core(TM) i7-8650U CPU @ 1.90GHz\nphysical id\t: 0\ncore id\t\t: 0\n\n"
        "processor\t: 1\nmodel name\t: Intel(R) Core(TM) i7-8650U CPU @ 1.90GHz\nphysical id\t: 0\ncore id\t\t: 1\n\n"
        "processor\t: 2\nmodel name\t: Intel(R) Core(TM) i7-8650U CPU @ 1.90GHz\nphysical id\t: 0\ncore id\t\t: 0\n\n"
        "processor\t: 3\nmodel name\t: Intel(R) Core(TM) i7-8650U CPU @ 1.90GHz\nphysical id\t: 0\ncore id\t\t: 1\n";
    // Four processors share the id pairs 0/0 and 0/1, so counting distinct pairs of physical and
    // core id gives 2 cores.
    auto facts = parseCpuInfo(kCpuInfo);
    EXPECT_EQ(facts.modelName, "Intel(R) Core(TM) i7-8650U CPU @ 1.90GHz");
    EXPECT_EQ(facts.physicalCores, 2);

    // Without a "model name" line the name comes from "Model", not from "Hardware". Without core
    // ids the physical count is absent, not guessed from the processors.
    auto arm = parseCpuInfo("processor\t: 0\nBogoMIPS\t: 108.00\n\nHardware\t: BCM2835\nModel\t\t: Raspberry Pi 4 Model B Rev 1.4\n");
    EXPECT_EQ(arm.modelName, "Raspberry Pi 4 Model B Rev 1.4");
    EXPECT_FALSE(arm.physicalCores.has_value());
}

TEST(ProcessorSamplingTest, SamplesRecordedProcRootWithInjectedPause) {
    sorvi::testing::TempDir root;
    root.writeFile("stat", kStatBefore);
    root.writeFile("loadavg", "0.50 0.40 0.30 1/100 42\n");
    root.writeFile("cpuinfo", "processor\t: 0\ncore id\t: 0\nprocessor\t: 1\ncore id\t: 1\n");
    platform::ProcReader proc(root.path());
    int pauses = 0;
    // The callback takes the place of the real wait and swaps the file between the two readings.
    // If both readings came before or after the pause, the counters would not differ and there
    // would be no measured usage.
    auto cpu = sampleCPU(proc, [&](std::chrono::milliseconds pause) {
        EXPECT_EQ(pause.count(), 200);
        ++pauses;
        root.writeFile("stat", kStatAfter);  // the second reading sees the later counters
    });
    EXPECT_EQ(pauses, 1);
    ASSERT_TRUE(cpu.usage.has_value());
    EXPECT_NEAR(*cpu.usage, 42.857, 1e-3);
    EXPECT_EQ(cpu.logicalCPU, 2);
    EXPECT_EQ(cpu.coreCount, 2);
    EXPECT_EQ(cpu.load15, 0.30);
}

TEST(MemorySamplingTest, AssemblesMemoryFromMemInfo) {
    constexpr const char* kMemInfo =
        "MemTotal:       16318480 kB\nMemFree:         1172020 kB\nMemAvailable:    9436132 kB\n"
        "Buffers:          412164 kB\nCached:          7609432 kB\nSwapCached:        12345 kB\n"
        "SwapTotal:       2097148 kB\nSwapFree:        1048572 kB\nSReclaimable:     611008 kB\n";
    auto memory = assembleMemory(parseMemInfo(kMemInfo));
    EXPECT_EQ(memory.total, 16318480LL * 1024);
    // Used memory is what is not available, not what is not free: 16318480 - 9436132 = 6882348 kB,
    // or 42.175 % of the total.
    EXPECT_EQ(memory.used, (16318480LL - 9436132LL) * 1024);
    ASSERT_TRUE(memory.usedPercent.has_value());
    EXPECT_NEAR(*memory.usedPercent, 42.175, 1e-3);
    EXPECT_EQ(memory.pressure, "normal");
    // Cached adds buffers and reclaimable slab to the page cache. SwapCached is left out.
    EXPECT_EQ(memory.cached, (7609432LL + 412164LL + 611008LL) * 1024);
    EXPECT_EQ(memory.swapTotal, 2097148LL * 1024);
    EXPECT_EQ(memory.swapUsed, 1048576LL * 1024);

    // No MemAvailable (or unreadable file): figures stay absent, never 0.
    auto partial = assembleMemory(parseMemInfo("MemTotal: 1000 kB\n"));
    EXPECT_EQ(partial.total, 1024000);
    EXPECT_FALSE(partial.used.has_value());
    EXPECT_FALSE(partial.pressure.has_value());
    EXPECT_FALSE(partial.swapTotal.has_value());
    // The total is the exception: with nothing parsed it reads 0.
    EXPECT_EQ(assembleMemory(MemInfo{}).total, 0);
}

TEST(MemorySamplingTest, PressureThresholdsAndSwapText) {
    // Both thresholds belong to the higher level: exactly 82 is already "warn" and exactly 95
    // already "critical".
    const std::pair<double, const char*> cases[] = {
        {81.99, "normal"}, {82.0, "warn"}, {94.99, "warn"}, {95.0, "critical"}};
    for (const auto& [percent, expected] : cases) EXPECT_EQ(memoryPressure(percent), expected) << percent;

    auto swap = parseSwapUsage("vm.swapusage: total = 1024.00M  used = 8.25M  free = 1015.75M  (encrypted)");
    EXPECT_EQ(swap.total, 1073741824);
    // M counts 1048576 bytes, so 8.25M is 8650752.
    EXPECT_EQ(swap.used, 8650752);
    // A figure beyond the 64-bit byte range is left absent instead of wrapping negative.
    auto huge = parseSwapUsage("vm.swapusage: total = 99999999999999999999.00M  used = 8.25M");
    // The value after << is evaluated only when the check fails, that is, only when there is one
    // to dereference.
    EXPECT_FALSE(huge.total.has_value()) << *huge.total;
    EXPECT_EQ(huge.used, 8650752);
    // Figures with a G suffix are left absent, not read as if they were megabytes.
    auto gigabytes = parseSwapUsage("vm.swapusage: total = 2.00G  used = 0.50G");
    EXPECT_FALSE(gigabytes.total.has_value());
    EXPECT_FALSE(gigabytes.used.has_value());
}

}  // namespace
}  // namespace sorvi::status
