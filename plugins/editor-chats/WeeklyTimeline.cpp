/*
 * Turns weekly weights into bar heights, and those heights into outlines ready to be filled. An
 * age picks a bin, the fullest bin sets the scale, and a bin's weights become the heights of its
 * three parts. The shape code rounds the whole bar first, then cuts it into bands and cuts the
 * stripe strokes to the filtered band. Bands and stripes go through the same polygon clipper,
 * which needs a convex clipping outline. Nothing is kept between calls.
 */
#include "plugins/editor-chats/WeeklyTimeline.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <utility>

namespace sorvi::editorchats {

int weeklyBinIndex(std::optional<double> ageSeconds) noexcept {
    const int last = kWeeklyBins - 1;
    if (!ageSeconds) return 0;
    const double days = *ageSeconds / 86400.0;
    // The cap comes before the cast to int, so a huge age cannot overflow it. 10 days are 1.43
    // weeks, cut to 1, which gives bin 25; 400 days are capped at 26 and give bin 0.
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
    // With a full height of 40, a total of 25 on a scale of 100 gives 40 × √0.25 = 20. A total of
    // 1 on 10000 would give 0.4 and is raised to 3. The parts then divide this final height, so
    // they still add up to it.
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
    // Written as negated comparisons so that NaN bounds also end here.
    if (!(maxX > minX) || !(height > 0)) return lines;
    // Starting one height to the left makes the first stroke end in the top left corner, so the
    // strokes leaning in from the left are covered too. A 10 × 9 rectangle gets x = -9, -4.5, 0,
    // 4.5 and 9.
    for (double x = minX - height; x < maxX; x += kStripeStep) lines.push_back({x, maxY, x + height, minY});
    return lines;
}

ShapeOutline roundedRectOutline(double x, double y, double width, double height, double radius, int arcSteps) {
    if (!(width > 0) || !(height > 0)) return {};
    const double r = std::clamp(radius, 0.0, std::min(width, height) / 2);
    if (!(r > 0)) return {{x, y + height}, {x, y}, {x + width, y}, {x + width, y + height}};
    const int steps = std::max(arcSteps, 1);
    // Corner centres with the angle each quarter starts at (y down, so 180 → 270 degrees runs
    // from the left edge to the top edge).
    const std::array<ShapePoint, 4> centres{{{x + r, y + r}, {x + width - r, y + r}, {x + width - r, y + height - r},
                                             {x + r, y + height - r}}};
    ShapeOutline outline;
    for (std::size_t corner = 0; corner < centres.size(); ++corner) {
        const double start = std::numbers::pi * (1.0 + 0.5 * static_cast<double>(corner));
        for (int step = 0; step <= steps; ++step) {
            const double angle = start + std::numbers::pi / 2 * step / steps;
            ShapePoint point{centres[corner].x + r * std::cos(angle), centres[corner].y + r * std::sin(angle)};
            // When the radius is half a side, one arc ends where the next begins; the repeated
            // point is dropped.
            if (outline.empty() || std::hypot(point.x - outline.back().x, point.y - outline.back().y) > 1e-9) {
                outline.push_back(point);
            }
        }
    }
    return outline;
}

namespace {

// > 0 when p lies left of a → b.
double side(ShapePoint a, ShapePoint b, ShapePoint p) noexcept { return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x); }

// Shoelace sum. With y growing downwards the sign is positive for an outline that runs clockwise
// on screen.
double signedArea(const ShapeOutline& outline) noexcept {
    double area = 0;
    for (std::size_t i = 0; i < outline.size(); ++i) {
        const ShapePoint a = outline[i];
        const ShapePoint b = outline[(i + 1) % outline.size()];
        area += a.x * b.y - b.x * a.y;
    }
    return area / 2;
}

}  // namespace

ShapeOutline clipOutline(const ShapeOutline& outline, const ShapeOutline& within) {
    if (outline.size() < 3 || within.size() < 3) return {};
    // Makes the inner side of each edge non-negative whichever way the clipping outline winds.
    const double orientation = signedArea(within) > 0 ? 1.0 : -1.0;
    ShapeOutline result = outline;
    // Cut by each edge of the convex outline in turn, keeping its inner side.
    for (std::size_t i = 0; i < within.size() && !result.empty(); ++i) {
        const ShapePoint a = within[i];
        const ShapePoint b = within[(i + 1) % within.size()];
        // The polygon left by the previous edge becomes the input, and the result is rebuilt from
        // empty.
        const ShapeOutline input = std::exchange(result, {});
        for (std::size_t j = 0; j < input.size(); ++j) {
            const ShapePoint p = input[j];
            const ShapePoint q = input[(j + 1) % input.size()];
            const double sp = orientation * side(a, b, p);
            const double sq = orientation * side(a, b, q);
            // Points exactly on the edge count as inside.
            if (sp >= 0) result.push_back(p);
            if ((sp >= 0) != (sq >= 0)) {
                // The two signs differ here, so the divisor is never zero. With sp = 3 and sq =
                // -1, the crossing lies 0.75 of the way from p to q.
                const double t = sp / (sp - sq);
                result.push_back({p.x + t * (q.x - p.x), p.y + t * (q.y - p.y)});
            }
        }
    }
    // An outline that merely touches the clipping one can leave a sliver without area, which
    // counts as no overlap.
    if (result.size() < 3 || std::abs(signedArea(result)) < 1e-9) return {};
    return result;
}

std::vector<ShapeOutline> stripeOutlines(double minX, double minY, double maxX, double maxY, const ShapeOutline& within) {
    std::vector<ShapeOutline> outlines;
    // Half the stroke across a 45-degree line, along each axis.
    const double offset = kStripeWidth / 2 / std::numbers::sqrt2;
    for (const StripeLine& line : stripeLines(minX, minY, maxX, maxY)) {
        // The strokes rise to the right, so moving both axes by the same amount moves straight
        // across them.
        const ShapeOutline stroke{{line.x1 - offset, line.y1 - offset},
                                  {line.x2 - offset, line.y2 - offset},
                                  {line.x2 + offset, line.y2 + offset},
                                  {line.x1 + offset, line.y1 + offset}};
        ShapeOutline cut = clipOutline(stroke, within);
        if (!cut.empty()) outlines.push_back(std::move(cut));
    }
    return outlines;
}

WeeklyBarShape weeklyBarShape(const WeeklyBar& bar, double width) {
    WeeklyBarShape shape;
    const double height = bar.height();
    const ShapeOutline outline = roundedRectOutline(0, 0, width, height, kWeeklyBarRadius);
    if (outline.empty()) return shape;
    // Cutting the rounded bar, instead of rounding each part, keeps the joins between parts
    // straight. Heights 10, 5 and 3 give bands 0–10, 10–15 and 15–18.
    const auto band = [&](double top, double bottom) {
        if (!(bottom > top)) return ShapeOutline{};
        return clipOutline(outline, {{0, bottom}, {0, top}, {width, top}, {width, bottom}});
    };
    shape.rest = band(0, bar.rest);
    shape.shown = band(bar.rest, bar.rest + bar.shown);
    shape.marked = band(bar.rest + bar.shown, height);
    if (!shape.shown.empty()) shape.stripes = stripeOutlines(0, bar.rest, width, bar.rest + bar.shown, shape.shown);
    return shape;
}

}  // namespace sorvi::editorchats
