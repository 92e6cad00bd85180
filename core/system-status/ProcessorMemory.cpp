/*
 * Turns the kernel's text for processor, load and memory, and a swap usage line, into report
 * figures. The parsers work on text alone and leave absent what they cannot read; the assemble
 * functions then choose between measured values and fallbacks, and the sample functions join the
 * two to a ProcReader. Processor usage needs two readings of the tick counters with a pause
 * between them, because the counters only tell the time spent since boot. Where that fails, usage
 * is estimated from the load average.
 */
#include "core/system-status/ProcessorMemory.h"

#include <algorithm>
#include <regex>
#include <set>
#include <string>

#include "core/scan-model/UnicodeTrim.h"
#include "core/system-status/StatusText.h"
#include "platform/ProcReader.h"
#include "platform/TextFields.h"

namespace sorvi::status {
namespace {

double clampPercent(double value) { return std::clamp(value, 0.0, 100.0); }

std::vector<std::string_view> blankSeparated(std::string_view text) { return platform::splitNonEmpty(text, " \t"); }

}  // namespace

std::optional<std::vector<CPUTicks>> parseProcStatTicks(std::string_view text) {
    std::vector<CPUTicks> cores;
    for (std::string_view line : platform::splitNonEmpty(text, "\n")) {
        // Accepts "cpu0" or "cpu12" but not the summary line, whose fourth character is a space.
        // The length test must come first so that line[3] exists.
        if (line.size() < 4 || line.substr(0, 3) != "cpu" || line[3] < '0' || line[3] > '9') continue;
        const auto fields = blankSeparated(line);
        // One damaged core line discards the whole reading, because cores are later paired by
        // position and a skipped line would shift those after it.
        if (fields.size() < 5) return std::nullopt;
        std::uint64_t value[8] = {};
        // Columns that an older kernel does not print stay 0. Those after the eighth are guest
        // times, which the kernel has already counted in user and nice.
        for (std::size_t i = 1; i < fields.size() && i <= 8; ++i) {
            auto parsed = parseUnsigned(fields[i]);
            if (!parsed) return std::nullopt;
            value[i - 1] = *parsed;
        }
        // user nice system idle iowait irq softirq steal
        cores.push_back(CPUTicks{value[0], value[2] + value[5] + value[6] + value[7], value[3] + value[4], value[1]});
    }
    if (cores.empty()) return std::nullopt;
    return cores;
}

std::vector<double> coreUsage(const std::vector<CPUTicks>& previous, const std::vector<CPUTicks>& current,
                              std::uint64_t& busy, std::uint64_t& total) {
    // Cores are paired by position up to the shorter list. busy and total are added to, not reset,
    // so the caller must start them at 0.
    const std::size_t count = std::min(previous.size(), current.size());
    std::vector<double> usage;
    usage.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint64_t busyBefore = previous[i].user + previous[i].system + previous[i].nice;
        const std::uint64_t busyNow = current[i].user + current[i].system + current[i].nice;
        const std::uint64_t totalBefore = busyBefore + previous[i].idle;
        const std::uint64_t totalNow = busyNow + current[i].idle;
        // A counter that went backwards counts as no progress; a plain unsigned subtraction would
        // wrap to a huge number.
        const std::uint64_t busyDelta = busyNow > busyBefore ? busyNow - busyBefore : 0;
        const std::uint64_t totalDelta = totalNow > totalBefore ? totalNow - totalBefore : 0;
        busy += busyDelta;
        total += totalDelta;
        // If busy goes from 100 to 130 and idle from 300 to 370, the core was busy for 30 of 100
        // ticks, or 30 percent. A core without progress reports 0 and avoids a division by zero.
        usage.push_back(totalNow > totalBefore ? clampPercent(static_cast<double>(busyDelta) /
                                                              static_cast<double>(totalDelta) * 100.0)
                                               : 0.0);
    }
    return usage;
}

std::optional<CoreUsage> usageBetween(const std::vector<CPUTicks>& previous, const std::vector<CPUTicks>& current) {
    // A core that went on or off line between the readings would make positions pair different
    // cores, so no usage is given.
    if (previous.size() != current.size() || current.empty()) return std::nullopt;
    std::uint64_t busy = 0;
    std::uint64_t total = 0;
    CoreUsage result;
    result.perCore = coreUsage(previous, current, busy, total);
    if (total == 0) return std::nullopt;
    // Weighted by ticks, not an average of the cores: 30 of 100 ticks on one core and none counted
    // on another give 30, not 15.
    result.overall = clampPercent(static_cast<double>(busy) / static_cast<double>(total) * 100.0);
    return result;
}

