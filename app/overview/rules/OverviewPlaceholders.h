#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/overview/rules/OverviewTheme.h"

namespace sorvi::overview {

// The placeholder cards shown before the first report, in grid order (no graphics card).
enum class SkeletonStatusCardKind { Cpu, Memory, Disk, Power, Network, Processes };

struct SkeletonMetricLine {
    double labelWidth = 0;
    double valueWidth = 0;
    bool showBar = false;
    friend bool operator==(const SkeletonMetricLine&, const SkeletonMetricLine&) = default;
};

struct SkeletonCards {
    SkeletonCards() = delete;
    [[nodiscard]] static const std::vector<SkeletonStatusCardKind>& allCases();
    [[nodiscard]] static std::string_view rawValue(SkeletonStatusCardKind kind);
    [[nodiscard]] static std::optional<SkeletonStatusCardKind> fromRawValue(std::string_view raw);
    [[nodiscard]] static std::string title(SkeletonStatusCardKind kind, Language language);
    [[nodiscard]] static std::string systemImage(SkeletonStatusCardKind kind);
    // The three placeholder lines of a card; the network card's second line has no bar.
    [[nodiscard]] static std::vector<SkeletonMetricLine> lines(SkeletonStatusCardKind kind);
    // "正在检查" / "Checking" while a refresh runs, else "等待检查" / "Waiting".
    [[nodiscard]] static std::string footerText(bool isRefreshing, Language language);
};

// The placeholder blocks' pulse: 0.3 opacity while still; once on screen (without reduced
// motion) an ease-in-out swing to 0.14 and back, 0.95 s each way, repeated until removed.
struct LoadingPulse {
    static constexpr double restingOpacity = 0.30;
    static constexpr double pulsedOpacity = 0.14;
    static constexpr double halfPeriodSeconds = 0.95;

    // The fill opacity `seconds` after the block came on screen; reduced motion read at that
    // moment keeps it at rest for good.
    [[nodiscard]] static double opacityAt(double seconds, bool reduceMotionWhenShown);
};

// The two shortcut buttons of the low-space banner, in row order.
struct OverviewShortcut {
    std::string pluginId;
    std::string systemImage;
    std::string zh;
    std::string en;
    [[nodiscard]] std::string title(Language language) const { return pick(language, zh, en); }
};

[[nodiscard]] const std::vector<OverviewShortcut>& overviewShortcuts();

// The page's fixed texts.
struct OverviewTexts {
    OverviewTexts() = delete;
    [[nodiscard]] static std::string pageTitle(Language language) { return pick(language, "概览", "Overview"); }
    [[nodiscard]] static std::string pageSubtitle(Language language);
    [[nodiscard]] static std::string lowSpaceTitle(Language language) { return pick(language, "磁盘空间偏低", "Low Disk Space"); }
    [[nodiscard]] static std::string processSectionTitle(Language language) { return pick(language, "进程", "Processes"); }
    [[nodiscard]] static std::string processSectionSubtitle(Language language) {
        return pick(language, "实时 CPU 与内存占用", "Live CPU & memory by process");
    }
    // How many columns of at least 248 points, 12 apart, a grid of `width` points holds (at least 1).
    [[nodiscard]] static int gridColumns(double width);
};

}  // namespace sorvi::overview
