/*
 * Turns text and readings about the machine into a LocalSystemOverview, and that into the hardware
 * and GPU sections of a SystemReport. Data comes in by one of two ways: overviewFromProfiler works
 * from key/value maps that parseSystemProfilerFields can supply, while linuxOverview reads sysfs,
 * proc and os-release itself. Both leave a fact absent when no source knows it, and macOSText,
 * hardwareSection and gpuSection carry that absence on instead of printing a blank. The functions
 * keep no state between calls.
 */
#include "core/system-status/HardwareOverview.h"

#include <cmath>

#include "core/scan-model/UnicodeTrim.h"
#include "core/system-status/ProcessorMemory.h"
#include "core/system-status/StatusText.h"
#include "platform/DesktopFactsSource.h"
#include "platform/ProcReader.h"
#include "platform/SysfsReader.h"

namespace sorvi::status {
namespace {

std::optional<std::string> lookup(const std::map<std::string, std::string>& fields, const char* key) {
    auto found = fields.find(key);
    if (found == fields.end()) return std::nullopt;
    return found->second;
}

// Calls `fn` for each non-empty line, without its newline. Blank lines are dropped, so "a", an
// empty line and "b" give two calls; parseOsRelease depends on this because it reads line.front()
// unchecked. A last line without a newline still counts, since `end` then falls back to the text's
// size.
template <typename Fn>
void forEachLine(std::string_view text, Fn&& fn) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        if (end > pos) fn(text.substr(pos, end - pos));
        pos = end + 1;
    }
}

// DMI fields that firmware vendors leave as filler.
bool meaningful(const std::optional<std::string>& value) {
    if (!value || value->empty()) return false;
    // The comparison is exact, with case and spaces counted, so a new spelling of a filler needs
    // its own entry; the first two differ only in capitals.
    static const char* kFiller[] = {"To Be Filled By O.E.M.", "To be filled by O.E.M.", "System Product Name",
                                    "Default string", "Not Applicable", "None", "N/A", "0123456789"};
    for (const char* filler : kFiller) {
        if (*value == filler) return false;
    }
    return true;
}

}  // namespace

std::map<std::string, std::string> parseSystemProfilerFields(std::string_view text) {
    std::map<std::string, std::string> fields;
    forEachLine(text, [&](std::string_view line) {
        const auto colon = line.find(':');
        if (colon == std::string_view::npos) return;
        std::string key = scan::trimUnicode(line.substr(0, colon));
        std::string value = scan::trimUnicode(line.substr(colon + 1));
        if (key.empty() || value.empty()) return;
        // emplace leaves an existing entry alone, which is what makes the first occurrence win;
        // assigning through [] would let a later section of the listing overwrite it.
        fields.emplace(std::move(key), std::move(value));
    });
    return fields;
}

std::map<std::string, std::string> parseOsRelease(std::string_view text) {
    std::map<std::string, std::string> fields;
    forEachLine(text, [&](std::string_view line) {
        if (line.front() == '#') return;
        const auto equals = line.find('=');
        if (equals == std::string_view::npos) return;
        std::string value(line.substr(equals + 1));
        // The size check keeps a value that is one lone quote from counting as its own closing
        // quote. Quotes that don't match at both ends stay part of the value.
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
            value = value.substr(1, value.size() - 2);
        }
        // Unlike in parseSystemProfilerFields, a repeated key takes its last value, as it would
        // when a shell reads the file.
        fields[std::string(line.substr(0, equals))] = value;
    });
    return fields;
}

std::optional<std::int64_t> leadingInteger(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    std::size_t length = 0;
    while (length < text->size() && (*text)[length] >= '0' && (*text)[length] <= '9') ++length;
    if (length == 0) return std::nullopt;
    return parseInteger(std::string_view(*text).substr(0, length));
}

std::string osVersionText(int major, int minor, int patch) {
    std::string text = std::to_string(major) + "." + std::to_string(minor);
    if (patch > 0) text += "." + std::to_string(patch);
    return text;
}

std::optional<std::int64_t> roundedRefreshRate(std::optional<double> hertz) {
    // Written as !(x > 0) so that NaN is turned away too. A rate of 59.94 becomes 60, while 0.4
    // passes and rounds to 0, which hardwareSection leaves out with its test for at least 1.
    if (!hertz || !(*hertz > 0)) return std::nullopt;
    return static_cast<std::int64_t>(std::llround(*hertz));
}

std::optional<std::string> fallbackChipName(const std::optional<std::string>& brandString, const std::string& machine) {
    if (brandString) {
        std::string brand = scan::trimUnicode(*brandString);
        if (!brand.empty()) return brand;
    }
    if (machine.find("arm64") != std::string::npos) return std::string("Apple Silicon");
    if (!machine.empty()) return machine;
    return std::nullopt;
}

