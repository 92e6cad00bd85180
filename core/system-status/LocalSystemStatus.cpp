/*
 * Gathers one reading of the machine into a SystemReport and scores its load. snapshot() samples
 * memory, CPU, disks, processes, network and power through the readers in m_sources, passes the
 * results to the text and section helpers, and fills the report. Disk rates need two readings, so
 * m_disk keeps state between calls, and settledSnapshot() takes two snapshots for a caller with no
 * earlier one. The overview and battery details are read once per object, and the Trash size is
 * cached under m_trashMutex. build() wires in the Linux readers; the constructor also accepts a
 * caller's own StatusSources.
 */
#include "core/system-status/LocalSystemStatus.h"

#include <cerrno>
#include <cmath>
#include <limits>
#include <set>
#include <thread>

#include "core/scan-model/UnicodeTrim.h"
#include "core/system-status/ProcessorMemory.h"
#include "core/worker-client/NativeWorkerSnapshotBridge.h"
#include "platform/AllocatedSize.h"
#include "platform/DesktopFactsSource.h"
#include "platform/NetworkInterfaceSource.h"
#include "platform/ProcessTable.h"
#include "platform/Saturating.h"
#include "platform/Trash.h"
#include "platform/TreeWalker.h"
#include "platform/VolumeSpaceProbe.h"

