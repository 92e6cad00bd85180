#include "plugins/editor-chats/WeeklyTimeline.h"

#include <algorithm>
#include <cmath>

namespace sorvi::editorchats {

int weeklyBinIndex(std::optional<double> ageSeconds) noexcept {
    const int last = kWeeklyBins - 1;
    if (!ageSeconds) return 0;
    const double days = *ageSeconds / 86400.0;
    const double weeks = days < 0 ? 0.0 : std::min(days / 7.0, static_cast<double>(last));
    return last - static_cast<int>(weeks);
}

std::int64_t weeklyScale(const WeeklyBins& bins) noexcept {
    std::int64_t scale = 1;
    for (const WeeklyBin& bin : bins) scale = std::max(scale, bin.total());
    return scale;
}

WeeklyBar weeklyBar(const WeeklyBin& bin, std::int64_t scale, double fullHeight) noexcept {
    const std::int64_t total = bin.total();
    if (total < 1) return {};
    const double height =
        std::max(fullHeight * std::sqrt(static_cast<double>(total) / static_cast<double>(std::max<std::int64_t>(scale, 1))), 3.0);
    const auto part = [&](std::int64_t value) { return height * static_cast<double>(value) / static_cast<double>(total); };
    return {part(bin.rest), part(bin.shown), part(bin.marked)};
}

double weeklyBinWidth(double width) noexcept { return width / kWeeklyBins; }

double weeklyBarInset(double width) noexcept { return std::max(weeklyBinWidth(width) * 0.14, 0.5); }

double weeklyDaysX(double width, double days) noexcept { return width - weeklyBinWidth(width) * days / 7.0; }

std::vector<StripeLine> stripeLines(double minX, double minY, double maxX, double maxY) {
    std::vector<StripeLine> lines;
    const double height = maxY - minY;
    if (!(maxX > minX) || !(height > 0)) return lines;
    for (double x = minX - height; x < maxX; x += kStripeStep) lines.push_back({x, maxY, x + height, minY});
    return lines;
}

}  // namespace sorvi::editorchats
