#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/system-report/SystemReport.h"

namespace sorvi::platform {
class DesktopFactsSource;
class ProcReader;
class SysfsReader;
}  // namespace sorvi::platform

namespace sorvi::status {

// The facts that name the machine; collected once per process.
struct LocalSystemOverview {
    std::optional<std::string> modelName;
    std::optional<std::string> modelIdentifier;
    std::optional<std::string> chipName;
    std::optional<std::int64_t> gpuCoreCount;
    std::optional<std::int64_t> displayRefreshRate;
    std::optional<std::string> osVersion;
    // The operating system's name in front of the version ("macOS"; on Linux the
    // distribution's name from os-release, such as "Debian GNU/Linux").
    std::string osName = "macOS";
    // Whether the chip named is a system on a chip with the graphics built in (a Mac), so that
    // "<chip> GPU" names the graphics; a Linux processor model does not name a GPU.
    bool chipIncludesGraphics = true;
    friend bool operator==(const LocalSystemOverview&, const LocalSystemOverview&) = default;
};

// "Key: Value" lines of `system_profiler <type> -detailLevel mini`, split at the first colon and
// trimmed; lines without a colon or with an empty key or value are skipped; the first
// occurrence of a key wins.
[[nodiscard]] std::map<std::string, std::string> parseSystemProfilerFields(std::string_view text);

// The KEY=value lines of os-release, quotes removed.
[[nodiscard]] std::map<std::string, std::string> parseOsRelease(std::string_view text);

// The leading decimal digits of a text ("10 cores" → 10); absent without any.
[[nodiscard]] std::optional<std::int64_t> leadingInteger(const std::optional<std::string>& text);

// major.minor, or major.minor.patch when patch is above 0.
[[nodiscard]] std::string osVersionText(int major, int minor, int patch);

// A refresh rate in whole Hz, halves away from zero; absent for 0 or less.
[[nodiscard]] std::optional<std::int64_t> roundedRefreshRate(std::optional<double> hertz);

// Builds the overview from the two profiler listings and the fallbacks, as on macOS.
struct OverviewFallbacks {
    std::optional<std::string> osVersion;
    std::optional<std::string> hardwareModel;     // sysctl hw.model
    std::optional<std::string> fallbackChipName;  // brand string or machine
    std::optional<double> refreshRate;
};
[[nodiscard]] LocalSystemOverview overviewFromProfiler(const std::map<std::string, std::string>& hardware,
                                                       const std::map<std::string, std::string>& displays,
                                                       const OverviewFallbacks& fallbacks);

// The Linux stand-in: DMI product name and SKU (or board), the processor's model name, the
// distribution's name and version, and whatever the desktop source knows (unknown on Linux).
[[nodiscard]] LocalSystemOverview linuxOverview(const platform::SysfsReader& sysfs, const platform::ProcReader& proc,
                                                const std::string& etcRoot, platform::DesktopFactsSource& desktop);

// The processor's name when nothing better is known: the cpuinfo model name, else "Apple
// Silicon" on an arm64 machine, else the machine text.
[[nodiscard]] std::optional<std::string> fallbackChipName(const std::optional<std::string>& brandString,
                                                          const std::string& machine);

// "macOS 14.5" (or the overview's OS name and version); absent without a version.
[[nodiscard]] std::optional<std::string> macOSText(const LocalSystemOverview& overview);

[[nodiscard]] SystemReport::Hardware hardwareSection(const LocalSystemOverview& overview,
                                                     const std::optional<SystemReport::Memory>& memory,
                                                     const std::optional<SystemReport::Disk>& disk,
                                                     const std::optional<std::string>& fallbackChip);

// Zero or one graphics entry: "<chip> GPU" with the core count.
[[nodiscard]] std::vector<SystemReport::GPU> gpuSection(const LocalSystemOverview& overview);

}  // namespace sorvi::status