namespace sorvi::status {
namespace {

constexpr double kTrashCacheSeconds = 30;
constexpr std::int64_t kTrashItemLimit = 20000;

// Seconds truncated toward zero; a figure that is not a number or negative counts as 0 and one
// beyond the 64-bit range as its largest value, so a corrupt uptime never wraps.
std::int64_t truncatedSeconds(double seconds) {
    if (!(seconds > 0)) return 0;
    // A double can't hold this literal exactly, so it becomes 2^63, one past the largest 64-bit
    // value. The >= catches that too, and the cast below sees only values that fit.
    if (seconds >= 9223372036854775807.0) return std::numeric_limits<std::int64_t>::max();
    return static_cast<std::int64_t>(seconds);
}

double secondsSinceEpoch(std::chrono::system_clock::time_point t) {
    return std::chrono::duration<double>(t.time_since_epoch()).count();
}

}  // namespace

std::int64_t healthScore(std::optional<double> cpuUsage, std::optional<double> memoryUsedPercent,
                         std::optional<double> diskUsedPercent) {
    // A missing figure takes nothing off. With CPU at 40, memory at 60 and disk at 50 percent the
    // score is 100 - 6 - 12 - 10 = 72, "Fair"; with all three at 100 it is 45, which
    // healthScoreMessage calls "High Pressure".
    const double start = cpuUsage ? 100.0 + *cpuUsage * -0.15 : 100.0;
    const double raw = start - (memoryUsedPercent ? *memoryUsedPercent * 0.2 : 0.0) -
                       (diskUsedPercent ? *diskUsedPercent * 0.2 : 0.0);
    if (!std::isfinite(raw)) return 0;
    return std::clamp<std::int64_t>(static_cast<std::int64_t>(std::round(raw)), 0, 100);
}

std::string healthScoreMessage(std::int64_t score) {
    if (score > 75) return "Good";
    if (score > 45) return "Fair";
    return "High Pressure";
}

scan::LocalizedText uptimeText(double seconds) {
    // Works in whole minutes and shows at most the two largest units. 93,784 seconds are 1563
    // minutes: 1 day, with 123 minutes left that give 2 hours, so the text is "1d 2h" and the last
    // 3 minutes are dropped. Below an hour only minutes are shown, down to "0m".
    const std::int64_t minutes = truncatedSeconds(seconds) / 60;
    const std::int64_t days = minutes / 1440;
    const std::int64_t hours = (minutes % 1440) / 60;
    const std::int64_t mins = minutes % 60;
    if (minutes >= 1440) {
        return {std::to_string(days) + " 天 " + std::to_string(hours) + " 小时",
                std::to_string(days) + "d " + std::to_string(hours) + "h"};
    }
    if (minutes >= 60) {
        return {std::to_string(hours) + " 小时 " + std::to_string(mins) + " 分钟",
                std::to_string(hours) + "h " + std::to_string(mins) + "m"};
    }
    return {std::to_string(mins) + " 分钟", std::to_string(mins) + "m"};
}

std::optional<std::string> chipText(const LocalSystemOverview& overview, const std::optional<std::string>& fallbackChip) {
    std::optional<std::string> chip;
    if (overview.chipName && !scan::trimUnicode(*overview.chipName).empty()) {
        chip = scan::trimUnicode(*overview.chipName);
    } else if (fallbackChip && !scan::trimUnicode(*fallbackChip).empty()) {
        chip = scan::trimUnicode(*fallbackChip);
    }
    if (chip && overview.gpuCoreCount && *overview.gpuCoreCount >= 1) {
        *chip += ", " + std::to_string(*overview.gpuCoreCount) + "GPU";
    }
    return chip;
}

std::optional<std::string> memoryAndDiskText(const std::optional<SystemReport::Memory>& memory,
                                             const std::optional<SystemReport::Disk>& disk,
                                             std::optional<std::int64_t> physicalMemory) {
    const std::optional<std::int64_t> memoryBytes = memory && memory->total ? memory->total : physicalMemory;
    std::optional<std::string> memoryText;
    if (memoryBytes && *memoryBytes >= 1) memoryText = gigabytesText(static_cast<double>(*memoryBytes));
    std::optional<std::string> diskText;
    if (disk && disk->total && *disk->total >= 1) diskText = gigabytesText(static_cast<double>(*disk->total));
    if (memoryText && diskText) return *memoryText + "/" + *diskText;
    if (memoryText) return memoryText;
    return diskText;
}

std::string decoratedHost(const std::string& base, const std::optional<SystemReport::Memory>& memory,
                          const std::optional<SystemReport::Disk>& disk, const LocalSystemOverview& overview,
                          const std::optional<std::string>& fallbackChip) {
    static const std::string kSeparator = " \xC2\xB7 ";
    // A base that has the separator is taken as decorated already, so passing a joined line back
    // in doesn't add the pieces twice.
    if (base.find(kSeparator) != std::string::npos) return base;
    std::vector<std::string> pieces;
    // The model name takes the place of the host name and is not shown beside it. Unknown parts
    // are left out together with their separator: a host "desk" with chip "X1", 60 Hz and no
    // model, sizes or version gives "desk · X1 · 60Hz".
    if (overview.modelName && !scan::trimUnicode(*overview.modelName).empty()) {
        pieces.push_back(scan::trimUnicode(*overview.modelName));
    } else if (!scan::trimUnicode(base).empty()) {
        pieces.push_back(scan::trimUnicode(base));
    }
    if (auto chip = chipText(overview, fallbackChip)) pieces.push_back(*chip);
    if (auto sizes = memoryAndDiskText(memory, disk, std::nullopt)) pieces.push_back(*sizes);
    if (overview.displayRefreshRate && *overview.displayRefreshRate >= 1) {
        pieces.push_back(std::to_string(*overview.displayRefreshRate) + "Hz");
    }
    if (auto os = macOSText(overview)) pieces.push_back(*os);
    if (pieces.empty()) return base;
    std::string line = pieces.front();
    for (std::size_t i = 1; i < pieces.size(); ++i) line += kSeparator + pieces[i];
    return line;
}

// Keeps alive the readers that StatusSources refers to by plain pointer when build() made them. A
// caller that uses the constructor directly must keep its own readers alive as long as the object.
struct LocalSystemStatus::Owned {
    std::unique_ptr<platform::ProcessTable> processes;
    std::unique_ptr<platform::NetworkInterfaceSource> network;
    std::unique_ptr<platform::VolumeSpaceProbe> volumes;
    std::unique_ptr<platform::DesktopFactsSource> desktop;
};

std::string homeTrashFilesFolder(const std::string& homePath, const platform::Environment& environment) {
    // Puts the given home path in front of the real HOME, while other variables still come from
    // `environment`; an empty function answers absent for them. The lambda holds references to
    // both parameters, so it must not outlive this call.
    const platform::Environment withHome = [&homePath, &environment](std::string_view name) -> std::optional<std::string> {
        if (name == "HOME") return homePath;
        return environment ? environment(name) : std::nullopt;
    };
    const auto folders = platform::UserFolders::fromEnvironment(withHome);
    if (!folders.ok()) return {};
    platform::FreedesktopTrashOptions options;
    options.dataHome = folders.value().dataHome;
    return platform::appendComponent(platform::FreedesktopTrash(options).homeTrashRoot(), "files");
}

std::unique_ptr<LocalSystemStatus> LocalSystemStatus::forThisMachine(const std::string& homePath,
                                                                     scan::AppResolvedLanguage language,
                                                                     const platform::Environment& environment) {
    auto status = build(homePath, environment);
    // Fixes the language for this object. Without it snapshot() asks AppLocalization on each call.
    status->m_sources.language = [language] { return language; };
    return status;
}

std::unique_ptr<LocalSystemStatus> LocalSystemStatus::forThisMachine(const std::string& homePath) {
    return build(homePath, platform::processEnvironment());
}

std::unique_ptr<LocalSystemStatus> LocalSystemStatus::build(const std::string& homePath,
                                                            const platform::Environment& environment) {
    auto owned = std::make_unique<Owned>();
    owned->processes = std::make_unique<platform::LinuxProcessTable>();
    owned->network = std::make_unique<platform::LinuxNetworkInterfaceSource>();
    owned->volumes = std::make_unique<platform::LinuxVolumeSpaceProbe>();
    owned->desktop = std::make_unique<platform::LinuxDesktopFactsSource>();
    StatusSources sources;
    // These pointers stay good when `owned` is moved into m_owned below, since moving a unique_ptr
    // leaves the object it points to in place.
    sources.processes = owned->processes.get();
    sources.network = owned->network.get();
    sources.volumes = owned->volumes.get();
    sources.desktop = owned->desktop.get();
    sources.homePath = homePath;
    sources.trashPath = homeTrashFilesFolder(homePath, environment);
    // Measures through the worker. An absent answer, for a failed call or a reply without this
    // path, sends trashSize() on to its own walk of the folder. A size beyond the signed 64-bit
    // range is held at the largest value instead of turning negative.
    sources.trashSummary = [](const std::string& path) -> std::optional<TrashSize> {
        const auto summaries = workerclient::NativeWorkerSnapshotBridge::directorySummaries(
            {path}, kTrashItemLimit, workerclient::currentEnvironment());
        if (!summaries) return std::nullopt;
        const auto found = summaries->find(path);
        if (found == summaries->end()) return std::nullopt;
        return TrashSize{platform::saturatingCast<std::int64_t>(found->second.bytes), found->second.truncated};
    };
    sources.hostName = platform::kernelIdentity().nodename;
    if (sources.hostName->empty()) sources.hostName.reset();
    auto status = std::make_unique<LocalSystemStatus>(std::move(sources));
    status->m_owned = std::move(owned);
    return status;
}

LocalSystemStatus::LocalSystemStatus(StatusSources sources) : m_sources(std::move(sources)) {
    // Fills in only the functions the caller left empty, so a caller can supply its own clocks and
    // sleep. This must come before the sampler is built, because the sampler is handed
    // monotonicClock.
    if (!m_sources.wallClock) m_sources.wallClock = [] { return std::chrono::system_clock::now(); };
    if (!m_sources.monotonicClock) m_sources.monotonicClock = [] { return std::chrono::steady_clock::now(); };
    if (!m_sources.sleep) m_sources.sleep = [](std::chrono::milliseconds pause) { std::this_thread::sleep_for(pause); };
    if (m_sources.processes) {
        m_processes = std::make_unique<ProcessListSampler>(*m_sources.processes, m_sources.proc, m_sources.monotonicClock);
    }
}

// Has to be defined below Owned, as a unique_ptr needs the complete type to delete it.
LocalSystemStatus::~LocalSystemStatus() = default;

ProcessListing LocalSystemStatus::processSnapshot() {
    if (!m_processes) return {};
    return m_processes->sample();
}

LocalSystemOverview LocalSystemStatus::systemOverview() {
    // Later calls return the first result, even if the display or the distribution's version has
    // changed since. `unknown` supplies the reference linuxOverview needs when no desktop source
    // was given.
    std::call_once(m_overviewOnce, [this] {
        platform::LinuxDesktopFactsSource unknown;
        m_overview = linuxOverview(m_sources.sysfs, m_sources.proc, m_sources.etcRoot,
                                   m_sources.desktop ? *m_sources.desktop : unknown);
    });
    return m_overview;
}

BatteryDetails LocalSystemStatus::batteryDetails() {
    std::call_once(m_batteryOnce, [this] { m_batteryDetails = readPowerSupplies(m_sources.sysfs.powerSupplies()).details; });
    return m_batteryDetails;
}

TrashSize LocalSystemStatus::trashSize() {
    const auto now = m_sources.wallClock();
    {
        // The lock covers only the cached values and is released before measuring, so a long walk
        // of the Trash doesn't hold it. Two callers that both find the value stale each measure,
        // and the later one to finish sets the cache.
        std::lock_guard lock(m_trashMutex);
        if (m_trashMeasuredAt && std::chrono::duration<double>(now - *m_trashMeasuredAt).count() < kTrashCacheSeconds) {
            return TrashSize{m_trashBytes, m_trashApproximate};
        }
    }
    // A home without a Trash folder (a fresh one) is common: that answer is known without
    // starting the worker and is kept as long as a found size.
    const bool folderMissing = [this] {
        if (m_sources.trashPath.empty()) return true;
        // Only ENOENT and ENOTDIR count as a missing folder. Another failure, such as denied
        // access, goes on to the measuring below instead of being reported as an empty Trash.
        const auto status = platform::lstatPath(m_sources.trashPath);
        return !status && (status.error().code == ENOENT || status.error().code == ENOTDIR);
    }();
    // An empty path also counts as missing but leaves this as constructed; only a known path that
    // isn't there is set to 0 bytes.
    TrashSize measured;
    // No Trash folder yet: nothing was ever trashed here, so the Trash is empty.
    if (folderMissing && !m_sources.trashPath.empty()) measured.bytes = 0;
    std::optional<TrashSize> fromWorker;
    if (!folderMissing && m_sources.trashSummary) fromWorker = m_sources.trashSummary(m_sources.trashPath);
    if (fromWorker) {
        measured = *fromWorker;
    } else if (!folderMissing) {
        platform::AllocatedSizeOptions options;
        options.itemLimit = kTrashItemLimit;
        options.skipHidden = true;
        const auto result = platform::measureAllocatedSize(m_sources.trashPath, options);
        if (result.exists) {
            measured.bytes = result.bytes;
            measured.approximate = result.visitedItems >= kTrashItemLimit && !result.complete;
        }
    }
    std::lock_guard lock(m_trashMutex);
    m_trashBytes = measured.bytes;
    m_trashApproximate = measured.approximate;
    m_trashMeasuredAt = now;
    return measured;
}

// The first snapshot is thrown away; it leaves behind the counters from which the second works out
// disk rates. Process rows are sampled once for each pass and handed in, so snapshot() doesn't
// sample them again. The first pass can also add an entry to the throughput histories.
SystemReport LocalSystemStatus::settledSnapshot(std::chrono::milliseconds interval) {
    (void)snapshot(processSnapshot().rows);
    m_sources.sleep(interval);
    return snapshot(processSnapshot().rows);
}

SystemReport LocalSystemStatus::snapshot(const std::optional<std::vector<SystemReport::ProcessInfo>>& topProcesses) {
    SystemReport report;
    const scan::AppResolvedLanguage language =
        m_sources.language ? m_sources.language() : scan::AppLocalization::currentLanguage();
    const SystemReport::Memory memory = sampleMemory(m_sources.proc);
    const SystemReport::CPU cpu = sampleCPU(m_sources.proc, m_sources.sleep);

    std::vector<SystemReport::Disk> disks;
    if (m_sources.volumes) {
        auto mountInfo = m_sources.proc.mountInfo();
        disks = diskSnapshot(mountInfo ? std::optional<std::string>(*mountInfo) : std::nullopt, *m_sources.volumes,
                             m_sources.layout, m_sources.homePath, language);
    }
    const SystemReport::Disk mainDisk = primaryDisk(disks, m_sources.layout);

    std::vector<SystemReport::ProcessInfo> processes = topProcesses ? *topProcesses : processSnapshot().rows;

    std::vector<SystemReport::Network> interfaces;
    if (m_sources.network) {
        interfaces = m_network.sample(m_sources.network->entries(), secondsSinceEpoch(m_sources.wallClock()));
    }
    const PowerSupplyReading power = readPowerSupplies(m_sources.sysfs.powerSupplies());

    std::optional<SystemReport::DiskIO> diskIO;
    {
        // Only devices flagged physical are summed. /proc/diskstats also lists partitions and
        // mapped devices, whose traffic would be counted on top of the disk beneath them.
        std::set<std::string> physical;
        for (const auto& device : m_sources.sysfs.blockDevices()) {
            if (device.physical) physical.insert(device.name);
        }
        auto stats = m_sources.proc.diskStats();
        // Unreadable stats are passed on as absent, which keeps the previous counters for the next
        // snapshot.
        diskIO = m_disk.sample(stats ? parseDiskStats(*stats, physical) : std::nullopt,
                               secondsSinceEpoch(m_sources.wallClock()));
    }

    const std::int64_t score = healthScore(cpu.usage, memory.usedPercent, mainDisk.usedPercent);
    const LocalSystemOverview overview = systemOverview();
    const std::string base = m_sources.hostName ? *m_sources.hostName
                                                : scan::LocalizedText{"这台电脑", "This Computer"}.in(language);
    double uptime = 0;
    if (auto text = m_sources.proc.uptime()) {
        // /proc/uptime holds two numbers and the first is the uptime: "93784.52 180000.10" gives
        // 93784.52. Without a space find() answers npos and substr takes the whole text; a text
        // that doesn't parse counts as 0.
        uptime = parseDecimal(std::string_view(*text).substr(0, text->find(' '))).value_or(0.0);
    }
    const TrashSize trash = trashSize();

    std::optional<std::string> fallbackChip = overview.chipName;
    report.host = decoratedHost(base, memory, mainDisk, overview, fallbackChip);
    report.platform = "linux " + platform::kernelIdentity().release;
    report.uptime = uptimeText(uptime).in(language);
    report.uptimeSeconds = truncatedSeconds(uptime);
    report.hardware = hardwareSection(overview, memory, mainDisk, fallbackChip);
    report.gpu = gpuSection(overview);
    report.diskIOHistory = m_disk.record(diskIO);
    report.networkHistory = m_network.record(interfaces);
    report.proxy = proxyFromSetting(m_sources.desktop ? m_sources.desktop->systemProxy() : std::nullopt);
    if (power.battery) {
        SystemReport::Battery battery = *power.battery;
        const BatteryDetails details = batteryDetails();
        battery.health = details.health;
        battery.cycleCount = details.cycleCount;
        battery.capacity = details.capacity;
        report.batteries.push_back(battery);
    }
    if (auto temperature = batteryDetails().temperature) {
        SystemReport::Thermal thermal;
        thermal.batteryTemp = temperature;
        report.thermal = thermal;
    }
    // Counts the full list before the cut. The report keeps the first five rows in the order
    // given, so sorting is up to whoever made the list; a shorter list is taken whole.
    report.procs = static_cast<std::int64_t>(processes.size());
    report.topProcesses.assign(processes.begin(), processes.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(5, processes.size())));
    report.healthScore = score;
    report.healthScoreMsg = healthScoreMessage(score);
    report.cpu = cpu;
    report.memory = memory;
    report.disks = disks;
    report.trashSize = trash.bytes;
    report.trashApprox = trash.approximate;
    report.diskIO = diskIO;
    if (!interfaces.empty()) report.network = interfaces;
    return report;
}

}  // namespace sorvi::status
