/*
 * Supplies what the overview page shows before a first report arrives: skeleton cards, their
 * pulse, two shortcuts and some fixed page text. allCases gives the grid order, and a card is then
 * assembled by passing the same kind to title, systemImage and lines. Nothing here keeps changing
 * state: the two lists are built once and handed out by reference, and LoadingPulse computes
 * opacity from elapsed time alone.
 */
#include "app/overview/rules/OverviewPlaceholders.h"

#include <cmath>
#include <numbers>

namespace sorvi::overview {

const std::vector<SkeletonStatusCardKind>& SkeletonCards::allCases() {
    // Built on the first call and kept until the program ends, so callers may hold the reference.
    // fromRawValue searches this list, so a kind left out here could no longer be read back from
    // its raw value.
    static const std::vector<SkeletonStatusCardKind> cases{SkeletonStatusCardKind::Cpu,   SkeletonStatusCardKind::Memory,
                                                           SkeletonStatusCardKind::Disk,  SkeletonStatusCardKind::Power,
                                                           SkeletonStatusCardKind::Network, SkeletonStatusCardKind::Processes};
    return cases;
}

std::string_view SkeletonCards::rawValue(SkeletonStatusCardKind kind) {
    switch (kind) {
        case SkeletonStatusCardKind::Cpu: return "cpu";
        case SkeletonStatusCardKind::Memory: return "memory";
        case SkeletonStatusCardKind::Disk: return "disk";
        case SkeletonStatusCardKind::Power: return "power";
        case SkeletonStatusCardKind::Network: return "network";
        case SkeletonStatusCardKind::Processes: return "processes";
    }
    // Reached only for a value outside the enumerators. With no default case, the compiler can
    // still warn when a new kind is not handled.
    return {};
}

std::optional<SkeletonStatusCardKind> SkeletonCards::fromRawValue(std::string_view raw) {
    for (auto kind : allCases()) {
        // The inverse of rawValue, found by comparing against each kind's text, so the two cannot
        // drift apart. The match is exact: "cpu" is found, "CPU" gives nullopt.
        if (rawValue(kind) == raw) return kind;
    }
    return std::nullopt;
}

std::string SkeletonCards::title(SkeletonStatusCardKind kind, Language language) {
    switch (kind) {
        case SkeletonStatusCardKind::Cpu: return "CPU";
        case SkeletonStatusCardKind::Memory: return pick(language, "内存", "Memory");
        case SkeletonStatusCardKind::Disk: return pick(language, "磁盘", "Disk");
        case SkeletonStatusCardKind::Power: return pick(language, "电源", "Power");
        case SkeletonStatusCardKind::Network: return pick(language, "网络", "Network");
        case SkeletonStatusCardKind::Processes: return pick(language, "进程", "Processes");
    }
    return {};
}

std::string SkeletonCards::systemImage(SkeletonStatusCardKind kind) {
    switch (kind) {
        case SkeletonStatusCardKind::Cpu: return "cpu";
        case SkeletonStatusCardKind::Memory: return "memorychip";
        case SkeletonStatusCardKind::Disk: return "internaldrive";
        case SkeletonStatusCardKind::Power: return "bolt.batteryblock";
        case SkeletonStatusCardKind::Network: return "network";
        case SkeletonStatusCardKind::Processes: return "list.bullet.rectangle";
    }
    return {};
}

std::vector<SkeletonMetricLine> SkeletonCards::lines(SkeletonStatusCardKind kind) {
    return {{54, 88, true}, {42, 116, kind != SkeletonStatusCardKind::Network}, {50, 76, false}};
}

std::string SkeletonCards::footerText(bool isRefreshing, Language language) {
    return isRefreshing ? pick(language, "正在检查", "Checking") : pick(language, "等待检查", "Waiting");
}

double LoadingPulse::opacityAt(double seconds, bool reduceMotionWhenShown) {
    // Written as !(seconds > 0) so that NaN is caught along with zero and negative times. An
    // infinite time must stop here too, since the whole-swing count below is converted to an
    // integer.
    if (reduceMotionWhenShown || !(seconds > 0) || !std::isfinite(seconds)) return restingOpacity;
    // Position within one swing, reversed on every odd swing, through an ease-in-out curve.
    const double swings = seconds / halfPeriodSeconds;
    const double whole = std::floor(swings);
    double t = swings - whole;
    // Odd swings run backwards, which joins the ends without a jump. At 0.95 s, swings is 1, t
    // turns from 0 into 1 and the opacity is 0.14; at 1.9 s, swings is 2, t stays 0 and it is back
    // at 0.30.
    if (static_cast<long long>(whole) % 2 == 1) t = 1 - t;
    const double eased = (1 - std::cos(std::numbers::pi * t)) / 2;
    return restingOpacity + (pulsedOpacity - restingOpacity) * eased;
}

const std::vector<OverviewShortcut>& overviewShortcuts() {
    static const std::vector<OverviewShortcut> shortcuts{
        {"analyze", "chart.pie", "空间分析", "Storage Analysis"},
        {"storageHistory", "chart.line.uptrend.xyaxis", "空间变化", "Space History"},
    };
    return shortcuts;
}

std::string OverviewTexts::pageSubtitle(Language language) {
    return pick(language, "查看当前负载、内存、磁盘、电源、网络和进程状态，并从这里开始一次安全检查。",
                "See current CPU, memory, disk, power, network, and process status, then start a safe check from here.");
}

int OverviewTexts::gridColumns(double width) {
    // The negated test also sends NaN to one column, before the conversion to int.
    if (!(width >= 248)) return 1;
    // The extra 12 makes up for the last column having no gap after it: 508 gives 520 / 260 = 2
    // columns, while 507 still gives 1.
    return static_cast<int>(std::floor((width + 12) / (248 + 12)));
}

}  // namespace sorvi::overview
