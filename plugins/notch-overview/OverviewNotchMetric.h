#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "core/scan-model/AppLocalization.h"

namespace sorvi::notch {

// The figure shown on one side of the notch strip and in the tray item. The raw values are what
// the plugin settings store; the declaration order is the order of every list of choices.
enum class OverviewNotchMetric { Health, Available, Memory, Cpu, Network };

inline constexpr std::array<OverviewNotchMetric, 5> kAllOverviewNotchMetrics{
    OverviewNotchMetric::Health, OverviewNotchMetric::Available, OverviewNotchMetric::Memory,
    OverviewNotchMetric::Cpu, OverviewNotchMetric::Network};

// "health", "available", "memory", "cpu", "network".
[[nodiscard]] std::string_view rawValue(OverviewNotchMetric metric) noexcept;
// Exact, case-sensitive: "CPU", "Health" or "" give nothing.
[[nodiscard]] std::optional<OverviewNotchMetric> overviewNotchMetricFromRaw(std::string_view raw) noexcept;
// The choice's title ("健康" / "Health", "可用空间" / "Free Space", ...).
[[nodiscard]] const scan::LocalizedText& title(OverviewNotchMetric metric);

}  // namespace sorvi::notch
