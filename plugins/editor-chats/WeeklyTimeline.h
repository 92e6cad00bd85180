#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

// The weekly last-use timeline that the editor chats page and the agent sessions sheet share:
// 27 weekly bins, oldest first, each split into marked, filtered and other weight, drawn as bars
// whose height grows with the square root of the bin's share of the fullest bin, the filtered
// share striped. Pure.
namespace sorvi::editorchats {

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

// One stroke of the diagonal stripes, from its lower-left to its upper-right end.
struct StripeLine {
    double x1 = 0;
    double y1 = 0;
    double x2 = 0;
    double y2 = 0;
    friend bool operator==(const StripeLine&, const StripeLine&) = default;
};
inline constexpr double kStripeStep = 4.5;
inline constexpr double kStripeWidth = 1.4;
// The strokes over a rectangle: from x = minX − height while x < maxX, a line from (x, maxY) to
// (x + height, minY), x advancing by 4.5; stroked 1.4 wide they paint 45-degree stripes rising
// to the right. None for an empty rectangle.
[[nodiscard]] std::vector<StripeLine> stripeLines(double minX, double minY, double maxX, double maxY);

// Outlines for drawing, in points with y growing downwards.
struct ShapePoint {
    double x = 0;
    double y = 0;
    friend bool operator==(const ShapePoint&, const ShapePoint&) = default;
};
using ShapeOutline = std::vector<ShapePoint>;

// A rectangle with its corners rounded by `radius` (lowered to half the shorter side), clockwise
// from the top of its left edge, each quarter circle drawn as `arcSteps` chords. Convex; empty
// for an empty rectangle.
[[nodiscard]] ShapeOutline roundedRectOutline(double x, double y, double width, double height, double radius,
                                              int arcSteps = 6);
// What of `outline` lies inside the convex outline `within`; empty when nothing does.
[[nodiscard]] ShapeOutline clipOutline(const ShapeOutline& outline, const ShapeOutline& within);
// The stripes of stripeLines over a rectangle, each stroke's own outline (1.4 wide, flat ends)
// cut to the convex outline `within`; strokes that miss it are left out.
[[nodiscard]] std::vector<ShapeOutline> stripeOutlines(double minX, double minY, double maxX, double maxY,
                                                       const ShapeOutline& within);

// A bar's corners are rounded by 1.5 points; its parts are cut from the rounded outline.
inline constexpr double kWeeklyBarRadius = 1.5;
struct WeeklyBarShape {
    ShapeOutline rest;
    ShapeOutline shown;
    ShapeOutline marked;
    std::vector<ShapeOutline> stripes;  // over the filtered part, cut to it
};
// The bar `width` wide with its top at y = 0 and its bottom at its height: top to bottom the
// others, the filtered and the marked part, each empty when it has no height.
[[nodiscard]] WeeklyBarShape weeklyBarShape(const WeeklyBar& bar, double width);

}  // namespace sorvi::editorchats
