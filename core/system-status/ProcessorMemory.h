#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "core/system-report/SystemReport.h"

namespace sorvi::platform {
class ProcReader;
}

namespace sorvi::status {

// One core's cumulative tick counters.
struct CPUTicks {
    std::uint64_t user = 0;
    std::uint64_t system = 0;
    std::uint64_t idle = 0;
    std::uint64_t nice = 0;
    friend bool operator==(const CPUTicks&, const CPUTicks&) = default;
};

// The per-core lines ("cpu0", "cpu1", …) of /proc/stat in kernel order. `system` folds in
// irq, softirq and steal time and `idle` folds in iowait, so busy + idle covers every tick.
// Absent when there is no per-core line or a line does not parse.
[[nodiscard]] std::optional<std::vector<CPUTicks>> parseProcStatTicks(std::string_view text);

// Per-core busy percents between two readings over as many cores as the shorter one has;
// adds each core's busy and total tick deltas (never negative) to `busy` and `total`.
// A core whose total did not grow shows 0.
[[nodiscard]] std::vector<double> coreUsage(const std::vector<CPUTicks>& previous, const std::vector<CPUTicks>& current,
                                            std::uint64_t& busy, std::uint64_t& total);

struct CoreUsage {
    double overall = 0;
    std::vector<double> perCore;
};

// Overall (tick-weighted) and per-core usage between two readings; absent when the readings
// differ in core count, have no cores, or no tick passed at all.
[[nodiscard]] std::optional<CoreUsage> usageBetween(const std::vector<CPUTicks>& previous,
                                                    const std::vector<CPUTicks>& current);

// The load averages as getloadavg gives them: `count` is how many were read (-1 on failure).
struct LoadAverages {
    int count = -1;
    double values[3] = {0, 0, 0};
};

// "0.52 0.58 0.59 1/467 12345" → three averages; anything unreadable gives count -1.
[[nodiscard]] LoadAverages parseLoadAverage(std::string_view text);

// What /proc/cpuinfo tells about the processor.
struct CpuInfoFacts {
    std::optional<std::string> modelName;        // first "model name" (or ARM "Hardware"/"Model")
    std::optional<std::int64_t> physicalCores;  // distinct (physical id, core id) pairs
};
[[nodiscard]] CpuInfoFacts parseCpuInfo(std::string_view text);

// Builds the processor section from its sources: `usage` is the tick usage, else the 1-minute
// load per logical processor (limited to 100), else absent; `perCoreEstimated` is true exactly
// when there are no per-core figures.
[[nodiscard]] SystemReport::CPU assembleCPU(const LoadAverages& load, std::int64_t logicalProcessors,
                                            std::optional<std::int64_t> physicalCores,
                                            const std::optional<CoreUsage>& usage,
                                            std::optional<std::int64_t> performanceCores,
                                            std::optional<std::int64_t> efficiencyCores);

// Samples the processor from /proc: two tick readings `pause` apart (200 ms by default), the
// load averages and the core counts. Blocks for the pause; keeps no state.
[[nodiscard]] SystemReport::CPU sampleCPU(const platform::ProcReader& proc,
                                          const std::function<void(std::chrono::milliseconds)>& sleep,
                                          std::chrono::milliseconds pause = std::chrono::milliseconds(200));

// /proc/meminfo figures in bytes; each absent when its line is missing or unreadable.
struct MemInfo {
    std::optional<std::int64_t> total;
    std::optional<std::int64_t> available;
    std::optional<std::int64_t> buffers;
    std::optional<std::int64_t> cached;
    std::optional<std::int64_t> reclaimableSlab;
    std::optional<std::int64_t> swapTotal;
    std::optional<std::int64_t> swapFree;
};
[[nodiscard]] MemInfo parseMemInfo(std::string_view text);

// The swap line printed by sysctl vm.swapusage ("total = 1024.00M  used = 8.25M  free = …"):
// megabyte figures × 2^20, truncated; a figure in another unit is absent.
struct SwapUsage {
    std::optional<std::int64_t> used;
    std::optional<std::int64_t> total;
};
[[nodiscard]] SwapUsage parseSwapUsage(std::string_view text);

// "critical" from 95 %, "warn" from 82 %, else "normal".
[[nodiscard]] std::string memoryPressure(double usedPercent);

// The memory section: `used` = total − available (what applications hold and the kernel
// cannot give back), `cached` = page cache + buffers + reclaimable slab, swap from the swap
// lines. `total` is always present (0 when unknown, and then nothing is derived from it).
[[nodiscard]] SystemReport::Memory assembleMemory(const MemInfo& info);

[[nodiscard]] SystemReport::Memory sampleMemory(const platform::ProcReader& proc);

}  // namespace sorvi::status
