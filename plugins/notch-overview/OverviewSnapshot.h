#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/scan-model/AppLocalization.h"
#include "plugins/notch-overview/OverviewNotchMetric.h"

namespace sorvi::status {
struct SystemReport;
}

namespace sorvi::notch {

// The Notch Overview's figures taken from one system-status sample. A missing optional is a
// figure the report did not give; the views show it as missing, never as zero. Equality
// compares every field (doubles numerically, so a NaN figure never equals itself). Qt-free.
struct OverviewSnapshot {
    std::optional<std::int64_t> score;
    std::optional<std::int64_t> availableBytes;  // never negative
    std::optional<double> diskUsedPercent;
    std::optional<double> memoryUsedPercent;
    std::optional<double> cpuUsedPercent;
    std::optional<double> networkDownMBs;
    std::optional<double> networkUpMBs;
    std::vector<double> cpuCores;
    std::vector<double> networkRxHistory;
    std::vector<double> networkTxHistory;
    bool isLowSpace = false;
    bool hasReport = false;

    // Every optional missing, the lists empty, no report: what is shown before the first sample.
    [[nodiscard]] static OverviewSnapshot empty() { return {}; }

    // The figures of `report` (none: the empty snapshot, the flag ignored). The disk is the
    // volume that holds `home` (the mounted disk whose mount point is the longest one containing
    // it); when none holds it, or `home` is empty, the first internal disk, else the first disk.
    // The loopback interface ("lo") does not count towards the network rates.
    [[nodiscard]] static OverviewSnapshot from(const status::SystemReport* report, bool isLowSpace,
                                               std::string_view home = {});

    // One metric's figure: "加载中" / "Loading" without a report; the score; the free space; the
    // memory or processor percentage; "↓<down> ↑<up>" for the network. A missing figure reads "—".
    [[nodiscard]] std::string valueText(OverviewNotchMetric metric, scan::AppResolvedLanguage language) const;
    // "<left> · <right>", or the loading text without a report.
    [[nodiscard]] std::string pairText(OverviewNotchMetric left, OverviewNotchMetric right,
                                       scan::AppResolvedLanguage language) const;
    // The grade of the score: not checked, good (76 and up), fair (46 to 75), high pressure.
    [[nodiscard]] std::string gradeText(scan::AppResolvedLanguage language) const;
    // A rate in MB/s: "0" when missing, not a number, infinite, below 0.01 or too large for a
    // whole number; two decimals below 1, one below 10, else the nearest whole number (halves
    // away from zero).
    [[nodiscard]] static std::string rateText(std::optional<double> rate);
    // The loading text, "加载中" / "Loading".
    [[nodiscard]] static const scan::LocalizedText& loadingText();

    friend bool operator==(const OverviewSnapshot&, const OverviewSnapshot&) = default;
};

}  // namespace sorvi::notch
