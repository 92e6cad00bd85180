/*
 * Turns a report's JSON, as text or as an already parsed value, into plain records. Text goes
 * through the strict parser first; from there both forms take the same guarded path, which hands a
 * Reader to one top-level decoder, and that decoder passes nested objects and lists to small
 * decoders of their own. A failed read leaves the decoders as a ReadFailure and so ends the whole
 * record, except in the network and battery readers, which catch it and fall back. Nothing is
 * shared between calls.
 */
#include "core/worker-client/SystemReportParser.h"

#include <nlohmann/json.hpp>

#include "core/worker-client/WalkedRecord.h"
#include "platform/Json.h"
#include "platform/JsonReader.h"

namespace sorvi::workerclient::SystemReportParser {

using status::SystemReport;

namespace {

using Json = nlohmann::json;
using platform::json::ReadFailure;
using platform::json::Reader;

SystemReport::Hardware decodeHardware(const Reader& o) {
    // The braces fill the record by position, here and in the decoders below, so the order of the
    // reads must follow the order of the record's fields. Two neighbours of one type, such as
    // "model" and "cpu_model", could be swapped without any complaint from the compiler.
    return {o.optionalString("model"), o.optionalString("cpu_model"), o.optionalString("total_ram"),
            o.optionalString("disk_size"), o.optionalString("os_version"), o.optionalString("refresh_rate")};
}

SystemReport::CPU decodeCpu(const Reader& o) {
    return {o.optionalDouble("usage"),       o.optionalNumbers("per_core"), o.optionalBool("per_core_estimated"),
            o.optionalDouble("load1"),       o.optionalDouble("load5"),        o.optionalDouble("load15"),
            o.optionalInt64("core_count"), o.optionalInt64("logical_cpu"), o.optionalNumbers("load_average"),
            o.optionalInt64("p_core_count"), o.optionalInt64("e_core_count")};
}

SystemReport::GPU decodeGpu(const Reader& o) {
    return {o.optionalString("name"),          o.optionalDouble("usage"),       o.optionalDouble("memory_used"),
            o.optionalDouble("memory_total"), o.optionalInt64("core_count"), o.optionalString("note")};
}

SystemReport::Memory decodeMemory(const Reader& o) {
    return {o.optionalInt64("total"),     o.optionalInt64("used"),   o.optionalDouble("used_percent"),
            o.optionalInt64("swap_used"), o.optionalInt64("swap_total"), o.optionalInt64("cached"),
            o.optionalString("pressure")};
}

SystemReport::Disk decodeDisk(const Reader& o) {
    return {o.optionalString("name"),  o.optionalString("mount"),           o.optionalString("device"),  o.optionalInt64("total"),
            o.optionalInt64("used"), o.optionalDouble("used_percent"), o.optionalString("fstype"), o.optionalBool("external")};
}

SystemReport::DiskIO decodeDiskIO(const Reader& o) { return {o.optionalDouble("read_rate"), o.optionalDouble("write_rate")}; }

SystemReport::DiskIOHistory decodeDiskIOHistory(const Reader& o) {
    return {o.optionalNumbers("read_history"), o.optionalNumbers("write_history")};
}

SystemReport::Battery decodeBattery(const Reader& o) {
    return {o.optionalDouble("percent"),    o.optionalBool("charging"),        o.optionalString("status"),
            o.optionalString("time_left"),    o.optionalString("health"),          o.optionalInt64("cycle_count"),
            o.optionalInt64("capacity")};
}

SystemReport::Network decodeNetwork(const Reader& o) {
    return {o.optionalDouble("down"),        o.optionalDouble("up"),          o.optionalString("name"),
            o.optionalDouble("rx_rate_mbs"), o.optionalDouble("tx_rate_mbs"), o.optionalString("ip")};
}

SystemReport::NetworkHistory decodeNetworkHistory(const Reader& o) {
    return {o.optionalNumbers("rx_history"), o.optionalNumbers("tx_history")};
}

SystemReport::Proxy decodeProxy(const Reader& o) { return {o.optionalBool("enabled"), o.optionalString("type"), o.optionalString("host")}; }

SystemReport::Thermal decodeThermal(const Reader& o) {
    return {o.optionalDouble("cpu_temp"),     o.optionalDouble("gpu_temp"),      o.optionalDouble("battery_temp"),
            o.optionalInt64("fan_speed"),   o.optionalInt64("fan_count"),    o.optionalDouble("system_power"),
            o.optionalDouble("adapter_power"), o.optionalDouble("battery_power")};
}

SystemReport::ProcessInfo decodeProcess(const Reader& o) {
    return {o.optionalInt64("pid"),    o.optionalInt64("ppid"), o.optionalString("name"),
            o.optionalString("command"),   o.optionalDouble("cpu"),   o.optionalDouble("memory")};
}

// "network": a list of interfaces, else one interface object, else absent (never an error).
std::optional<std::vector<SystemReport::Network>> decodeNetworkLenient(const Reader& o) {
    const auto network = o.optionalChild("network");
    if (!network) {
        return std::nullopt;
    }
    // The catch covers the whole list, so one interface that fails to decode makes "network"
    // absent altogether instead of shortening the list. A value that is neither list nor object,
    // such as a text, throws nothing here and reaches the same final return.
    try {
        if (network->value().is_array()) {
            return o.list("network", decodeNetwork);
        }
        if (network->value().is_object()) {
            return std::vector<SystemReport::Network>{decodeNetwork(*network)};
        }
    } catch (const ReadFailure&) {
    }
    return std::nullopt;
}

// "batteries" as a list (an empty one counts), else one "battery" object, else empty.
std::vector<SystemReport::Battery> decodeBatteriesLenient(const Reader& o) {
    try {
        // Tests whether the list is present, not whether it has elements: with "batteries": []
        // beside a "battery" object the result is empty and the object is not looked at. A missing
        // list, or one with an element that fails to decode, goes on to the single object.
        if (auto batteries = o.optionalList("batteries", decodeBattery)) {
            return std::move(*batteries);
        }
    } catch (const ReadFailure&) {
    }
    try {
        const auto battery = o.optionalChild("battery");
        // A "battery" of another kind, such as a number, is passed over and gives the empty list.
        if (battery && battery->value().is_object()) {
            return {decodeBattery(*battery)};
        }
    } catch (const ReadFailure&) {
    }
    return {};
}

SystemReport decodeReport(const Reader& o) {
    // Stops a list or a scalar at the top before any member is looked up. The nested decoders have
    // no such check of their own.
    if (!o.value().is_object()) o.typeMismatch("Dictionary<String, Any>");
    SystemReport r;
    r.host = o.optionalString("host");
    r.platform = o.optionalString("platform");
    r.healthScore = o.optionalInt64("health_score");
    r.healthScoreMsg = o.optionalString("health_score_msg");
    r.uptime = o.optionalString("uptime");
    r.uptimeSeconds = o.optionalInt64("uptime_seconds");
    r.procs = o.optionalInt64("procs");
    r.hardware = o.optionalObject("hardware", decodeHardware);
    r.cpu = o.optionalObject("cpu", decodeCpu);
    // A missing "gpu" or "top_processes" becomes an empty list, so callers can't tell the two
    // apart; "disks" is read as an optional list and keeps absent distinct from empty.
    r.gpu = o.listOrEmpty("gpu", decodeGpu);
    r.memory = o.optionalObject("memory", decodeMemory);
    r.disks = o.optionalList("disks", decodeDisk);
    r.trashSize = o.optionalInt64("trash_size");
    r.trashApprox = o.optionalBool("trash_approx");
    r.diskIO = o.optionalObject("disk_io", decodeDiskIO);
    r.diskIOHistory = o.optionalObject("disk_io_history", decodeDiskIOHistory);
    // Here and for the batteries the helper catches the read failure itself, so a malformed value
    // costs this one field; a malformed "cpu" or "disks" would fail the report.
    r.network = decodeNetworkLenient(o);
    r.networkHistory = o.optionalObject("network_history", decodeNetworkHistory);
    r.proxy = o.optionalObject("proxy", decodeProxy);
    r.batteries = decodeBatteriesLenient(o);
    r.thermal = o.optionalObject("thermal", decodeThermal);
    r.topProcesses = o.listOrEmpty("top_processes", decodeProcess);
    return r;
}

AnalysisReport::Entry decodeEntry(const Reader& o) {
    // The walked identity is read from the entry's own members, beside "name" and "path", not from
    // a nested object. An entry without them is still kept, with its object unknown.
    return {o.optionalString("name"), o.optionalString("path"), o.optionalInt64("size"), o.optionalBool("is_dir"),
            readWalkedIdentity(o)};
}

AnalysisReport decodeAnalysisReport(const Reader& o) {
    if (!o.value().is_object()) o.typeMismatch("Dictionary<String, Any>");
    AnalysisReport r;
    r.path = o.optionalString("path");
    r.overview = o.optionalBool("overview");
    // Both lists hold entries of the same form and share one decoder, so a change to decodeEntry
    // affects "large_files" too.
    r.entries = o.listOrEmpty("entries", decodeEntry);
    r.largeFiles = o.listOrEmpty("large_files", decodeEntry);
    r.totalSize = o.optionalInt64("total_size");
    r.totalFiles = o.optionalInt64("total_files");
    return r;
}

// The result type follows from the decoder: passing decodeReport gives a Result of SystemReport. A
// new report kind therefore needs a decoder taking a Reader, and no change here.
template <typename Decode>
auto decodeGuarded(const Json& value, Decode decode)
    -> platform::Result<decltype(decode(std::declval<const Reader&>()))> {
    return platform::json::read<decltype(decode(std::declval<const Reader&>()))>(value, decode, "decode");
}

template <typename Decode>
auto parseGuarded(std::string_view text, Decode decode)
    -> platform::Result<decltype(decode(std::declval<const Reader&>()))> {
    auto value = platform::json::parseStrict(text);
    // A syntax error is returned as the parser gave it, before any decoder runs.
    if (!value) {
        return value.error();
    }
    return decodeGuarded(value.value(), decode);
}

}  // namespace

platform::Result<SystemReport> parseStatus(std::string_view text) { return parseGuarded(text, decodeReport); }

platform::Result<AnalysisReport> parseAnalysis(std::string_view text) { return parseGuarded(text, decodeAnalysisReport); }

// Uses the same decoder as parseStatus, so a report is held to the same field rules whether it
// comes as text or as a value.
platform::Result<SystemReport> decodeStatus(const nlohmann::json& value) { return decodeGuarded(value, decodeReport); }

platform::Result<AnalysisReport> decodeAnalysis(const nlohmann::json& value) {
    return decodeGuarded(value, decodeAnalysisReport);
}

}  // namespace sorvi::workerclient::SystemReportParser
