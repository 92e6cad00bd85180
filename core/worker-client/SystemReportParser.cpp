#include "core/worker-client/SystemReportParser.h"

#include <nlohmann/json.hpp>

#include "core/worker-client/JsonFields.h"
#include "platform/Json.h"

namespace sorvi::workerclient::SystemReportParser {

namespace {

using json::optFlag;
using json::optInteger;
using json::optNumber;
using json::optNumberList;
using json::optText;
using Json = nlohmann::json;

SystemReport::Hardware decodeHardware(const Json& o) {
    return {optText(o, "model"), optText(o, "cpu_model"), optText(o, "total_ram"),
            optText(o, "disk_size"), optText(o, "os_version"), optText(o, "refresh_rate")};
}

SystemReport::CPU decodeCpu(const Json& o) {
    return {optNumber(o, "usage"),       optNumberList(o, "per_core"), optFlag(o, "per_core_estimated"),
            optNumber(o, "load1"),       optNumber(o, "load5"),        optNumber(o, "load15"),
            optInteger(o, "core_count"), optInteger(o, "logical_cpu"), optNumberList(o, "load_average"),
            optInteger(o, "p_core_count"), optInteger(o, "e_core_count")};
}

SystemReport::GPU decodeGpu(const Json& o) {
    return {optText(o, "name"),          optNumber(o, "usage"),       optNumber(o, "memory_used"),
            optNumber(o, "memory_total"), optInteger(o, "core_count"), optText(o, "note")};
}

SystemReport::Memory decodeMemory(const Json& o) {
    return {optInteger(o, "total"),     optInteger(o, "used"),   optNumber(o, "used_percent"),
            optInteger(o, "swap_used"), optInteger(o, "swap_total"), optInteger(o, "cached"),
            optText(o, "pressure")};
}

SystemReport::Disk decodeDisk(const Json& o) {
    return {optText(o, "name"),  optText(o, "mount"),           optText(o, "device"),  optInteger(o, "total"),
            optInteger(o, "used"), optNumber(o, "used_percent"), optText(o, "fstype"), optFlag(o, "external")};
}

SystemReport::DiskIO decodeDiskIO(const Json& o) { return {optNumber(o, "read_rate"), optNumber(o, "write_rate")}; }

SystemReport::DiskIOHistory decodeDiskIOHistory(const Json& o) {
    return {optNumberList(o, "read_history"), optNumberList(o, "write_history")};
}

SystemReport::Battery decodeBattery(const Json& o) {
    return {optNumber(o, "percent"),    optFlag(o, "charging"),        optText(o, "status"),
            optText(o, "time_left"),    optText(o, "health"),          optInteger(o, "cycle_count"),
            optInteger(o, "capacity")};
}

SystemReport::Network decodeNetwork(const Json& o) {
    return {optNumber(o, "down"),        optNumber(o, "up"),          optText(o, "name"),
            optNumber(o, "rx_rate_mbs"), optNumber(o, "tx_rate_mbs"), optText(o, "ip")};
}

SystemReport::NetworkHistory decodeNetworkHistory(const Json& o) {
    return {optNumberList(o, "rx_history"), optNumberList(o, "tx_history")};
}

SystemReport::Proxy decodeProxy(const Json& o) { return {optFlag(o, "enabled"), optText(o, "type"), optText(o, "host")}; }

SystemReport::Thermal decodeThermal(const Json& o) {
    return {optNumber(o, "cpu_temp"),     optNumber(o, "gpu_temp"),      optNumber(o, "battery_temp"),
            optInteger(o, "fan_speed"),   optInteger(o, "fan_count"),    optNumber(o, "system_power"),
            optNumber(o, "adapter_power"), optNumber(o, "battery_power")};
}

SystemReport::ProcessInfo decodeProcess(const Json& o) {
    return {optInteger(o, "pid"),    optInteger(o, "ppid"), optText(o, "name"),
            optText(o, "command"),   optNumber(o, "cpu"),   optNumber(o, "memory")};
}

// "network": a list of interfaces, else one interface object, else absent (never an error).
std::optional<std::vector<SystemReport::Network>> decodeNetworkLenient(const Json& o) {
    const auto it = o.find("network");
    if (it == o.end() || it->is_null()) {
        return std::nullopt;
    }
    try {
        return json::objectList(*it, "network", decodeNetwork);
    } catch (const json::JsonFieldError&) {
    }
    try {
        json::requireObject(*it, "network");
        return std::vector<SystemReport::Network>{decodeNetwork(*it)};
    } catch (const json::JsonFieldError&) {
    }
    return std::nullopt;
}

// "batteries" as a list (an empty one counts), else one "battery" object, else empty.
std::vector<SystemReport::Battery> decodeBatteriesLenient(const Json& o) {
    try {
        const auto it = o.find("batteries");
        if (it != o.end() && !it->is_null()) {
            return json::objectList(*it, "batteries", decodeBattery);
        }
    } catch (const json::JsonFieldError&) {
    }
    try {
        const auto it = o.find("battery");
        if (it != o.end() && !it->is_null()) {
            json::requireObject(*it, "battery");
            return {decodeBattery(*it)};
        }
    } catch (const json::JsonFieldError&) {
    }
    return {};
}

SystemReport decodeReport(const Json& o) {
    json::requireObject(o, "system report");
    SystemReport r;
    r.host = optText(o, "host");
    r.platform = optText(o, "platform");
    r.healthScore = optInteger(o, "health_score");
    r.healthScoreMsg = optText(o, "health_score_msg");
    r.uptime = optText(o, "uptime");
    r.uptimeSeconds = optInteger(o, "uptime_seconds");
    r.procs = optInteger(o, "procs");
    r.hardware = json::optObject(o, "hardware", decodeHardware);
    r.cpu = json::optObject(o, "cpu", decodeCpu);
    r.gpu = json::listOrEmpty(o, "gpu", decodeGpu);
    r.memory = json::optObject(o, "memory", decodeMemory);
    r.disks = json::optList(o, "disks", decodeDisk);
    r.trashSize = optInteger(o, "trash_size");
    r.trashApprox = optFlag(o, "trash_approx");
    r.diskIO = json::optObject(o, "disk_io", decodeDiskIO);
    r.diskIOHistory = json::optObject(o, "disk_io_history", decodeDiskIOHistory);
    r.network = decodeNetworkLenient(o);
    r.networkHistory = json::optObject(o, "network_history", decodeNetworkHistory);
    r.proxy = json::optObject(o, "proxy", decodeProxy);
    r.batteries = decodeBatteriesLenient(o);
    r.thermal = json::optObject(o, "thermal", decodeThermal);
    r.topProcesses = json::listOrEmpty(o, "top_processes", decodeProcess);
    return r;
}

AnalysisReport::Entry decodeEntry(const Json& o) {
    return {optText(o, "name"), optText(o, "path"), optInteger(o, "size"), optFlag(o, "is_dir")};
}

AnalysisReport decodeAnalysisReport(const Json& o) {
    json::requireObject(o, "analysis report");
    AnalysisReport r;
    r.path = optText(o, "path");
    r.overview = optFlag(o, "overview");
    r.entries = json::listOrEmpty(o, "entries", decodeEntry);
    r.largeFiles = json::listOrEmpty(o, "large_files", decodeEntry);
    r.totalSize = optInteger(o, "total_size");
    r.totalFiles = optInteger(o, "total_files");
    return r;
}

template <typename Decode>
auto decodeGuarded(const Json& value, Decode decode) -> platform::Result<decltype(decode(value))> {
    try {
        return decode(value);
    } catch (const json::JsonFieldError& e) {
        return platform::Error::make("decode", e.what());
    } catch (const nlohmann::json::exception& e) {
        return platform::Error::make("decode", e.what());
    }
}

template <typename Decode>
auto parseGuarded(std::string_view text, Decode decode) -> platform::Result<decltype(decode(Json()))> {
    auto value = platform::json::parseStrict(text);
    if (!value) {
        return value.error();
    }
    return decodeGuarded(value.value(), decode);
}

}  // namespace

platform::Result<SystemReport> parseStatus(std::string_view text) { return parseGuarded(text, decodeReport); }

platform::Result<AnalysisReport> parseAnalysis(std::string_view text) { return parseGuarded(text, decodeAnalysisReport); }

platform::Result<SystemReport> decodeStatus(const nlohmann::json& value) { return decodeGuarded(value, decodeReport); }

platform::Result<AnalysisReport> decodeAnalysis(const nlohmann::json& value) {
    return decodeGuarded(value, decodeAnalysisReport);
}

}  // namespace sorvi::workerclient::SystemReportParser
