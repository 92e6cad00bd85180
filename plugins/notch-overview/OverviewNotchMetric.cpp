/*
 * Maps each metric to its stored name and its display title, and finds a metric again from a
 * stored name. The reverse lookup runs through the forward mapping, so the names are written down
 * only once.
 */
#include "plugins/notch-overview/OverviewNotchMetric.h"

namespace sorvi::notch {

std::string_view rawValue(OverviewNotchMetric metric) noexcept {
    switch (metric) {
        case OverviewNotchMetric::Health: return "health";
        case OverviewNotchMetric::Available: return "available";
        case OverviewNotchMetric::Memory: return "memory";
        case OverviewNotchMetric::Cpu: return "cpu";
        case OverviewNotchMetric::Network: return "network";
    }
    // Reached only by a value outside the enumerators, such as one made by a cast; it is then
    // treated as Health.
    return "health";
}

// Compares the text with rawValue() of each listed metric: "memory" fails on Health and Available
// and matches third. A new metric must also join kAllOverviewNotchMetrics, or its stored name will
// not be recognised.
std::optional<OverviewNotchMetric> overviewNotchMetricFromRaw(std::string_view raw) noexcept {
    for (const OverviewNotchMetric metric : kAllOverviewNotchMetrics)
        if (rawValue(metric) == raw) return metric;
    return std::nullopt;
}

const scan::LocalizedText& title(OverviewNotchMetric metric) {
    static const scan::LocalizedText health{"健康", "Health"};
    static const scan::LocalizedText available{"可用空间", "Free Space"};
    static const scan::LocalizedText memory{"内存", "Memory"};
    static const scan::LocalizedText cpu{"CPU", "CPU"};
    static const scan::LocalizedText network{"网络", "Network"};
    switch (metric) {
        case OverviewNotchMetric::Health: return health;
        case OverviewNotchMetric::Available: return available;
        case OverviewNotchMetric::Memory: return memory;
        case OverviewNotchMetric::Cpu: return cpu;
        case OverviewNotchMetric::Network: return network;
    }
    return health;
}

}  // namespace sorvi::notch
