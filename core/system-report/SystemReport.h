#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "core/scan-model/RecordEquality.h"

namespace sorvi::status {

// The state of the computer at one moment, as the status sampler measured it: host, health,
// hardware, processor, graphics, memory, disks, Trash, throughput histories, proxy, batteries,
// thermal figures and the top processes. A plain value: build it with designated
// initialisers (or SystemReport::make, which applies the single-battery rule) and pass it
// around freely; nothing changes it afterwards. Every field is optional except the three
// lists `gpu`, `batteries` and `topProcesses`, which may be empty. Equality compares every
// stored field; texts compare by canonical Unicode equivalence, NaN equals nothing.
//
// The JSON form uses the snake_case keys named beside each field; it is only ever read
// (SystemReportParser::parseStatus), never written.
struct SystemReport {
    struct Hardware {
        std::optional<std::string> model{};        // "model"
        std::optional<std::string> cpuModel{};     // "cpu_model"
        std::optional<std::string> totalRAM{};     // "total_ram"
        std::optional<std::string> diskSize{};     // "disk_size"
        std::optional<std::string> osVersion{};    // "os_version"
        std::optional<std::string> refreshRate{};  // "refresh_rate"

        [[nodiscard]] auto fields() const { return std::tie(model, cpuModel, totalRAM, diskSize, osVersion, refreshRate); }
        friend bool operator==(const Hardware& a, const Hardware& b) { return scan::detail::fieldsEqual(a.fields(), b.fields()); }
    };

    struct CPU {
        std::optional<double> usage{};                     // "usage"
        std::optional<std::vector<double>> perCore{};      // "per_core", one per core
        std::optional<bool> perCoreEstimated{};            // "per_core_estimated"
        std::optional<double> load1{};                     // "load1"
        std::optional<double> load5{};                     // "load5"
        std::optional<double> load15{};                    // "load15"
        std::optional<std::int64_t> coreCount{};           // "core_count"
        std::optional<std::int64_t> logicalCPU{};          // "logical_cpu"
        std::optional<std::vector<double>> loadAverage{};  // "load_average"
        std::optional<std::int64_t> pCoreCount{};          // "p_core_count"
        std::optional<std::int64_t> eCoreCount{};          // "e_core_count"

        // Returns `fields` with `loadAverage` filled in when it was not given: the present ones
        // of load1, load5, load15 in that order (possibly empty, never absent). A given
        // `loadAverage`, even an empty one, is kept as it is.
        [[nodiscard]] static CPU make(CPU fields);

        [[nodiscard]] auto fields() const {
            return std::tie(usage, perCore, perCoreEstimated, load1, load5, load15, coreCount, logicalCPU, loadAverage,
                            pCoreCount, eCoreCount);
        }
        friend bool operator==(const CPU& a, const CPU& b) { return scan::detail::fieldsEqual(a.fields(), b.fields()); }
    };

    struct GPU {
        std::optional<std::string> name{};        // "name"
        std::optional<double> usage{};            // "usage"
        std::optional<double> memoryUsed{};       // "memory_used"
        std::optional<double> memoryTotal{};      // "memory_total"
        std::optional<std::int64_t> coreCount{};  // "core_count"
        std::optional<std::string> note{};        // "note"

        [[nodiscard]] auto fields() const { return std::tie(name, usage, memoryUsed, memoryTotal, coreCount, note); }
        friend bool operator==(const GPU& a, const GPU& b) { return scan::detail::fieldsEqual(a.fields(), b.fields()); }
    };

    struct Memory {
        std::optional<std::int64_t> total{};      // "total"
        std::optional<std::int64_t> used{};       // "used"
        std::optional<double> usedPercent{};      // "used_percent"
        std::optional<std::int64_t> swapUsed{};   // "swap_used"
        std::optional<std::int64_t> swapTotal{};  // "swap_total"
        std::optional<std::int64_t> cached{};     // "cached"
        std::optional<std::string> pressure{};    // "pressure"

