#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/scan-model/AppLocalization.h"
#include "core/system-status/DiskSampling.h"
#include "core/system-status/HardwareOverview.h"
#include "core/system-status/NetworkSampling.h"
#include "core/system-status/PowerSampling.h"
#include "core/system-status/ProcessList.h"
#include "core/system-status/StatusText.h"
#include "core/system-report/SystemReport.h"
#include "platform/Paths.h"
#include "platform/ProcReader.h"
#include "platform/SysfsReader.h"

namespace sorvi::platform {
class DesktopFactsSource;
class NetworkInterfaceSource;
class ProcessTable;
class VolumeSpaceProbe;
}  // namespace sorvi::platform

namespace sorvi::status {

// 100 − 0.15 × processor − 0.2 × memory − 0.2 × disk (each term left out when unknown),
// rounded half away from zero and limited to 0…100.
[[nodiscard]] std::int64_t healthScore(std::optional<double> cpuUsage, std::optional<double> memoryUsedPercent,
                                       std::optional<double> diskUsedPercent);
// "Good" above 75, "Fair" above 45, else "High Pressure".
[[nodiscard]] std::string healthScoreMessage(std::int64_t score);

// "2d 3h" / "2 天 3 小时", "1h 1m", "0m".
[[nodiscard]] scan::LocalizedText uptimeText(double seconds);

// The chip (or processor) name, with ", <n>GPU" when the graphics core count is known.
[[nodiscard]] std::optional<std::string> chipText(const LocalSystemOverview& overview,
                                                  const std::optional<std::string>& fallbackChip);
// "16.0 GB/926.4 GB", either half alone, or absent.
[[nodiscard]] std::optional<std::string> memoryAndDiskText(const std::optional<SystemReport::Memory>& memory,
                                                           const std::optional<SystemReport::Disk>& disk,
                                                           std::optional<std::int64_t> physicalMemory);
// "MacBook Pro · Apple M3 Pro, 18GPU · 36.0 GB/926.4 GB · 120Hz · macOS 14.5"; a base that
// already holds " · " is returned unchanged, and so is the base when no piece is known.
[[nodiscard]] std::string decoratedHost(const std::string& base, const std::optional<SystemReport::Memory>& memory,
                                        const std::optional<SystemReport::Disk>& disk,
                                        const LocalSystemOverview& overview,
                                        const std::optional<std::string>& fallbackChip);

// The Trash size shown in the status record: bytes (0 while the home has no Trash folder yet;
// absent when the folder cannot be measured) and whether the count stopped at its item limit.
struct TrashSize {
    std::optional<std::int64_t> bytes;
    bool approximate = false;
};

// The folder of trashed items of the home trash that platform::FreedesktopTrash uses for this
// home: "<data home>/Trash/files", the data home being $XDG_DATA_HOME when absolute, else
// `homePath`/.local/share.
[[nodiscard]] std::string homeTrashFilesFolder(const std::string& homePath, const platform::Environment& environment);

// Everything the sampler reads from, injectable for tests. The defaults read this machine.
struct StatusSources {
    platform::ProcReader proc;
    platform::SysfsReader sysfs;
    std::string etcRoot = "/etc";
    platform::ProcessTable* processes = nullptr;
    platform::NetworkInterfaceSource* network = nullptr;
    platform::VolumeSpaceProbe* volumes = nullptr;
    platform::DesktopFactsSource* desktop = nullptr;
    std::string homePath;
    // The folder whose size is shown as the Trash (the freedesktop.org home trash's "files").
    std::string trashPath;
    // Sizes the Trash folder with the scanning worker's directory summaries (limited to 20,000
    // items); nothing when the worker cannot be run or gives no summary of the folder, and then
    // the folder is measured in process. Empty: always in process. Not asked about a folder
    // that does not exist.
    std::function<std::optional<TrashSize>(const std::string& trashPath)> trashSummary;
    // The language of the texts (disk names, host name fallback, uptime), asked at every
    // snapshot so that a change of the preference shows at the next refresh; empty: the
    // application's language in force (scan::AppLocalization::currentLanguage()).
    std::function<scan::AppResolvedLanguage()> language;
    DiskLayout layout = DiskLayout::linux();
    // The computer's name; absent: "This Mac" / "这台 Mac".
    std::optional<std::string> hostName;
    std::function<std::chrono::system_clock::time_point()> wallClock;
    std::function<std::chrono::steady_clock::time_point()> monotonicClock;
    std::function<void(std::chrono::milliseconds)> sleep;
};

// The live system sampler. One long-lived object per application holds the state that the
// samples need between refreshes (previous counters, 60-value histories, the Trash size of the
// last 30 seconds, and the hardware overview and battery details read once).
//
// Thread-safe: every piece of state has its own lock, held only to read or write it, never
// while a source is read and never together with another.
class LocalSystemStatus {
public:
    // Builds the default Linux sources for `homePath` (the home trash of homeTrashFilesFolder
    // with the process environment, sized by the worker first); the texts follow the
    // application's language in force at each snapshot.
    [[nodiscard]] static std::unique_ptr<LocalSystemStatus> forThisMachine(const std::string& homePath);
    // The same with the texts always in `language` (command-line tools, benchmarks) and the
    // Trash folder found through `environment`.
    [[nodiscard]] static std::unique_ptr<LocalSystemStatus> forThisMachine(
        const std::string& homePath, scan::AppResolvedLanguage language,
        const platform::Environment& environment = platform::processEnvironment());

    explicit LocalSystemStatus(StatusSources sources);
    ~LocalSystemStatus();
    LocalSystemStatus(const LocalSystemStatus&) = delete;
    LocalSystemStatus& operator=(const LocalSystemStatus&) = delete;

    // The whole process list, busiest first, with the start times that identify its rows.
    [[nodiscard]] ProcessListing processSnapshot();

    // One status record. `topProcesses` is the list of processSnapshot() (its first five rows
    // become the top processes); without it the list is taken here. Never fails: what cannot
    // be read stays absent. Blocks for the processor sampler's 200 ms pause.
    [[nodiscard]] SystemReport snapshot(const std::optional<std::vector<SystemReport::ProcessInfo>>& topProcesses);

    // A record whose rates (disk and network throughput, each process's processor share)
    // compare two samples `interval` apart, as the live overview's do from its second refresh
    // on: a first snapshot is taken and dropped, and the one after the pause is returned. For
    // one-shot readers such as the command-line tool.
    [[nodiscard]] SystemReport settledSnapshot(std::chrono::milliseconds interval);

    [[nodiscard]] LocalSystemOverview systemOverview();
    [[nodiscard]] BatteryDetails batteryDetails();

    // Measured at most every 30 seconds, an absent size included: by the worker's summary when
    // it gives one, else in process. A missing folder is answered without starting the worker.
    [[nodiscard]] TrashSize trashSize();

private:
    struct Owned;
    [[nodiscard]] static std::unique_ptr<LocalSystemStatus> build(const std::string& homePath,
                                                                  const platform::Environment& environment);
    StatusSources m_sources;
    std::unique_ptr<Owned> m_owned;

    std::once_flag m_overviewOnce;
    LocalSystemOverview m_overview;
    std::once_flag m_batteryOnce;
    BatteryDetails m_batteryDetails;

    std::mutex m_trashMutex;
    std::optional<std::int64_t> m_trashBytes;
    bool m_trashApproximate = false;
    std::optional<std::chrono::system_clock::time_point> m_trashMeasuredAt;

    std::unique_ptr<ProcessListSampler> m_processes;
    DiskThroughput m_disk;
    NetworkSampler m_network;
};

}  // namespace sorvi::status
