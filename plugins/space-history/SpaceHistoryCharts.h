#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/cleanup/CleanupHistory.h"
#include "core/scan-model/AppLocalization.h"
#include "core/system-status/StorageHistory.h"

namespace sorvi::spacehistory {

using TimePoint = std::chrono::system_clock::time_point;

// The available space of the volume at one snapshot.
struct StorageAvailablePoint {
    std::string id;
    TimePoint date;
    double availableBytes = 0;

    // One point per snapshot with an available-space figure, in the snapshots' order.
    [[nodiscard]] static std::vector<StorageAvailablePoint> points(const std::vector<status::StorageHistorySnapshot>& snapshots);
    // The last point's bytes minus the first's, rounded half away from zero; none below 2 points.
    [[nodiscard]] static std::optional<std::int64_t> windowChange(const std::vector<StorageAvailablePoint>& points);
};

// One tracked location's growth over the window.
struct StorageGrowthBarItem {
    std::string id;
    std::string label;
    double deltaBytes = 0;

    // The first `limit` deltas, each labelled among the kept ones only: by what it holds when it
    // is one of `places` that says so (as the page's list names it) and no other kept item would
    // read the same, else by the shortest end of its path that tells it apart.
    [[nodiscard]] static std::vector<StorageGrowthBarItem> items(const std::vector<status::StorageGrowthDelta>& deltas,
                                                                 std::size_t limit,
                                                                 const std::vector<status::StorageHistoryPlace>& places,
                                                                 scan::AppResolvedLanguage language);
};

// The space one cleanup was observed to free.
struct CleanupFreedPoint {
    std::string id;
    TimePoint date;
    double freedBytes = 0;

    // The events recorded at or after now − window whose observed change is at least 1 byte.
    [[nodiscard]] static std::vector<CleanupFreedPoint> points(const std::vector<cleanup::CleanupHistoryEvent>& events,
                                                               status::StorageHistoryWindow window, TimePoint now);
};

// The date of a cleanup-history time (seconds since 2001-01-01T00:00:00Z).
[[nodiscard]] TimePoint historyDate(cleanup::HistoryTime time);
// The cleanup-history time of a date.
[[nodiscard]] cleanup::HistoryTime historySeconds(TimePoint time);

// "+" before a gain, "−" (U+2212) before a loss, no sign for zero.
[[nodiscard]] std::string signedSizeText(std::int64_t bytes);

// A vertical or horizontal range of a chart, set exactly.
struct ChartRange {
    double low = 0;
    double high = 1;
    friend bool operator==(const ChartRange&, const ChartRange&) = default;
};

// The available-space chart's vertical range: 0…1 without points; else padded by 18 % of the
// spread (8 % of the value, at least 1, for a flat series), never below 0.
[[nodiscard]] ChartRange availableRange(const std::vector<StorageAvailablePoint>& points);
// Point markers are drawn for 12 points or fewer.
[[nodiscard]] bool showsPointMarkers(std::size_t pointCount);
// max(items × 28 + 28, 96).
[[nodiscard]] int growthChartHeight(std::size_t itemCount);

// A position in chart values (x in milliseconds since the epoch for time axes).
struct ChartPoint {
    double x = 0;
    double y = 0;
    friend bool operator==(const ChartPoint&, const ChartPoint&) = default;
};

// A smooth curve through every point (centripetal Catmull-Rom, alpha 0.5), as a polyline with
// `steps` segments per span, computed in the plot's pixel space (`xScale`, `yScale`: pixels
// per unit) so that the curve's shape does not depend on the units. The area's edge and the
// line both take this polyline. Fewer than 3 points are returned as they are.
[[nodiscard]] std::vector<ChartPoint> smoothedPolyline(const std::vector<ChartPoint>& points, double xScale,
                                                       double yScale, int steps = 12);

// An axis mark: where it stands and its text.
struct AxisMark {
    double value = 0;
    std::string label;
    friend bool operator==(const AxisMark&, const AxisMark&) = default;
};

// About `desired` round byte values inside the range (steps of 1, 2, 5 or 10 × 10ⁿ, the one
// nearest the range divided by `desired`, never finer than the last digit the size text shows at
// the range's top), labelled with the size text of the value: every text differs from the others
// and says its mark's value exactly. None for an empty range.
[[nodiscard]] std::vector<AxisMark> byteMarks(ChartRange range, int desired);

// The available-space chart's vertical axis: availableRange(), widened to whole marks when it
// would hold fewer than two (a series that moved less than the texts' last digit), and its marks.
struct ByteAxis {
    ChartRange range;
    std::vector<AxisMark> marks;
};
[[nodiscard]] ByteAxis availableAxis(const std::vector<StorageAvailablePoint>& points, int desired);
// About `desired` dates inside [start, end] on whole hours (day window) or whole days (local
// time), the step in hours (1, 2, 3, 4, 6, 12, 24) or days (1, 2, 3, 7, 14, 30) nearest the span
// divided by `desired`, labelled hour and minute for the day window and month and day otherwise, in the
// interface language through ICU.
[[nodiscard]] std::vector<AxisMark> dateMarks(TimePoint start, TimePoint end, status::StorageHistoryWindow window,
                                              int desired, scan::AppResolvedLanguage language);

// Freed space summed per calendar hour (day window) or day (week, month), in local time.
struct FreedBin {
    TimePoint start;
    TimePoint end;
    double freedBytes = 0;
    friend bool operator==(const FreedBin&, const FreedBin&) = default;
};
[[nodiscard]] std::vector<FreedBin> freedBins(const std::vector<CleanupFreedPoint>& points,
                                              status::StorageHistoryWindow window);
// The start of the local calendar hour or day that holds `time`.
[[nodiscard]] TimePoint binStart(TimePoint time, status::StorageHistoryWindow window);

}  // namespace sorvi::spacehistory
