#pragma once

#include <array>
#include <cstdint>
#include <optional>

// The weekly last-use timeline that the agent sessions sheet and the editor chats page share:
// 27 weekly bins, oldest first, each split into marked, filtered and other weight, drawn as bars
// whose height grows with the square root of the bin's share of the fullest bin. Pure.
namespace sorvi::codingagentsfeature {

inline constexpr int kWeeklyBins = 27;

struct WeeklyBin {
    std::int64_t marked = 0;
    std::int64_t shown = 0;  // unmarked and kept by a filter other than "all"
    std::int64_t rest = 0;
    [[nodiscard]] std::int64_t total() const noexcept { return marked + shown + rest; }
    friend bool operator==(const WeeklyBin&, const WeeklyBin&) = default;
};

using WeeklyBins = std::array<WeeklyBin, kWeeklyBins>;

// The bin of something last used `ageSeconds` before the reference moment: whole weeks back,
// capped at 26, counted from the right; a negative age is the newest bin, no date the oldest.
[[nodiscard]] int weeklyBinIndex(std::optional<double> ageSeconds) noexcept;

// The largest bin total, at least 1.
[[nodiscard]] std::int64_t weeklyScale(const WeeklyBins& bins) noexcept;

// A bar's parts, top to bottom others, filtered, marked, in points.
struct WeeklyBar {
    double rest = 0;
    double shown = 0;
    double marked = 0;
    [[nodiscard]] double height() const noexcept { return rest + shown + marked; }
};
// 0 for an empty bin, else max(fullHeight × √(total / scale), 3), split by the parts' shares.
[[nodiscard]] WeeklyBar weeklyBar(const WeeklyBin& bin, std::int64_t scale, double fullHeight) noexcept;

// Horizontal geometry over a width: a bin is width / 27 wide and its bar is inset by
// max(0.14 × bin width, 0.5) on each side; a mark `days` back stands at
// width − bin width × days / 7 (not clamped).
[[nodiscard]] double weeklyBinWidth(double width) noexcept;
[[nodiscard]] double weeklyBarInset(double width) noexcept;
[[nodiscard]] double weeklyDaysX(double width, double days) noexcept;

}  // namespace sorvi::codingagentsfeature
