/*
 * Turns byte totals and ages into the rectangles, lines and points of two charts. For the agent
 * bars, strataRows picks the rows and their scale, strataBar splits a scaled bar into layers, and
 * roundedLayerOutline trims a layer to the bar's corners. For the timeline, timelineBins sums
 * bytes by week and timelineGeometry places the bars and the marker. timelineSummary goes back to
 * the entries, because the bins also hold bytes a clean would not take. Nothing is stored between
 * calls, so bins and summary agree only when given the same time.
 */
#include "plugins/coding-agents/CodingAgentsCharts.h"
#include "plugins/coding-agents/WeeklyTimeline.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace sorvi::codingagentsfeature {

// Each line moves right by the rectangle's height while it rises by that height, which gives the
// 45 degrees. A rectangle at the origin, 10 wide and 9 high, with spacing 4.5 gets starts at -9,
// -4.5, 0, 4.5 and 9; the first line ends in the top-left corner. Without the spacing check the
// loop would never end.
std::vector<StripeSegment> stripes(const ChartRect& r, double spacing) {
    std::vector<StripeSegment> lines;
    if (spacing <= 0 || r.width <= 0 || r.height <= 0) return lines;
    const double maxX = r.x + r.width;
    const double maxY = r.y + r.height;
    for (double x = r.x - r.height; x < maxX; x += spacing) lines.push_back({x, maxY, x + r.height, r.y});
    return lines;
}

StrataRows strataRows(const std::vector<StrataAgent>& agents, const std::optional<std::string>& filter,
                      bool showsAll) {
    // Holds indexes rather than agents, so a row still points into the caller's list after empty
    // agents are skipped: totals 200, 0 and 50 give rows for agents 0 and 2 with scales 1 and
    // 0.25.
    std::vector<std::size_t> listed;
    for (std::size_t i = 0; i < agents.size(); ++i)
        if (agents[i].totalBytes >= 1) listed.push_back(i);

    StrataRows result;
    result.listedCount = listed.size();
    // Depends on the listed count, not on the hidden one, so the footer remains when everything is
    // shown.
    result.hasFooter = listed.size() > kStrataFoldedRows;
    const std::size_t shown = showsAll ? listed.size() : std::min(listed.size(), kStrataFoldedRows);
    for (std::size_t i = shown; i < listed.size(); ++i) result.hiddenBytes += agents[listed[i]].totalBytes;
    result.hiddenCount = listed.size() - shown;
    const double top = static_cast<double>(listed.empty() ? 1 : std::max<std::int64_t>(agents[listed.front()].totalBytes, 1));
    for (std::size_t i = 0; i < shown; ++i) {
        const StrataAgent& agent = agents[listed[i]];
        // Without a filter both flags are false; a filter naming an agent that is not listed dims
        // every row shown.
        result.rows.push_back(StrataRow{listed[i], static_cast<double>(agent.totalBytes) / top,
                                        filter && *filter == agent.id, filter && *filter != agent.id});
    }
    return result;
}

std::optional<std::string> toggledFilter(const std::optional<std::string>& filter, const std::string& agentID) {
    if (filter && *filter == agentID) return std::nullopt;
    return agentID;
}

StrataBar strataBar(double cellWidth, double height, std::int64_t totalBytes, double scale, std::int64_t cleanable,
                    std::int64_t selected) {
    // At least 1, which avoids a division by zero and keeps the clamp bounds in order.
    const std::int64_t total = std::max<std::int64_t>(totalBytes, 1);
    const std::int64_t chosen = std::clamp<std::int64_t>(selected, 0, total);
    const std::int64_t counted = std::clamp<std::int64_t>(cleanable, 0, total);
    const std::int64_t rest = std::max<std::int64_t>(counted - chosen, 0);

    StrataBar bar;
    // A scale of 1 or more fills the cell. With a 100 wide cell, scale 0.5, total 1000, cleanable
    // 600 and selected 200, the bar is 50 wide: track 20, cleanable 20 (400 bytes not selected),
    // selected 10.
    bar.width = std::max(scale < 1 ? cellWidth * scale : cellWidth, kStrataMinimumBar);
    const double selectedWidth = bar.width * static_cast<double>(chosen) / static_cast<double>(total);
    const double cleanableWidth = bar.width * static_cast<double>(rest) / static_cast<double>(total);
    const double trackWidth = std::max(bar.width - selectedWidth - cleanableWidth, 0.0);
    bar.track = {0, 0, trackWidth, height};
    bar.cleanable = {trackWidth, 0, cleanableWidth, height};
    bar.selected = {trackWidth + cleanableWidth, 0, selectedWidth, height};
    bar.stripes = stripes(bar.cleanable);
    return bar;
}

