#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/scan-model/AppLocalization.h"

namespace sorvi::notch {

using scan::AppResolvedLanguage;
using scan::LocalizedText;

// The texts of the notch strip and its expanded panel, in the language a caller resolved.
// Figures are given as the texts the overview snapshot makes of them (a metric's value text,
// a rate text); sizes are SizeText texts. Pure; thread-safe.
struct NotchVisualTexts {
    NotchVisualTexts() = delete;

    // What the strip says to accessibility: "Sorvi overview, loading" before the first report,
    // then "Sorvi overview, <left title> <left value>, <right title> <right value>".
    struct StripFigure {
        std::string title;
        std::string value;
    };
    [[nodiscard]] static std::string stripLabel(bool hasReport, const StripFigure& left, const StripFigure& right,
                                                AppResolvedLanguage language);

    // The health ring: its score ("—" when missing) and its spoken label ("Health 87",
    // "Health not checked").
    [[nodiscard]] static std::string ringScore(std::optional<int> score);
    [[nodiscard]] static std::string ringLabel(std::optional<int> score, AppResolvedLanguage language);

    // A percentage with one decimal, or "Unknown" when missing.
    [[nodiscard]] static std::string percent(std::optional<double> value, AppResolvedLanguage language);
    // The disk meter's detail: "128.4 GB free" ("可用 128.4 GB"); an unknown size when missing.
    [[nodiscard]] static std::string diskDetail(std::optional<std::int64_t> availableBytes,
                                                AppResolvedLanguage language);
    // A meter's spoken label: the title, a space and the detail.
    [[nodiscard]] static std::string meterLabel(const std::string& title, const std::string& detail);
    // The processor figure's spoken label: "CPU " and the usage percentage.
    [[nodiscard]] static std::string cpuLabel(std::optional<double> usage, AppResolvedLanguage language);

    // The network figure's two rates, "↓ 1.25 MB/s" and "↑ 0.04 MB/s", and its spoken label
    // "Network down 1.25 MB/s up 0.04 MB/s" ("网络 下载 1.25 MB/s 上传 0.04 MB/s").
    [[nodiscard]] static std::string downRate(const std::string& rateText);
    [[nodiscard]] static std::string upRate(const std::string& rateText);
    [[nodiscard]] static std::string networkLabel(const std::string& downRateText, const std::string& upRateText,
                                                  AppResolvedLanguage language);

    // The fixed texts of the strip and the panel.
    struct PanelTexts {
        LocalizedText stripHint;
        LocalizedText healthCaption;
        LocalizedText diskTitle;
        LocalizedText memoryTitle;
        LocalizedText cpuTitle;
        LocalizedText networkTitle;
        LocalizedText openOverview;
        LocalizedText openOverviewHint;
        LocalizedText unknown;
    };
    [[nodiscard]] static const PanelTexts& panel();
};

}  // namespace sorvi::notch
