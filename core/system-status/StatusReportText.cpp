/*
 * Renders a status record as aligned text lines, appended to one string in a fixed order. Optional
 * figures pass through small helpers that turn an absent value into a word before the text reaches
 * the line builder, so the line formats deal with finished strings. Sections differ in how they
 * treat absence: some print a placeholder line, while the processor, memory and disk sections are
 * left out entirely.
 */
#include "core/system-status/StatusReportText.h"

#include <fmt/format.h>

#include "core/scan-model/SizeText.h"

namespace sorvi::status {
namespace {

// The format is checked when it runs, not when it is compiled, because it arrives as a parameter.
// It must suit T: a spec such as "{:.1f}" given a string value would throw fmt::format_error.
template <typename T>
std::string or_unknown(const std::optional<T>& value, const char* format = "{}") {
    if (!value) return "unknown";
    return fmt::format(fmt::runtime(format), *value);
}

// Every size as the window writes it: decimal units, the window's digits.
std::string bytesText(const std::optional<std::int64_t>& bytes) {
    if (!bytes) return "unknown";
    // The locale is fixed, so the output does not follow the user's language settings and stays
    // the same for scripts that read it.
    return scan::SizeText::bytes(*bytes, "en_US_POSIX");
}

}  // namespace

std::string describeReport(const status::SystemReport& r) {
    std::string out;
    // Pads the key to 14 columns so the values line up: "host" gets ten spaces after it. A key
    // longer than 14 characters would not be cut but would push its value to the right.
    auto line = [&out](std::string_view key, const std::string& value) { out += fmt::format("{:<14}{}\n", key, value); };
    line("host", or_unknown(r.host));
    line("platform", or_unknown(r.platform));
    line("health", fmt::format("{} ({})", or_unknown(r.healthScore), or_unknown(r.healthScoreMsg)));
    line("uptime", or_unknown(r.uptime));
    if (r.cpu) {
        line("cpu usage", or_unknown(r.cpu->usage, "{:.1f} %"));
        line("cpu cores", fmt::format("{} logical, {} physical", or_unknown(r.cpu->logicalCPU), or_unknown(r.cpu->coreCount)));
        line("load", fmt::format("{} {} {}", or_unknown(r.cpu->load1, "{:.2f}"), or_unknown(r.cpu->load5, "{:.2f}"),
                                 or_unknown(r.cpu->load15, "{:.2f}")));
    }
    for (const auto& gpu : r.gpu) line("gpu", fmt::format("{}, {} cores", or_unknown(gpu.name), or_unknown(gpu.coreCount)));
    if (r.gpu.empty()) line("gpu", "unknown");
    if (r.memory) {
        line("memory", fmt::format("{} of {} ({}, {})", bytesText(r.memory->used), bytesText(r.memory->total),
                                   or_unknown(r.memory->usedPercent, "{:.1f} %"), or_unknown(r.memory->pressure)));
        line("swap", fmt::format("{} of {}", bytesText(r.memory->swapUsed), bytesText(r.memory->swapTotal)));
    }
    if (r.disks) {
        for (const auto& disk : *r.disks) {
            line("disk", fmt::format("{} at {} ({}): {} of {} used{}", or_unknown(disk.name), or_unknown(disk.mount),
                                     or_unknown(disk.fstype), bytesText(disk.used), bytesText(disk.total),
                                     disk.external.value_or(false) ? ", external" : ""));
        }
    }
    if (r.diskIO) {
        line("disk io", fmt::format("read {} MB/s, write {} MB/s", or_unknown(r.diskIO->readRate, "{:.2f}"),
                                    or_unknown(r.diskIO->writeRate, "{:.2f}")));
    } else {
        line("disk io", "unknown");
    }
    // The suffix marks a size that is only a lower bound; an absent flag is taken as exact.
    line("trash", fmt::format("{}{}", bytesText(r.trashSize),
                              r.trashApprox.value_or(false) ? " (at least)" : ""));
    if (r.network) {
        for (const auto& net : *r.network) {
            line("network", fmt::format("{} {}: down {} MB/s, up {} MB/s", or_unknown(net.name), or_unknown(net.ip),
                                        or_unknown(net.down, "{:.3f}"), or_unknown(net.up, "{:.3f}")));
        }
    } else {
        line("network", "none up");
    }
    // Three outcomes: no proxy record gives "unknown", a record whose enabled flag is false or
    // absent gives "off", and an enabled one gives its type and host.
    line("proxy", r.proxy ? (r.proxy->enabled.value_or(false) ? fmt::format("{} {}", or_unknown(r.proxy->type),
                                                                            or_unknown(r.proxy->host))
                                                              : std::string("off"))
                          : std::string("unknown"));
    if (r.batteries.empty()) line("battery", "none");
    for (const auto& battery : r.batteries) {
        line("battery", fmt::format("{} %, {}, {} left, capacity {} %, {} cycles", or_unknown(battery.percent),
                                    or_unknown(battery.status), or_unknown(battery.timeLeft),
                                    or_unknown(battery.capacity), or_unknown(battery.cycleCount)));
    }
    line("processes", or_unknown(r.procs));
    for (const auto& process : r.topProcesses) {
        // The widths apply to text, because or_unknown has already formatted the numbers, so ">"
        // is needed to align right: strings would otherwise align left. A cpu value of 12.5
        // becomes "  12.5". "unknown" has seven characters, so it fills the pid column exactly and
        // widens the two percent columns.
        line("  top", fmt::format("{:>7} {:>6} % cpu {:>5} % mem  {}", or_unknown(process.pid),
                                  or_unknown(process.cpu, "{:.1f}"), or_unknown(process.memory, "{:.1f}"),
                                  or_unknown(process.name)));
    }
    return out;
}

}  // namespace sorvi::status