// The rounding belongs to the whole bar, so a layer in the middle keeps square edges and yields
// just four points. The points run along the top from left to right and back along the bottom; the
// first is not repeated at the end.
std::vector<ChartPoint> roundedLayerOutline(const ChartRect& layer, double barWidth, double radius) {
    std::vector<ChartPoint> outline;
    const double left = std::max(layer.x, 0.0);
    const double right = std::min(layer.x + layer.width, barWidth);
    if (right <= left || layer.height <= 0) return outline;
    const double r = std::clamp(radius, 0.0, std::min(barWidth, layer.height) / 2);
    // How far the rounded corners push the top edge down at x.
    const auto inset = [&](double x) {
        // The distance into a corner zone, 0 between the zones. With radius 3, x = 0 gives an
        // inset of 3, x = 1.2 gives 0.6 and x = 3 gives 0.
        const double d = x < r ? r - x : x > barWidth - r ? x - (barWidth - r) : 0;
        return r - std::sqrt(std::max(r * r - d * d, 0.0));
    };
    constexpr int kArcSteps = 8;
    std::vector<double> xs{left};
    for (int i = 1; i < kArcSteps; ++i) {
        for (const double x : {r * i / kArcSteps, barWidth - r + r * i / kArcSteps})
            if (x > left && x < right) xs.push_back(x);
    }
    xs.push_back(right);
    // The loop alternates between left and right corner samples, so they must be sorted before
    // they form an outline.
    std::sort(xs.begin(), xs.end());
    for (const double x : xs) outline.push_back({x, layer.y + inset(x)});
    for (auto it = xs.rbegin(); it != xs.rend(); ++it) outline.push_back({*it, layer.y + layer.height - inset(*it)});
    return outline;
}

// The result indexes arrays of kTimelineBins, so the build stops if the shared weekly count
// changes alone.
int timelineBinIndex(const std::optional<Date>& modified, Date now) {
    // The session viewer's weekly bins, counted the same way.
    static_assert(kTimelineBins == kWeeklyBins);
    if (!modified) return weeklyBinIndex(std::nullopt);
    return weeklyBinIndex(std::chrono::duration<double>(now - *modified).count());
}

TimelineBins timelineBins(const std::vector<CodingAgentEntry>& entries, Date now) {
    TimelineBins bins{};
    // Bin 26 starts at 0 days, bin 25 at 7 and bin 0 at 182.
    for (int i = 0; i < kTimelineBins; ++i) bins[i].newestDays = (kTimelineBins - 1 - i) * 7.0;
    for (const CodingAgentEntry& entry : entries)
        for (const auto& member : entry.members()) bins[timelineBinIndex(member.modified(), now)].bytes += member.bytes();
    return bins;
}

std::int64_t timelinePeak(const TimelineBins& bins) {
    std::int64_t peak = 1;
    for (const TimelineBin& bin : bins) peak = std::max(peak, bin.bytes);
    return peak;
}

TimelineSummary timelineSummary(const std::vector<CodingAgentEntry>& entries, std::int64_t days, Date now) {
    TimelineSummary summary;
    for (const CodingAgentEntry& entry : entries) {
        if (entry.handling().isKept()) continue;
        for (const auto& member : entry.offeredMembers(days, now, scan::CleanupDestination::Trash)) {
            ++summary.count;
            summary.bytes += member.bytes();
        }
    }
    return summary;
}

// At width 270 a week takes 10 points, so 7 days lie at 260 and 189 days at 0; larger ages give
// negative positions.
double timelineX(double width, double days) { return width - (days / 7.0) * (width / kTimelineBins); }

// The square root keeps small weeks visible: a quarter of the peak is 16 high instead of 8.
double timelineBarHeight(std::int64_t bytes, std::int64_t peak) {
    if (bytes <= 0) return 0;
    const double ratio = static_cast<double>(bytes) / static_cast<double>(std::max<std::int64_t>(peak, 1));
    return std::max(std::sqrt(ratio) * kTimelineTallest, kTimelineShortest);
}

TimelineGeometry timelineGeometry(const TimelineBins& bins, double width, std::int64_t days) {
    TimelineGeometry geometry;
    const double slot = width / kTimelineBins;
    // Leaves at least one point between neighbouring bars, however narrow the slots are.
    const double inset = std::max(slot * 0.14, 0.5);
    const std::int64_t peak = timelinePeak(bins);
    geometry.baseline = {0, kTimelineHeight - 1, width, 1};
    for (int i = 0; i < kTimelineBins; ++i) {
        const double barHeight = timelineBarHeight(bins[i].bytes, peak);
        geometry.bars[i].rect = {i * slot + inset, kTimelineHeight - barHeight, std::max(slot - 2 * inset, 0.0), barHeight};
        // A week that the choice cuts through stays grey: with 30 days, the bin starting at 28 is
        // grey and the one starting at 35 is accented.
        geometry.bars[i].accent = bins[i].newestDays >= static_cast<double>(days);
    }
    const double markerX = timelineX(width, static_cast<double>(days));
    geometry.marker = {markerX, 0, 1, kTimelineHeight};
    geometry.markerLabelX = markerX + 5;
    geometry.markerLabelBottom = kTimelineHeight - 32;
    // Three months are 13 whole slots, a bin edge; one month is 30 days and falls inside a bin.
    geometry.threeMonthsX = width - 13 * slot;
    geometry.oneMonthX = timelineX(width, 30);
    return geometry;
}

}  // namespace sorvi::codingagentsfeature
