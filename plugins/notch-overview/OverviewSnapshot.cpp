/*
 * Reduces a system-status report to the few figures the overview shows, then formats those figures
 * as short texts. Building the snapshot picks one disk, adds up the network rates and copies the
 * rest, leaving a figure missing where the report has none. The text methods read only the
 * finished snapshot and check its report flag or the optional itself first, so they never read an
 * absent value.
 */
#include "plugins/notch-overview/OverviewSnapshot.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "core/scan-model/SizeText.h"
#include "core/system-report/SystemReport.h"

namespace sorvi::notch {

namespace {

constexpr std::string_view kMissing = "—";

// A full stop as decimal separator whatever the process locale.
std::string fixed(double value, int decimals) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    return std::string(buffer, result.ptr);
}

// Whether `mount` is `path` or one of its parent folders.
bool holds(std::string_view mount, std::string_view path) {
    // An empty home folder matches no mount, which sends chosenDisk() on to its fallbacks.
    if (mount.empty() || path.empty()) return false;
    // The root needs its own case: the general test below wants a slash right after the mount, and
    // "/home/a" has an "h" there.
    if (mount == "/") return path.front() == '/';
    while (mount.size() > 1 && mount.back() == '/') mount.remove_suffix(1);
    // The slash after the prefix keeps sibling names apart: "/home" holds "/home/a" but not
    // "/home2", where the next character is "2".
    return path == mount || (path.size() > mount.size() && path.substr(0, mount.size()) == mount &&
                             path[mount.size()] == '/');
}

// The result points into the given list, so it is valid only while that list lives and stays
// unchanged. Null means the list is empty.
const status::SystemReport::Disk* chosenDisk(const std::vector<status::SystemReport::Disk>& disks,
                                             std::string_view home) {
    if (disks.empty()) return nullptr;
    const status::SystemReport::Disk* holder = nullptr;
    for (const auto& disk : disks) {
        if (!disk.mount || !holds(*disk.mount, home)) continue;
        // The longest mount is the most specific one: for "/home/a", a disk at "/home" beats one
        // at "/". On equal lengths the earlier disk stays.
        if (!holder || disk.mount->size() > holder->mount->size()) holder = &disk;
    }
    if (holder) return holder;
    // A disk that does not say whether it is external counts as internal here.
    for (const auto& disk : disks)
        if (disk.external != true) return &disk;
    return &disks.front();
}

}  // namespace

const scan::LocalizedText& OverviewSnapshot::loadingText() {
    static const scan::LocalizedText text{"加载中", "Loading"};
    return text;
}

OverviewSnapshot OverviewSnapshot::from(const status::SystemReport* report, bool isLowSpace, std::string_view home) {
    if (!report) return empty();
    OverviewSnapshot s;
    s.score = report->healthScore;
    if (report->disks) {
        if (const auto* disk = chosenDisk(*report->disks, home)) {
            if (disk->total && disk->used) {
                // A used figure above the total (a sampler's rounding, a volume that grew) never
                // shows as negative free space; the subtraction cannot overflow for such inputs.
                const std::int64_t total = *disk->total;
                const std::int64_t used = *disk->used;
                // Subtracting a negative used figure raises the result, which could pass the
                // 64-bit limit, so the sum is tested from the other side first. With total at the
                // maximum and used at -1, the total exceeds maximum - 1 and the result is held at
                // the maximum.
                if (used >= total) s.availableBytes = 0;
                else if (used < 0 && total > std::numeric_limits<std::int64_t>::max() + used)
                    s.availableBytes = std::numeric_limits<std::int64_t>::max();
                else s.availableBytes = total - used;
            }
            // The report's own percentage wins over one worked out here. Otherwise 120 used of 500
            // gives 24.0, and requiring a total of at least 1 rules out a division by zero.
            if (disk->usedPercent) s.diskUsedPercent = disk->usedPercent;
            else if (disk->total && *disk->total >= 1 && disk->used)
                s.diskUsedPercent = static_cast<double>(*disk->used) / static_cast<double>(*disk->total) * 100.0;
        }
    }
    if (report->memory) s.memoryUsedPercent = report->memory->usedPercent;
    if (report->cpu) {
        s.cpuUsedPercent = report->cpu->usage;
        if (report->cpu->perCore) s.cpuCores = *report->cpu->perCore;
    }
    // An absent or empty list leaves both rates missing, while a list holding only "lo" gives
    // rates of 0.
    if (report->network && !report->network->empty()) {
        double down = 0;
        double up = 0;
        for (const auto& entry : *report->network) {
            if (entry.name && *entry.name == "lo") continue;
            // Each direction falls back by itself: the explicit MB/s field is preferred, then the
            // older-style field, then 0, so one incomplete interface does not void the sum.
            down += entry.rxRateMBs ? *entry.rxRateMBs : entry.down.value_or(0);
            up += entry.txRateMBs ? *entry.txRateMBs : entry.up.value_or(0);
        }
        s.networkDownMBs = down;
        s.networkUpMBs = up;
    }
    if (report->networkHistory) {
        if (report->networkHistory->rxHistory) s.networkRxHistory = *report->networkHistory->rxHistory;
        if (report->networkHistory->txHistory) s.networkTxHistory = *report->networkHistory->txHistory;
    }
    // The low-space flag is the caller's decision and is not derived from the free bytes above.
    s.isLowSpace = isLowSpace;
    s.hasReport = true;
    return s;
}