LoadAverages parseLoadAverage(std::string_view text) {
    LoadAverages load;
    const auto lines = platform::splitNonEmpty(text, "\n");
    const auto fields = blankSeparated(lines.empty() ? std::string_view() : lines.front());
    if (fields.size() < 3) return load;
    for (int i = 0; i < 3; ++i) {
        auto value = parseDecimal(fields[static_cast<std::size_t>(i)]);
        // One unreadable figure also drops those already parsed, so callers get three averages or
        // a fresh LoadAverages.
        if (!value) return LoadAverages{};
        load.values[i] = *value;
    }
    load.count = 3;
    return load;
}

CpuInfoFacts parseCpuInfo(std::string_view text) {
    CpuInfoFacts facts;
    // Hardware threads of one core share the same pair and count once: four processors with pairs
    // (0,0), (0,1), (0,0), (0,1) make two cores. The physical id keeps equal core ids in different
    // sockets apart.
    std::set<std::pair<std::string, std::string>> cores;
    std::string physicalId;
    std::optional<std::string> armModel;
    for (std::string_view line : platform::splitNonEmpty(text, "\n")) {
        const auto colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        const std::string key = scan::trimUnicode(line.substr(0, colon));
        const std::string value = scan::trimUnicode(line.substr(colon + 1));
        // A new processor block starts here, so a block that has no physical id does not inherit
        // the one before it.
        if (key == "processor") physicalId.clear();
        if (key == "model name" && !facts.modelName && !value.empty()) facts.modelName = value;
        if ((key == "Hardware" || key == "Model") && !value.empty()) armModel = value;
        if (key == "physical id") physicalId = value;
        // Relies on "physical id" standing before "core id" within a block.
        if (key == "core id") cores.emplace(physicalId, value);
    }
    // Fallback for text without a "model name"; among the Hardware and Model lines the last
    // non-empty one wins.
    if (!facts.modelName) facts.modelName = armModel;
    if (!cores.empty()) facts.physicalCores = static_cast<std::int64_t>(cores.size());
    return facts;
}

SystemReport::CPU assembleCPU(const LoadAverages& load, std::int64_t logicalProcessors,
                              std::optional<std::int64_t> physicalCores, const std::optional<CoreUsage>& usage,
                              std::optional<std::int64_t> performanceCores, std::optional<std::int64_t> efficiencyCores) {
    // At least 1, since the load is divided by it below.
    const std::int64_t logical = std::max<std::int64_t>(logicalProcessors, 1);
    SystemReport::CPU cpu;
    if (usage) {
        cpu.usage = usage->overall;
        cpu.perCore = usage->perCore;
    } else if (load.count >= 1) {
        // A load of 2 on 8 processors gives 25 percent; a load of 12 would give 150 and is cut to
        // 100.
        cpu.usage = clampPercent(load.values[0] / static_cast<double>(logical) * 100.0);
    }
    if (load.count >= 1) cpu.load1 = load.values[0];
    if (load.count >= 2) cpu.load5 = load.values[1];
    if (load.count >= 3) cpu.load15 = load.values[2];
    cpu.loadAverage = std::vector<double>(load.values, load.values + std::max(load.count, 0));
    cpu.perCoreEstimated = !cpu.perCore.has_value();
    cpu.coreCount = physicalCores;
    cpu.logicalCPU = logical;
    cpu.pCoreCount = performanceCores;
    cpu.eCoreCount = efficiencyCores;
    return cpu;
}

SystemReport::CPU sampleCPU(const platform::ProcReader& proc, const std::function<void(std::chrono::milliseconds)>& sleep,
                            std::chrono::milliseconds pause) {
    auto loadText = proc.loadAverage();
    const LoadAverages load = loadText ? parseLoadAverage(*loadText) : LoadAverages{};

    std::optional<std::vector<CPUTicks>> first;
    if (auto text = proc.stat()) first = parseProcStatTicks(*text);
    std::optional<CoreUsage> usage;
    std::int64_t logical = first ? static_cast<std::int64_t>(first->size()) : 1;
    if (first) {
        // Runs between the two readings and sets the length of the measured interval. It is
        // skipped when the first reading failed, as there is nothing to compare with.
        sleep(pause);
        if (auto text = proc.stat()) {
            if (auto second = parseProcStatTicks(*text)) {
                usage = usageBetween(*first, *second);
                // Taken from the newer reading even when usageBetween refused the pair because the
                // number of cores changed.
                logical = static_cast<std::int64_t>(second->size());
            }
        }
    }
    auto info = proc.cpuInfo();
    const CpuInfoFacts facts = info ? parseCpuInfo(*info) : CpuInfoFacts{};
    return assembleCPU(load, logical, facts.physicalCores, usage, std::nullopt, std::nullopt);
}