LocalSystemOverview overviewFromProfiler(const std::map<std::string, std::string>& hardware,
                                         const std::map<std::string, std::string>& displays,
                                         const OverviewFallbacks& fallbacks) {
    LocalSystemOverview overview;
    overview.osVersion = fallbacks.osVersion;
    // Profiler values come first, and a fallback fills in only what is still absent. The chip has
    // three steps, so a listing without "Chip" can still name its graphics chipset before the
    // fallback name is tried.
    overview.modelName = lookup(hardware, "Model Name");
    overview.modelIdentifier = lookup(hardware, "Model Identifier");
    if (!overview.modelIdentifier) overview.modelIdentifier = fallbacks.hardwareModel;
    overview.chipName = lookup(hardware, "Chip");
    if (!overview.chipName) overview.chipName = lookup(displays, "Chipset Model");
    if (!overview.chipName) overview.chipName = fallbacks.fallbackChipName;
    overview.gpuCoreCount = leadingInteger(lookup(displays, "Total Number of Cores"));
    overview.displayRefreshRate = roundedRefreshRate(fallbacks.refreshRate);
    return overview;
}

LocalSystemOverview linuxOverview(const platform::SysfsReader& sysfs, const platform::ProcReader& proc,
                                  const std::string& etcRoot, platform::DesktopFactsSource& desktop) {
    LocalSystemOverview overview;
    if (auto name = sysfs.dmiField("product_name"); meaningful(name)) overview.modelName = name;
    // The SKU is tried before the board name, and each must pass meaningful(), so a filler SKU
    // doesn't hide a usable board name.
    if (auto sku = sysfs.dmiField("product_sku"); meaningful(sku)) {
        overview.modelIdentifier = sku;
    } else if (auto board = sysfs.dmiField("board_name"); meaningful(board)) {
        overview.modelIdentifier = board;
    }
    std::optional<std::string> brand;
    if (auto info = proc.cpuInfo()) brand = parseCpuInfo(*info).modelName;
    overview.chipName = fallbackChipName(brand, platform::kernelIdentity().machine);
    overview.chipIncludesGraphics = false;
    overview.gpuCoreCount = desktop.graphicsCoreCount();
    overview.displayRefreshRate = roundedRefreshRate(desktop.mainDisplayRefreshRate());
    if (auto release = platform::readOsRelease(etcRoot)) {
        const auto fields = parseOsRelease(*release);
        if (auto version = lookup(fields, "VERSION_ID")) overview.osVersion = version;
        if (auto name = lookup(fields, "NAME")) overview.osName = *name;
    }
    // osName starts out as "macOS", so finding it here means os-release gave no other name. The
    // check has to come after the read above.
    if (overview.osName == "macOS") overview.osName = "Linux";
    return overview;
}

std::optional<std::string> macOSText(const LocalSystemOverview& overview) {
    if (!overview.osVersion) return std::nullopt;
    std::string version = scan::trimUnicode(*overview.osVersion);
    if (version.empty()) return std::nullopt;
    return overview.osName + " " + version;
}

SystemReport::Hardware hardwareSection(const LocalSystemOverview& overview,
                                       const std::optional<SystemReport::Memory>& memory,
                                       const std::optional<SystemReport::Disk>& disk,
                                       const std::optional<std::string>& fallbackChip) {
    SystemReport::Hardware hardware;
    hardware.model = overview.modelName ? overview.modelName : overview.modelIdentifier;
    hardware.cpuModel = overview.chipName ? overview.chipName : fallbackChip;
    if (memory && memory->total && *memory->total >= 1) hardware.totalRAM = gigabytesText(static_cast<double>(*memory->total));
    if (disk && disk->total && *disk->total > 0) hardware.diskSize = gigabytesText(static_cast<double>(*disk->total));
    hardware.osVersion = macOSText(overview);
    if (overview.displayRefreshRate && *overview.displayRefreshRate >= 1) {
        hardware.refreshRate = std::to_string(*overview.displayRefreshRate) + "Hz";
    }
    return hardware;
}

std::vector<SystemReport::GPU> gpuSection(const LocalSystemOverview& overview) {
    const bool named = overview.chipName && overview.chipIncludesGraphics;
    // A core count alone is enough for an entry, which then has no name: on Linux, 8 cores give
    // one GPU with a count of 8. With neither a name nor a count the list is empty.
    if (!named && !overview.gpuCoreCount) return {};
    SystemReport::GPU gpu;
    if (named) gpu.name = *overview.chipName + " GPU";
    gpu.coreCount = overview.gpuCoreCount;
    return {gpu};
}

}  // namespace sorvi::status
