#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/coding-agents/CodingAgentEntry.h"

// The geometry of the page's two charts without any drawing: which rows and bins there are,
// and the rectangles, stripe lines and label anchors the views draw. Lengths in points, origin
// at the top-left corner of the chart or bar cell. Pure functions of their arguments.
namespace sorvi::codingagentsfeature {

using codingagents::CodingAgentEntry;
using codingagents::Date;

struct ChartRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    friend bool operator==(const ChartRect&, const ChartRect&) = default;
};

// One stripe: a line from (x1, y1) to (x2, y2), stroked `kStripeLineWidth` wide with butt caps.
struct StripeSegment {
    double x1 = 0;
    double y1 = 0;
    double x2 = 0;
    double y2 = 0;
    friend bool operator==(const StripeSegment&, const StripeSegment&) = default;
};

struct ChartPoint {
    double x = 0;
    double y = 0;
    friend bool operator==(const ChartPoint&, const ChartPoint&) = default;
};

inline constexpr double kStripeSpacing = 4.5;
inline constexpr double kStripeLineWidth = 1.4;

// Lines at 45 degrees rising towards the trailing edge, starting `r.height` left of the
// rectangle and every `spacing` points while the start lies left of its right edge, so that
// the stroked lines cover the whole rectangle (the view clips them to it). A spacing of 0 or
// less gives no line.
[[nodiscard]] std::vector<StripeSegment> stripes(const ChartRect& r, double spacing = kStripeSpacing);

// --- Agent strata ------------------------------------------------------------------------------

inline constexpr std::size_t kStrataFoldedRows = 6;
inline constexpr double kStrataMinimumBar = 4;

// One agent as the page counts it: its total and the bytes counted as cleanable and as
// selected for it.
struct StrataAgent {
    std::string id;
    std::int64_t totalBytes = 0;
    std::int64_t cleanable = 0;
    std::int64_t selected = 0;
};

struct StrataRow {
    std::size_t agent = 0;  // index into the agents given
    double scale = 1;       // the agent's total over the first listed agent's total
    bool isChosen = false;  // the filter names this agent
    bool isDimmed = false;  // the filter names another agent
};

struct StrataRows {
    std::vector<StrataRow> rows;  // the rows shown
    std::size_t listedCount = 0;  // agents with at least 1 byte
    // The footer exists with more than six listed agents; folded, it names the agents after
    // the sixth and their summed totals.
    bool hasFooter = false;
    std::size_t hiddenCount = 0;
    std::int64_t hiddenBytes = 0;
};

// The agents (in the report's order) with at least 1 byte; folded, only the first six. The
// scale divides by the first listed agent's total (at least 1), so an agent listed after a
// larger one has a scale above 1.
[[nodiscard]] StrataRows strataRows(const std::vector<StrataAgent>& agents, const std::optional<std::string>& filter,
                                    bool showsAll);

// A row click: clears the filter when it names the agent, else sets it to the agent.
[[nodiscard]] std::optional<std::string> toggledFilter(const std::optional<std::string>& filter,
                                                       const std::string& agentID);

// One strata bar in a cell `cellWidth` × `height`: the bar `width` (the cell's width scaled
// below 1, at least 4), the track (what stays), the striped cleanable layer and the selected
// layer, leading to trailing without gaps and together exactly the bar's width. Selected and
// cleanable bytes are capped at the total; the cleanable layer holds only what is not
// selected, so with selected above cleanable it is empty and has no stripes.
struct StrataBar {
    double width = 0;
    ChartRect track;
    ChartRect cleanable;
    ChartRect selected;
    std::vector<StripeSegment> stripes;  // of the cleanable layer, to be clipped to it
};
[[nodiscard]] StrataBar strataBar(double cellWidth, double height, std::int64_t totalBytes, double scale,
                                  std::int64_t cleanable, std::int64_t selected);

inline constexpr double kStrataCornerRadius = 3;

// The outline of one layer of a bar `barWidth` wide and `layer.height` high whose corners are
// rounded by `radius`: the layer's rectangle cut by the rounded corners, each quarter circle a
// polyline. Empty for a layer without width.
[[nodiscard]] std::vector<ChartPoint> roundedLayerOutline(const ChartRect& layer, double barWidth,
                                                          double radius = kStrataCornerRadius);

// --- Retention timeline ------------------------------------------------------------------------

inline constexpr int kTimelineBins = 27;
inline constexpr double kTimelineHeight = 44;
inline constexpr double kTimelineTallest = 32;
inline constexpr double kTimelineShortest = 3;

struct TimelineBin {
    std::int64_t bytes = 0;
    double newestDays = 0;  // the youngest age in days the bin covers
    friend bool operator==(const TimelineBin&, const TimelineBin&) = default;
};
using TimelineBins = std::array<TimelineBin, kTimelineBins>;

// The bin of a member: 26 for the last 7 days and future dates, one to the left per week,
// 0 for 26 weeks and older and for members without a date.
[[nodiscard]] int timelineBinIndex(const std::optional<Date>& modified, Date now);
// Every member of every entry, whatever its age or its entry's handling.
[[nodiscard]] TimelineBins timelineBins(const std::vector<CodingAgentEntry>& entries, Date now);
// The largest bin, at least 1.
[[nodiscard]] std::int64_t timelinePeak(const TimelineBins& bins);

// What the choice would clean: the members older than `days` of the entries that are not
// kept (a kept entry's members are charted but a clean never takes them), less those the Trash
// road refuses (the timeline charts history, which always goes to the Trash; a locked transcript
// is charted but a clean never takes it).
struct TimelineSummary {
    std::int64_t count = 0;
    std::int64_t bytes = 0;
    friend bool operator==(const TimelineSummary&, const TimelineSummary&) = default;
};
[[nodiscard]] TimelineSummary timelineSummary(const std::vector<CodingAgentEntry>& entries, std::int64_t days,
                                              Date now);

struct TimelineBar {
    ChartRect rect;       // empty for an empty bin
    bool accent = false;  // the bin's youngest age is at least the choice; grey otherwise
};

// The chart `width` × 44: baseline, bars, marker, and the anchors of the labels.
struct TimelineGeometry {
    ChartRect baseline;
    std::array<TimelineBar, kTimelineBins> bars;
    ChartRect marker;              // 1 wide, the chart's height, at x(days)
    double markerLabelX = 0;       // leading edge of the marker's label
    double markerLabelBottom = 0;  // bottom edge of the marker's label
    double threeMonthsX = 0;       // centres of the axis labels (the axis row is 14 high, centre 7)
    double oneMonthX = 0;
};

// x(d) = width − (d / 7) × (width / 27): the right edge is the report's time.
[[nodiscard]] double timelineX(double width, double days);
// √(bytes / peak) × 32, at least 3; 0 for an empty bin.
[[nodiscard]] double timelineBarHeight(std::int64_t bytes, std::int64_t peak);
[[nodiscard]] TimelineGeometry timelineGeometry(const TimelineBins& bins, double width, std::int64_t days);

}  // namespace sorvi::codingagentsfeature