        [[nodiscard]] auto fields() const { return std::tie(total, used, usedPercent, swapUsed, swapTotal, cached, pressure); }
        friend bool operator==(const Memory& a, const Memory& b) { return scan::detail::fieldsEqual(a.fields(), b.fields()); }
    };

    struct Disk {
        std::optional<std::string> name{};     // "name"
        std::optional<std::string> mount{};    // "mount", the mount point
        std::optional<std::string> device{};   // "device"
        std::optional<std::int64_t> total{};   // "total"
        std::optional<std::int64_t> used{};    // "used"
        std::optional<double> usedPercent{};   // "used_percent"
        std::optional<std::string> fstype{};   // "fstype"
        std::optional<bool> external{};        // "external"

        // `mount`, else `device`, else `name`; without any of them a new random UUID (upper
        // case) on every call, so such a disk never matches another one.
        [[nodiscard]] std::string id() const;

        [[nodiscard]] auto fields() const { return std::tie(name, mount, device, total, used, usedPercent, fstype, external); }
        friend bool operator==(const Disk& a, const Disk& b) { return scan::detail::fieldsEqual(a.fields(), b.fields()); }
    };

    struct DiskIO {
        std::optional<double> readRate{};   // "read_rate", MB/s
        std::optional<double> writeRate{};  // "write_rate", MB/s

        [[nodiscard]] auto fields() const { return std::tie(readRate, writeRate); }
        friend bool operator==(const DiskIO& a, const DiskIO& b) { return scan::detail::fieldsEqual(a.fields(), b.fields()); }
    };

    struct DiskIOHistory {
        std::optional<std::vector<double>> readHistory{};   // "read_history"
        std::optional<std::vector<double>> writeHistory{};  // "write_history"

        [[nodiscard]] auto fields() const { return std::tie(readHistory, writeHistory); }
        friend bool operator==(const DiskIOHistory& a, const DiskIOHistory& b) {
            return scan::detail::fieldsEqual(a.fields(), b.fields());
        }
    };

    struct Battery {
        std::optional<double> percent{};           // "percent"
        std::optional<bool> charging{};            // "charging"
        std::optional<std::string> status{};       // "status"
        std::optional<std::string> timeLeft{};     // "time_left"
        std::optional<std::string> health{};       // "health"
        std::optional<std::int64_t> cycleCount{};  // "cycle_count"
        std::optional<std::int64_t> capacity{};    // "capacity"

        [[nodiscard]] auto fields() const { return std::tie(percent, charging, status, timeLeft, health, cycleCount, capacity); }
        friend bool operator==(const Battery& a, const Battery& b) { return scan::detail::fieldsEqual(a.fields(), b.fields()); }
    };

    struct Network {
        std::optional<double> down{};       // "down"
        std::optional<double> up{};         // "up"
        std::optional<std::string> name{};  // "name", the interface
        std::optional<double> rxRateMBs{};  // "rx_rate_mbs"
        std::optional<double> txRateMBs{};  // "tx_rate_mbs"
        std::optional<std::string> ip{};    // "ip"

        [[nodiscard]] auto fields() const { return std::tie(down, up, name, rxRateMBs, txRateMBs, ip); }
        friend bool operator==(const Network& a, const Network& b) { return scan::detail::fieldsEqual(a.fields(), b.fields()); }
    };

    struct NetworkHistory {
        std::optional<std::vector<double>> rxHistory{};  // "rx_history"
        std::optional<std::vector<double>> txHistory{};  // "tx_history"

        [[nodiscard]] auto fields() const { return std::tie(rxHistory, txHistory); }
        friend bool operator==(const NetworkHistory& a, const NetworkHistory& b) {
            return scan::detail::fieldsEqual(a.fields(), b.fields());
        }
    };

    struct Proxy {
        std::optional<bool> enabled{};      // "enabled"
        std::optional<std::string> type{};  // "type"
        std::optional<std::string> host{};  // "host"

        [[nodiscard]] auto fields() const { return std::tie(enabled, type, host); }
        friend bool operator==(const Proxy& a, const Proxy& b) { return scan::detail::fieldsEqual(a.fields(), b.fields()); }
    };