MemInfo parseMemInfo(std::string_view text) {
    MemInfo info;
    for (std::string_view line : platform::splitNonEmpty(text, "\n")) {
        const auto colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        const std::string_view key = line.substr(0, colon);
        const auto fields = blankSeparated(line.substr(colon + 1));
        if (fields.empty()) continue;
        auto number = parseUnsigned(fields[0]);
        if (!number) continue;
        std::uint64_t multiplier = 1;
        if (fields.size() >= 2 && fields[1] == "kB") multiplier = 1024;
        // Tested before multiplying so that the byte count fits a signed 64-bit value; a larger
        // entry is skipped as if its line were missing.
        if (*number > static_cast<std::uint64_t>(INT64_MAX) / multiplier) continue;
        const auto bytes = static_cast<std::int64_t>(*number * multiplier);
        // The whole key must match, so "SwapCached" is not taken for "Cached".
        if (key == "MemTotal") info.total = bytes;
        else if (key == "MemAvailable") info.available = bytes;
        else if (key == "Buffers") info.buffers = bytes;
        else if (key == "Cached") info.cached = bytes;
        else if (key == "SReclaimable") info.reclaimableSlab = bytes;
        else if (key == "SwapTotal") info.swapTotal = bytes;
        else if (key == "SwapFree") info.swapFree = bytes;
    }
    return info;
}

SwapUsage parseSwapUsage(std::string_view text) {
    const std::string subject(text);
    // Each figure is searched for on its own, so their order does not matter and one can be absent
    // without the other. "used = 512.50M" gives 512.5 × 1048576 = 537395200 bytes.
    auto figure = [&subject](const char* pattern) -> std::optional<std::int64_t> {
        std::smatch match;
        const std::regex expression(pattern);
        if (!std::regex_search(subject, match, expression) || match.size() < 2) return std::nullopt;
        auto value = parseDecimal(match[1].str());
        if (!value) return std::nullopt;
        const double bytes = *value * 1048576.0;
        // Converting a double of 2^63 or more to int64 is undefined, so it is stopped here; the
        // negated form also rejects NaN.
        if (!(bytes < 9223372036854775808.0)) return std::nullopt;  // beyond 64 bits: no figure
        return static_cast<std::int64_t>(bytes);
    };
    return SwapUsage{figure(R"(used\s*=\s*([0-9]+(?:\.[0-9]+)?)M)"), figure(R"(total\s*=\s*([0-9]+(?:\.[0-9]+)?)M)")};
}

std::string memoryPressure(double usedPercent) {
    // Limits are inclusive and tested from the top: 95 is critical, 94.9 and 82 are warn.
    if (usedPercent >= 95) return "critical";
    if (usedPercent >= 82) return "warn";
    return "normal";
}

SystemReport::Memory assembleMemory(const MemInfo& info) {
    SystemReport::Memory memory;
    memory.total = info.total.value_or(0);
    // Used memory is what the kernel does not call available: 16 GB in total with 4 GB available
    // gives 12 GB, 75 percent and "normal". Without MemAvailable these three fields are not set.
    if (info.total && *info.total > 0 && info.available) {
        const std::int64_t used = std::max<std::int64_t>(*info.total - *info.available, 0);
        memory.used = used;
        memory.usedPercent = static_cast<double>(used) / static_cast<double>(*info.total) * 100.0;
        memory.pressure = memoryPressure(*memory.usedPercent);
    }
    if (info.cached) {
        // Missing buffers or slab count as 0, but without a Cached line no sum is given.
        memory.cached = *info.cached + info.buffers.value_or(0) + info.reclaimableSlab.value_or(0);
    }
    if (info.swapTotal) {
        memory.swapTotal = *info.swapTotal;
        if (info.swapFree) memory.swapUsed = std::max<std::int64_t>(*info.swapTotal - *info.swapFree, 0);
    }
    return memory;
}

SystemReport::Memory sampleMemory(const platform::ProcReader& proc) {
    auto text = proc.memInfo();
    // A failed read takes the same path as empty text: the total becomes 0 and no other field is
    // set.
    return assembleMemory(text ? parseMemInfo(*text) : MemInfo{});
}

}  // namespace sorvi::status
