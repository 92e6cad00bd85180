/*
 * Turns a system report into the cards of the overview grid, one builder per subject, with
 * allCards fixing their order. Each builder reads optional report fields, passes measured numbers
 * through finiteValue or finiteList, and fills either plain rows, a visual body, or both. Without
 * data the disk, power and processes cards fall back to a single explanatory row, while the
 * graphics card is left out altogether. The formatting helpers at the end turn rates, memory sizes
 * and pressure words into display text. The code holds no state, so the same report, process list
 * and language give the same cards.
 */
#include "app/overview/rules/StatusCards.h"

#include <algorithm>
#include <cmath>

#include "core/scan-model/EnglishCount.h"
#include "core/system-status/PowerSampling.h"
#include "core/system-report/SystemReport.h"
#include "platform/TextFields.h"

namespace sorvi::overview {

using scan::EnglishCount;
namespace {

std::string joinedParts(const std::vector<std::string>& parts, std::string_view separator) {
    std::string out;
    for (const auto& part : parts) {
        // The separator depends on what has been written so far, not on the index, so empty parts
        // at the start add no leading separator.
        if (!out.empty()) out += separator;
        out += part;
    }
    return out;
}

bool presentText(const std::optional<std::string>& text) { return text && !text->empty(); }

std::vector<double> finiteList(const std::optional<std::vector<double>>& values) {
    std::vector<double> out;
    if (!values) return out;
    out.reserve(values->size());
    // A non-finite sample becomes 0 instead of being dropped, so the list keeps its length and
    // each value its position, which for per-core usage is the core's index.
    for (double value : *values) out.push_back(std::isfinite(value) ? value : 0.0);
    return out;
}

std::optional<std::int64_t> freeBytes(std::optional<std::int64_t> total, std::optional<std::int64_t> used) {
    if (!total || !used) return std::nullopt;
    // Used space above the total gives 0 rather than a negative size: 500 total with 520 used is
    // 0. If either figure is absent the result is absent, which bytesText shows as unknown.
    return *total > *used ? *total - *used : 0;
}

DiskVisualBody::Item diskCardItem(const SystemReport::Disk& disk, const char* prefix, std::size_t index,
                                  std::size_t groupSize, Language language) {
    DiskVisualBody::Item item;
    const std::string mount = disk.mount.value_or("");
    // The id joins group, position and mount, for example "INTR-0-/", so two disks in one group
    // differ even when neither has a mount. Because the position is part of it, a disk's id
    // changes when the disks before it change.
    item.id = std::string(prefix) + "-" + std::to_string(index) + "-" + mount;
    // Numbers appear only when the group has at least two disks: a lone one is "INTR", a pair is
    // "INTR1" and "INTR2".
    item.label = groupSize < 2 ? std::string(prefix) : std::string(prefix) + std::to_string(index + 1);
    // A name identical to the mount path is left out, since the mount already appears in the
    // detail text.
    if (presentText(disk.name) && !(disk.mount && *disk.name == *disk.mount)) item.volumeName = disk.name;
    item.usedText = bytesText(disk.used, language);
    item.freeText = bytesText(freeBytes(disk.total, disk.used), language);
    if (disk.total) item.totalText = bytesText(disk.total, language);
    item.deviceText = disk.device;
    item.isExternal = disk.external.value_or(false);
    item.percent = finiteValue(disk.usedPercent);
    std::vector<std::string> detail;
    if (presentText(disk.fstype)) detail.push_back(platform::asciiUppercased(*disk.fstype));
    if (!mount.empty()) detail.push_back(mount);
    if (!detail.empty()) item.detail = joinedParts(detail, " · ");
    return item;
}

std::string batteryHealthWord(const SystemReport::Battery& battery, Language language, bool& present) {
    present = true;
    // A measured capacity takes precedence over the reported health word: 69 is poor, 70 to 84
    // fair, 85 and up good. Only without a capacity does present depend on the health text, which
    // is then returned untranslated.
    if (battery.capacity) {
        if (*battery.capacity <= 69) return pick(language, "较差", "Poor");
        if (*battery.capacity <= 84) return pick(language, "一般", "Fair");
        return pick(language, "良好", "Good");
    }
    present = battery.health.has_value();
    return battery.health.value_or("");
}

}  // namespace

std::string StatusCards::cpuLoadText(const SystemReport& report, Language language) {
    const std::string unknownCores = pick(language, "核心数未知", "Core count unknown");
    if (!report.cpu) return unknownCores;
    const auto& cpu = *report.cpu;
    std::vector<double> loads;
    // Missing averages are skipped, not filled in, so fewer than three figures may be shown and
    // their order stays 1, 5, 15.
    for (const auto& value : {cpu.load1, cpu.load5, cpu.load15}) {
        if (value) loads.push_back(*value);
    }
    // The combined list is consulted only when none of the three separate averages is present; the
    // two sources are never mixed.
    if (loads.empty() && cpu.loadAverage) loads = *cpu.loadAverage;
    std::vector<std::string> loadParts;
    for (double load : loads) loadParts.push_back(std::isfinite(load) ? fixed(load, 2) : fixed(0, 2));
    const std::string loadPart = joinedParts(loadParts, " / ");

    std::string corePart;
    // The split form needs both counts, with at least one above zero: 8 and 4 give "8P+4E". Counts
    // of 0 and 0 move on to the logical count, and without that to the unknown text.
    if (cpu.pCoreCount && cpu.eCoreCount && (*cpu.pCoreCount > 0 || *cpu.eCoreCount >= 1)) {
        corePart = std::to_string(*cpu.pCoreCount) + "P+" + std::to_string(*cpu.eCoreCount) + "E";
    } else if (cpu.logicalCPU) {
        corePart = pick(language, std::to_string(*cpu.logicalCPU) + " 个核心", EnglishCount::text(*cpu.logicalCPU, "core", "cores"));
    } else {
        corePart = unknownCores;
    }
    // With loads of 1.25, 1.5 and 2 the result is "1.25 / 1.50 / 2.00, 8P+4E". Without any load
    // the core part stands alone, with no stray comma.
    return loadPart.empty() ? corePart : loadPart + ", " + corePart;
}

StatusCardData StatusCards::cpuCard(const SystemReport& report, Language language) {
    CPUVisualBody body;
    if (report.cpu) {
        body.usage = finiteValue(report.cpu->usage);
        body.cores = finiteList(report.cpu->perCore);
        body.coresEstimated = report.cpu->perCoreEstimated.value_or(false);
    }
    // Set outside the check because cpuLoadText handles a report without processor data itself and
    // still returns a text.
    body.loadText = cpuLoadText(report, language);
    body.columns = 4;
    return StatusCardData{"CPU", "cpu", {}, std::move(body)};
}

StatusCardData StatusCards::memoryCard(const SystemReport& report, Language language) {
    MemoryVisualBody body;
    if (report.memory) {
        const auto& memory = *report.memory;
        body.usedPercent = finiteValue(memory.usedPercent).value_or(0);
        // A swap total below 1 leaves swapPercent untouched, which also keeps zero out of the
        // division. With 512 used of 2048 the share is 25; a missing used figure counts as 0.
        if (memory.swapTotal && *memory.swapTotal >= 1) {
            body.swapPercent = static_cast<double>(memory.swapUsed.value_or(0)) / static_cast<double>(*memory.swapTotal) * 100;
        }
        body.usedBytes = memory.used;
        body.totalBytes = memory.total;
        body.availBytes = freeBytes(memory.total, memory.used);
        body.cachedBytes = memory.cached;
        body.swapUsedBytes = memory.swapUsed;
        body.swapTotalBytes = memory.swapTotal;
        body.pressure = memory.pressure;
    }
    return StatusCardData{pick(language, "内存", "Memory"), "memorychip", {}, std::move(body)};
}

std::optional<StatusCardData> StatusCards::gpuCard(const SystemReport& report, Language) {
    // Only the first graphics entry is considered, and this test must precede front().
    if (report.gpu.empty()) return std::nullopt;
    const auto& gpu = report.gpu.front();
    const auto usage = finiteValue(gpu.usage);
    const auto used = finiteValue(gpu.memoryUsed);
    const auto total = finiteValue(gpu.memoryTotal);
    // One usable figure is enough for a card: any finite usage, including 0, or a positive amount
    // of used or total memory. A name or core count alone does not qualify.
    if (!usage && !(used && *used > 0) && !(total && *total > 0)) return std::nullopt;
    // The values are matched to the fields by position, so reordering the fields of GPUVisualBody
    // requires the same change here. Temperature is filled in afterwards because the thermal data
    // may be absent.
    GPUVisualBody body{gpu.name, usage, used, total, gpu.coreCount, gpu.note, {}};
    if (report.thermal) body.temperature = finiteValue(report.thermal->gpuTemp);
    return StatusCardData{"GPU", "cpu.fill", {}, std::move(body)};
}

StatusCardData StatusCards::diskCard(const SystemReport& report, Language language) {
    // Both lists point into the report's own disks, which avoids copying and is valid while the
    // report lives. Splitting first puts internal disks ahead of external ones and lets each group
    // be numbered from its own start.
    std::vector<const SystemReport::Disk*> internal;
    std::vector<const SystemReport::Disk*> external;
    if (report.disks) {
        for (const auto& disk : *report.disks) (disk.external.value_or(false) ? external : internal).push_back(&disk);
    }
    DiskVisualBody body;
    for (std::size_t i = 0; i < internal.size(); ++i)
        body.disks.push_back(diskCardItem(*internal[i], "INTR", i, internal.size(), language));
    for (std::size_t i = 0; i < external.size(); ++i)
        body.disks.push_back(diskCardItem(*external[i], "EXTR", i, external.size(), language));

    const std::string title = pick(language, "磁盘", "Disk");
    if (body.disks.empty()) {
        // Without disks the card carries one row and an empty body, and any transfer rates in the
        // report are not used.
        return StatusCardData{title, "internaldrive", {{title, pick(language, "没有数据", "No data")}}, {}};
    }
    if (report.diskIO) {
        body.readRate = finiteValue(report.diskIO->readRate);
        body.writeRate = finiteValue(report.diskIO->writeRate);
    }
    if (report.diskIOHistory) {
        body.readHistory = finiteList(report.diskIOHistory->readHistory);
        body.writeHistory = finiteList(report.diskIOHistory->writeHistory);
    }
    return StatusCardData{title, "internaldrive", {}, std::move(body)};
}

StatusCardData StatusCards::powerCard(const SystemReport& report, Language language) {
    const std::string title = pick(language, "电源", "Power");
    if (report.batteries.empty()) {
        return StatusCardData{title, "battery.100percent", {{pick(language, "状态", "Status"), pick(language, "没有电池", "No battery")}}, {}};
    }
    const auto& battery = report.batteries.front();
    // An empty Thermal stands in for a missing one, so the reads below need no separate check; its
    // absent figures simply add no chip.
    const SystemReport::Thermal thermal = report.thermal.value_or(SystemReport::Thermal{});
    PowerVisualBody body;
    body.percent = finiteValue(battery.percent);
    body.isCharging = battery.charging.value_or(false);
    body.adapterPower = finiteValue(thermal.adapterPower);
    body.systemPower = finiteValue(thermal.systemPower);
    body.batteryPower = finiteValue(thermal.batteryPower);

    std::vector<std::string> status;
    for (const auto& text : status::batteryStateDescription(battery)) status.push_back(text.in(language));
    // The wattage is added after the state texts and only when above zero, so a reading of 0 adds
    // nothing to the status line.
    if (body.systemPower && *body.systemPower > 0) status.push_back(fixed(*body.systemPower, 1) + "W");
    body.statusText = status.empty() ? pick(language, "未知", "Unknown") : joinedParts(status, " · ");

    bool hasHealth = false;
    // Must run before hasHealth is tested, because the call sets that flag. A battery with neither
    // capacity nor health word gets no health chip.
    std::string health = batteryHealthWord(battery, language, hasHealth);
    if (hasHealth) {
        ThemeColor tint = ThemeColor::Muted;
        if (battery.capacity) {
            health += " · " + std::to_string(*battery.capacity) + "%";
            // The tint has its own limits, separate from those of the word: up to 59 is danger, 60
            // to 79 amber, 80 and up success. A capacity of 82 therefore reads fair in the success
            // tint, and 65 reads poor in amber. A health word without capacity stays muted.
            tint = *battery.capacity <= 59 ? ThemeColor::Danger : *battery.capacity <= 79 ? ThemeColor::Amber : ThemeColor::Success;
        }
        body.chips.push_back({"heart.fill", health, tint});
    }
    if (battery.cycleCount) {
        body.chips.push_back({"arrow.triangle.2.circlepath",
                              pick(language, std::to_string(*battery.cycleCount) + " 次",
                                   EnglishCount::text(*battery.cycleCount, "cycle", "cycles")),
                              ThemeColor::Muted});
    }
    // A battery temperature of zero or below is treated like a missing reading and gets no chip.
    if (const auto temperature = finiteValue(thermal.batteryTemp); temperature && *temperature > 0) {
        body.chips.push_back({"thermometer.medium", fixed(*temperature, 1) + "°C", ThemeColor::Muted});
    }
    if (thermal.fanSpeed && *thermal.fanSpeed >= 1) {
        body.chips.push_back({"fan", std::to_string(*thermal.fanSpeed) + " RPM", ThemeColor::Muted});
    }
    return StatusCardData{title, "bolt.batteryblock", {}, std::move(body)};
}

StatusCardData StatusCards::networkCard(const SystemReport& report, Language language) {
    std::vector<StatusCardRowData> rows;
    // The proxy row is added first, so it precedes the address row. An enabled proxy with neither
    // type nor host adds no row.
    if (report.proxy && report.proxy->enabled.value_or(false)) {
        std::vector<std::string> parts;
        if (presentText(report.proxy->type)) parts.push_back(*report.proxy->type);
        if (presentText(report.proxy->host)) parts.push_back(*report.proxy->host);
        if (!parts.empty()) rows.push_back({"Proxy", joinedParts(parts, " · ")});
    }
    NetworkVisualBody body;
    if (report.network) {
        for (const auto& link : *report.network) {
            if (presentText(link.ip)) {
                rows.push_back({presentText(link.name) ? *link.name : "IP", *link.ip});
                // Only the first link with an address is listed. The rates below are summed in a
                // loop of their own, so stopping here does not cut them short.
                break;
            }
        }
        for (const auto& link : *report.network) {
            // The choice between the two rate fields rests on presence alone: a present but
            // non-finite rxRateMBs counts as 0 and does not fall back to down. Links without
            // either figure add 0.
            body.downRate += finiteValue(link.rxRateMBs ? link.rxRateMBs : link.down).value_or(0);
            body.upRate += finiteValue(link.txRateMBs ? link.txRateMBs : link.up).value_or(0);
        }
    }
    if (report.networkHistory) {
        body.rxHistory = finiteList(report.networkHistory->rxHistory);
        body.txHistory = finiteList(report.networkHistory->txHistory);
    }
    return StatusCardData{pick(language, "网络", "Network"), "network", std::move(rows), std::move(body)};
}

StatusCardData StatusCards::processesCard(const SystemReport& report,
                                          const std::vector<SystemReport::ProcessInfo>& processUsage, Language language) {
    // Follows the same preference as ProcessTableRules::source, so the card and the table draw on
    // the same list when given the same inputs.
    const auto& processes = processUsage.empty() ? report.topProcesses : processUsage;
    std::vector<StatusCardRowData> lines;
    if (report.procs) lines.push_back({pick(language, "总数", "Total"), std::to_string(*report.procs)});

    // The three busiest by processor share, a missing share counting as 0; a later process
    // must be strictly busier to pass an earlier one, as in a stable sort. One pass, since the
    // list may hold thousands of processes.
    std::vector<std::pair<double, const SystemReport::ProcessInfo*>> order;
    for (const auto& process : processes) {
        const double cpu = finiteValue(process.cpu).value_or(0);
        // Finds the first kept entry that this process strictly beats, which keeps the list sorted
        // from busiest down. For shares 5, 9, 9, 7 the list grows to 9, 9, 5; then 7 goes in
        // before 5 and the trim leaves 9, 9, 7.
        auto at = std::find_if(order.begin(), order.end(), [cpu](const auto& entry) { return cpu > entry.first; });
        // With three entries kept and none beaten, the process cannot qualify. With fewer than
        // three, the end position is a valid place to insert.
        if (at == order.end() && order.size() >= 3) continue;
        order.insert(at, {cpu, &process});
        if (order.size() > 3) order.pop_back();
    }
    for (const auto& [ignored, process] : order) {
        const auto cpu = finiteValue(process->cpu);
        // The share is stored unresolved beside its text, since its presence decides below where
        // the line goes.
        lines.push_back({process->name.value_or(pick(language, "进程", "Process")), percentText(cpu, language), cpu});
    }

    StatusCardData card{pick(language, "进程", "Processes"), "list.bullet.rectangle", {}, {}};
    if (lines.empty()) {
        card.rows.push_back({pick(language, "状态", "Status"), pick(language, "没有数据", "No data")});
        return card;
    }
    ProcessVisualBody body;
    // Lines with a measured share move to the visual body; the total and processes without a share
    // stay as plain rows. Relative order is kept within each group.
    for (auto& line : lines) (line.percent ? body.rows : card.rows).push_back(std::move(line));
    card.customBody = std::move(body);
    return card;
}

std::vector<StatusCardData> StatusCards::allCards(const SystemReport& report,
                                                  const std::vector<SystemReport::ProcessInfo>& processUsage,
                                                  Language language) {
    std::vector<StatusCardData> cards;
    // Seven is the largest possible count, reached when the graphics card is present; the other
    // six are added for every report.
    cards.reserve(7);
    cards.push_back(cpuCard(report, language));
    cards.push_back(memoryCard(report, language));
    if (auto gpu = gpuCard(report, language)) cards.push_back(std::move(*gpu));
    cards.push_back(diskCard(report, language));
    cards.push_back(powerCard(report, language));
    cards.push_back(networkCard(report, language));
    cards.push_back(processesCard(report, processUsage, language));
    return cards;
}

std::string StatusCards::formatRate(double rate) {
    // Negative and non-finite rates share the zero text with anything under 0.01. Above that, 0.5
    // gives "512 KB/s" and 12.34 gives "12.3 MB/s".
    if (!std::isfinite(rate) || rate < 0.01) return "0 MB/s";
    if (rate < 1) return fixed(rate * 1024, 0) + " KB/s";
    return fixed(rate, 1) + " MB/s";
}

std::string StatusCards::formatDiskRate(std::optional<double> rate) { return formatRate(rate.value_or(0)); }

std::string StatusCards::formatGPUMemory(double megabytes) {
    if (!std::isfinite(megabytes)) return fixed(0, 0) + " MB";
    // The unit changes at 1024: 512 stays "512 MB", while 1536 becomes "1.5 GB".
    if (megabytes < 1024) return fixed(megabytes, 0) + " MB";
    return fixed(megabytes / 1024, 1) + " GB";
}

std::string StatusCards::pressureLabel(const std::string& pressure, Language language) {
    if (pressure == "normal") return pick(language, "正常", "Normal");
    if (pressure == "warn") return pick(language, "偏高", "Elevated");
    if (pressure == "critical") return pick(language, "严重", "Critical");
    // A word outside the three known ones is shown as it came, in either language.
    return pressure;
}

double StatusCards::highestUsedPercent(const std::vector<DiskVisualBody::Item>& items) {
    double highest = 0;
    bool any = false;
    for (const auto& item : items) {
        if (!item.percent) continue;
        // The first measured value replaces the initial 0 outright, so that 0 never competes with
        // real figures. It is returned only when no item has a percentage or when it is the
        // highest itself.
        highest = any ? std::max(highest, *item.percent) : *item.percent;
        any = true;
    }
    return highest;
}

std::optional<std::string> StatusCards::processorSummary(const SystemReport& report) {
    if (!report.hardware || !presentText(report.hardware->cpuModel)) return std::nullopt;
    std::string text = *report.hardware->cpuModel;
    // The emptiness test guards front(), and a count below 1 adds nothing. A count of 10 appends
    // ", 10GPU" to the processor model.
    if (!report.gpu.empty() && report.gpu.front().coreCount && *report.gpu.front().coreCount >= 1) {
        text += ", " + std::to_string(*report.gpu.front().coreCount) + "GPU";
    }
    return text;
}

std::string StatusCards::freeSpaceText(std::int64_t totalBytes, std::int64_t usedBytes, Language language) {
    // Both sizes are given, so the unknown text cannot appear here, and used space above the total
    // reads as zero bytes available.
    return pick(language, "可用 ", "Available ") + bytesText(freeBytes(totalBytes, usedBytes), language);
}

}  // namespace sorvi::overview