std::string OverviewSnapshot::rateText(std::optional<double> rate) {
    // The finite test is needed because NaN fails every comparison below and would otherwise reach
    // llround().
    if (!rate || !std::isfinite(*rate) || *rate < 0.01) return "0";
    const double r = *rate;
    // The number of decimals is chosen before rounding, so 0.999 reads "1.00" and 9.97 reads
    // "10.0".
    if (r < 1) return fixed(r, 2);
    if (r < 10) return fixed(r, 1);
    // Beyond what a 64-bit integer holds there is no sensible whole number to show.
    if (r >= 9.2e18) return "0";
    return std::to_string(std::llround(r));
}

// The report check comes first so that an empty snapshot reads as loading rather than as a row of
// dashes.
std::string OverviewSnapshot::valueText(OverviewNotchMetric metric, scan::AppResolvedLanguage language) const {
    if (!hasReport) return loadingText().in(language);
    switch (metric) {
        case OverviewNotchMetric::Health: return score ? std::to_string(*score) : std::string(kMissing);
        case OverviewNotchMetric::Available:
            return availableBytes ? scan::SizeText::bytes(availableBytes) : std::string(kMissing);
        case OverviewNotchMetric::Memory:
            return memoryUsedPercent ? scan::SizeText::percent(memoryUsedPercent) : std::string(kMissing);
        case OverviewNotchMetric::Cpu:
            return cpuUsedPercent ? scan::SizeText::percent(cpuUsedPercent) : std::string(kMissing);
        case OverviewNotchMetric::Network:
            return "↓" + rateText(networkDownMBs) + " ↑" + rateText(networkUpMBs);
    }
    return std::string(kMissing);
}

// Checks the report itself, since joining two valueText() results would show the loading text
// twice.
std::string OverviewSnapshot::pairText(OverviewNotchMetric left, OverviewNotchMetric right,
                                       scan::AppResolvedLanguage language) const {
    if (!hasReport) return loadingText().in(language);
    return valueText(left, language) + " · " + valueText(right, language);
}

// The missing score must be handled before it is read. The limits are then tested from the top
// down: 60 fails the first, passes the second and is "Fair".
std::string OverviewSnapshot::gradeText(scan::AppResolvedLanguage language) const {
    const bool zh = language == scan::AppResolvedLanguage::Chinese;
    if (!score) return zh ? "未检查" : "Not checked";
    if (*score >= 76) return zh ? "良好" : "Good";
    if (*score >= 46) return zh ? "一般" : "Fair";
    return zh ? "紧张" : "High Pressure";
}

}  // namespace sorvi::notch
