#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "app/overview/rules/OverviewTheme.h"

namespace sorvi::status {
struct SystemReport;
}

namespace sorvi::overview {

enum class HealthBand { Unchecked, Good, Fair, HighPressure };

// The values the hero card is drawn from, and what it derives from them.
struct HeroCard {
    std::optional<std::int64_t> score{};
    std::optional<std::string> uptime{};
    std::optional<std::string> availableDiskText{};
    bool isLive = false;
    std::string hostSummary;

    // Built from a report and the model's live flag.
    [[nodiscard]] static HeroCard from(const status::SystemReport& report, bool isLive, Language language);
    // Model (or the host's name, or "这台 Mac" / "This Mac"), processor summary, memory / disk
    // sizes (the cards' totals; the hardware texts only without them) and system version, those
    // present, joined with " · ".
    [[nodiscard]] static std::string hostSummaryText(const status::SystemReport& report, Language language);

    // 76 or more good, 46 … 75 fair, 45 or less high pressure, absent unchecked (bounds
    // inclusive; scores outside 0 … 100 fall into the outer bands).
    [[nodiscard]] HealthBand band() const;
    [[nodiscard]] ThemeColor scoreColor() const;
    [[nodiscard]] std::string statusLabel(Language language) const;
    [[nodiscard]] std::string statusMessage(Language language) const;
    // The decimal score, or "未知" / "N/A".
    [[nodiscard]] std::string scoreText(Language language) const;
    [[nodiscard]] double scoreTextPointSize() const { return score ? 30 : 18; }
    // score / 100, not clamped (the ring gauge receives it as is); 0 when absent.
    [[nodiscard]] double ringValue() const;
    // The uptime chip's title: the uptime, or "未检查" / "Not checked".
    [[nodiscard]] std::string uptimeChipText(Language language) const;
    [[nodiscard]] static std::string liveChipText(Language language) { return pick(language, "实时", "Live"); }
};

// The animated progress bar's geometry: the fill is `value` clamped to 0 … 1 of the width.
struct ProgressBarGeometry {
    static constexpr double widthAnimationSeconds = 0.55;
    static constexpr double colorAnimationSeconds = 0.35;
    [[nodiscard]] static double fraction(double value);
    [[nodiscard]] static double fillWidth(double value, double width);
};

}  // namespace sorvi::overview