    struct Thermal {
        std::optional<double> cpuTemp{};         // "cpu_temp"
        std::optional<double> gpuTemp{};         // "gpu_temp"
        std::optional<double> batteryTemp{};     // "battery_temp"
        std::optional<std::int64_t> fanSpeed{};  // "fan_speed"
        std::optional<std::int64_t> fanCount{};  // "fan_count"
        std::optional<double> systemPower{};     // "system_power"
        std::optional<double> adapterPower{};    // "adapter_power"
        std::optional<double> batteryPower{};    // "battery_power"

        [[nodiscard]] auto fields() const {
            return std::tie(cpuTemp, gpuTemp, batteryTemp, fanSpeed, fanCount, systemPower, adapterPower, batteryPower);
        }
        friend bool operator==(const Thermal& a, const Thermal& b) { return scan::detail::fieldsEqual(a.fields(), b.fields()); }
    };

    struct ProcessInfo {
        std::optional<std::int64_t> pid{};      // "pid"
        std::optional<std::int64_t> ppid{};     // "ppid", the parent
        std::optional<std::string> name{};      // "name"
        std::optional<std::string> command{};   // "command"
        std::optional<double> cpu{};            // "cpu", percent of a processor
        std::optional<double> memory{};         // "memory", percent of memory

        // `pid`, else the hash of `name` (std::hash, which may differ between runs), else 0.
        [[nodiscard]] std::int64_t id() const;

        [[nodiscard]] auto fields() const { return std::tie(pid, ppid, name, command, cpu, memory); }
        friend bool operator==(const ProcessInfo& a, const ProcessInfo& b) {
            return scan::detail::fieldsEqual(a.fields(), b.fields());
        }
    };

    std::optional<std::string> host{};                    // "host"
    std::optional<std::string> platform{};                // "platform"
    std::optional<std::int64_t> healthScore{};            // "health_score"
    std::optional<std::string> healthScoreMsg{};          // "health_score_msg"
    std::optional<std::string> uptime{};                  // "uptime", display text
    std::optional<std::int64_t> uptimeSeconds{};          // "uptime_seconds"
    std::optional<std::int64_t> procs{};                  // "procs"
    std::optional<Hardware> hardware{};                   // "hardware"
    std::optional<CPU> cpu{};                             // "cpu"
    std::vector<GPU> gpu{};                               // "gpu"
    std::optional<Memory> memory{};                       // "memory"
    std::optional<std::vector<Disk>> disks{};             // "disks"
    std::optional<std::int64_t> trashSize{};              // "trash_size"
    std::optional<bool> trashApprox{};                    // "trash_approx"
    std::optional<DiskIO> diskIO{};                       // "disk_io"
    std::optional<DiskIOHistory> diskIOHistory{};         // "disk_io_history"
    std::optional<std::vector<Network>> network{};        // "network"
    std::optional<NetworkHistory> networkHistory{};       // "network_history"
    std::optional<Proxy> proxy{};                         // "proxy"
    std::vector<Battery> batteries{};                     // "batteries" (or a single "battery")
    std::optional<Thermal> thermal{};                     // "thermal"
    std::vector<ProcessInfo> topProcesses{};              // "top_processes"

    // Returns `fields` with the single-battery rule applied: when `fields.batteries` is empty
    // and `battery` is present, the list becomes [battery]; otherwise `battery` is dropped.
    [[nodiscard]] static SystemReport make(SystemReport fields, std::optional<Battery> battery);

    // The first battery, absent when there is none. Derived; not part of equality.
    [[nodiscard]] std::optional<Battery> battery() const;

    [[nodiscard]] auto fields() const {
        return std::tie(host, platform, healthScore, healthScoreMsg, uptime, uptimeSeconds, procs, hardware, cpu, gpu,
                        memory, disks, trashSize, trashApprox, diskIO, diskIOHistory, network, networkHistory, proxy,
                        batteries, thermal, topProcesses);
    }
    friend bool operator==(const SystemReport& a, const SystemReport& b) {
        return scan::detail::fieldsEqual(a.fields(), b.fields());
    }
};

}  // namespace sorvi::status
