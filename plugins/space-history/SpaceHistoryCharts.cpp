/*
 * Turns storage-history snapshots, growth deltas and cleanup events into what charts draw: points,
 * labels, ranges, axis marks and bins. No state is kept between calls; results depend on the
 * arguments and, for dates, on the process's local time zone. For available space, the points go
 * through availableRange() and byteMarks(), which availableAxis() combines so that the range and
 * its marks agree. For cleanups, the filtered points are summed by freedBins(), which rounds with
 * binStart(), as dateMarks() does, so bars and date marks start from the same local hour or day
 * borders.
 */
#include "plugins/space-history/SpaceHistoryCharts.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <map>

#include "core/scan-model/SizeText.h"

namespace sorvi::spacehistory {

namespace {

using status::StorageHistoryWindow;

double secondsOf(TimePoint time) { return std::chrono::duration<double>(time.time_since_epoch()).count(); }

TimePoint timeOf(std::time_t seconds) { return std::chrono::system_clock::from_time_t(seconds); }

std::tm localParts(TimePoint time) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
    std::tm parts{};
    localtime_r(&seconds, &parts);
    return parts;
}

// `parts` moved by whole hours or days in local time (mktime normalises the fields).
TimePoint shifted(std::tm parts, int hours, int days) {
    parts.tm_hour += hours;
    parts.tm_mday += days;
    // -1 lets mktime work out whether daylight saving applies at the moved date. Keeping the flag
    // of the original date would put the result an hour off when a clock change lies between the
    // two.
    parts.tm_isdst = -1;
    return timeOf(std::mktime(&parts));
}

// A position in pixels, used only while smoothedPolyline() computes the curve.
struct Vec {
    double x;
    double y;
};

Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y}; }
Vec operator*(double k, Vec a) { return {k * a.x, k * a.y}; }

// The knot distance of centripetal Catmull-Rom (alpha 0.5), never zero.
double knot(Vec a, Vec b) { return std::max(std::pow(std::hypot(b.x - a.x, b.y - a.y), 0.5), 1e-6); }

}  // namespace

std::vector<StorageAvailablePoint> StorageAvailablePoint::points(const std::vector<status::StorageHistorySnapshot>& snapshots) {
    std::vector<StorageAvailablePoint> points;
    for (const auto& snapshot : snapshots) {
        // A snapshot without a figure leaves no point; counting it as 0 would draw a drop that was
        // not measured.
        if (!snapshot.volumeAvailableBytes) continue;
        points.push_back({snapshot.id, snapshot.recordedAt, static_cast<double>(*snapshot.volumeAvailableBytes)});
    }
    return points;
}

std::optional<std::int64_t> StorageAvailablePoint::windowChange(const std::vector<StorageAvailablePoint>& points) {
    // Nothing is sorted here, so the points must already run from oldest to newest for the sign to
    // mean gain or loss: 500 then 420 gives -80.
    if (points.size() < 2) return std::nullopt;
    return static_cast<std::int64_t>(std::llround(points.back().availableBytes - points.front().availableBytes));
}

std::vector<StorageGrowthBarItem> StorageGrowthBarItem::items(const std::vector<status::StorageGrowthDelta>& deltas,
                                                              std::size_t limit,
                                                              const std::vector<status::StorageHistoryPlace>& places,
                                                              scan::AppResolvedLanguage language) {
    // The kept deltas are copied first because chartLabel() tells a path apart within the list it
    // is given. A limit above the number of deltas keeps them all.
    const std::vector<status::StorageGrowthDelta> kept(deltas.begin(),
                                                       deltas.begin() + static_cast<std::ptrdiff_t>(std::min(limit, deltas.size())));
    std::vector<StorageGrowthBarItem> items;
    // Runs parallel to items: holdings[i] belongs to items[i], and is none where no place says
    // what it holds.
    std::vector<std::optional<std::string>> holdings;
    for (const auto& delta : kept) {
        items.push_back({delta.pathKey, status::StorageGrowthDelta::chartLabel(delta, kept),
                         static_cast<double>(delta.currentBytes - delta.previousBytes)});
        const scan::LocalizedText* holds = status::StorageHistoryPlace::holdingsOf(delta.displayPath, places);
        holdings.push_back(holds ? std::optional(holds->in(language)) : std::nullopt);
    }
    // The category axis takes each label once: a place keeps its path's label when another item
    // would read the same.
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (!holdings[i]) continue;
        bool clash = false;
        for (std::size_t j = 0; j < items.size(); ++j) {
            // Comparing the holdings too makes the outcome independent of the order: when two
            // places hold the same thing, both keep their path labels, not just the later one.
            if (j != i && (items[j].label == *holdings[i] || holdings[j] == holdings[i])) clash = true;
        }
        if (!clash) items[i].label = *holdings[i];
    }
    return items;
}

std::vector<CleanupFreedPoint> CleanupFreedPoint::points(const std::vector<cleanup::CleanupHistoryEvent>& events,
                                                         StorageHistoryWindow window, TimePoint now) {
    const double start = historySeconds(now) - status::duration(window);
    std::vector<CleanupFreedPoint> points;
    for (const auto& event : events) {
        if (!(event.recordedAt >= start)) continue;
        // An event with no observed change, or with a loss, is left out, so every freed value is
        // positive.
        if (!event.observedAvailableDeltaBytes || *event.observedAvailableDeltaBytes < 1) continue;
        points.push_back({event.id, historyDate(event.recordedAt), static_cast<double>(*event.observedAvailableDeltaBytes)});
    }
    return points;
}

TimePoint historyDate(cleanup::HistoryTime time) {
    // 978307200 is the number of seconds from 1970-01-01 to 2001-01-01 UTC, so history time 0
    // lands on the latter. The cast is needed because fractional seconds do not convert implicitly
    // to the clock's whole ticks.
    return TimePoint(std::chrono::seconds(978307200)) +
           std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::duration<double>(time));
}

cleanup::HistoryTime historySeconds(TimePoint time) { return secondsOf(time) - 978307200.0; }

std::string signedSizeText(std::int64_t bytes) {
    if (bytes > 0) return "+" + scan::SizeText::bytes(bytes);
    if (bytes < 0) {
        // INT64_MIN has no positive counterpart and negating it would overflow, so its size is
        // given one byte short.
        const std::int64_t magnitude = bytes == INT64_MIN ? INT64_MAX : -bytes;
        return "\u2212" + scan::SizeText::bytes(magnitude);
    }
    return scan::SizeText::bytes(0);
}

ChartRange availableRange(const std::vector<StorageAvailablePoint>& points) {
    if (points.empty()) return {0, 1};
    const auto [lowest, highest] = std::minmax_element(points.begin(), points.end(), [](const auto& a, const auto& b) {
        return a.availableBytes < b.availableBytes;
    });
    const double low = lowest->availableBytes;
    const double high = highest->availableBytes;
    // Values from 100 to 200 get a pad of 18, giving 82 to 218. A flat series at 100 gets 8,
    // giving 92 to 108, and one at 0 gets the minimum of 1, so the range always has a height.
    const double pad = low != high ? (high - low) * 0.18 : std::max(low * 0.08, 1.0);
    return {std::max(low - pad, 0.0), high + pad};
}

bool showsPointMarkers(std::size_t pointCount) { return pointCount <= 12; }

// Two items would need 84 and get the minimum of 96; three get 112.
int growthChartHeight(std::size_t itemCount) { return std::max(static_cast<int>(itemCount) * 28 + 28, 96); }

std::vector<ChartPoint> smoothedPolyline(const std::vector<ChartPoint>& points, double xScale, double yScale, int steps) {
    // The result is divided by the scales at the end, so a scale of zero, as for a plot with no
    // size yet, must not get past here.
    if (points.size() < 3 || xScale <= 0 || yScale <= 0 || steps < 1) return points;
    std::vector<Vec> pixels;
    for (const auto& point : points) pixels.push_back({point.x * xScale, point.y * yScale});
    const std::size_t n = pixels.size();
    // Ends continue the first and last spans, so the curve starts and ends on the points.
    auto at = [&](std::ptrdiff_t i) -> Vec {
        // A neighbour beyond the end is the second point mirrored through the first: for (0, 0)
        // and (10, 5) it is (-10, -5).
        if (i < 0) return 2.0 * pixels[0] + (-1.0) * pixels[1];
        if (i >= static_cast<std::ptrdiff_t>(n)) return 2.0 * pixels[n - 1] + (-1.0) * pixels[n - 2];
        return pixels[static_cast<std::size_t>(i)];
    };
    // Each span appends `steps` points to this first one, so 4 points with 12 steps give 1 + 3 ×
    // 12 = 37.
    std::vector<ChartPoint> curve{points.front()};
    for (std::size_t i = 0; i + 1 < n; ++i) {
        const auto k = static_cast<std::ptrdiff_t>(i);
        const Vec p0 = at(k - 1), p1 = at(k), p2 = at(k + 1), p3 = at(k + 2);
        // The four knots rise strictly because knot() has a floor, so none of the divisions below
        // is by zero, even when neighbouring points coincide.
        const double t0 = 0, t1 = t0 + knot(p0, p1), t2 = t1 + knot(p1, p2), t3 = t2 + knot(p2, p3);
        for (int s = 1; s <= steps; ++s) {
            const double t = t1 + (t2 - t1) * s / steps;
            // Repeated linear blending: three blends of neighbouring points, then two of those,
            // then one. As t runs only from t1 to t2, the result covers just the stretch from p1
            // to p2; p0 and p3 only shape it.
            const Vec a1 = ((t1 - t) / (t1 - t0)) * p0 + ((t - t0) / (t1 - t0)) * p1;
            const Vec a2 = ((t2 - t) / (t2 - t1)) * p1 + ((t - t1) / (t2 - t1)) * p2;
            const Vec a3 = ((t3 - t) / (t3 - t2)) * p2 + ((t - t2) / (t3 - t2)) * p3;
            const Vec b1 = ((t2 - t) / (t2 - t0)) * a1 + ((t - t0) / (t2 - t0)) * a2;
            const Vec b2 = ((t3 - t) / (t3 - t1)) * a2 + ((t - t1) / (t3 - t1)) * a3;
            const Vec c = ((t2 - t) / (t2 - t1)) * b1 + ((t - t1) / (t2 - t1)) * b2;
            // The last step takes the given point itself, so rounding in the scaling cannot move
            // the curve off it and adjoining spans meet exactly.
            curve.push_back(s == steps ? points[i + 1] : ChartPoint{c.x / xScale, c.y / yScale});
        }
    }
    return curve;
}

std::vector<AxisMark> byteMarks(ChartRange range, int desired) {
    std::vector<AxisMark> marks;
    const double span = range.high - range.low;
    if (!(span > 0) || desired < 1) return marks;
    const double raw = span / desired;
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    const double normal = raw / magnitude;
    // The step nearest the raw one among 1, 2, 5 and 10 × 10ⁿ (by ratio), never finer than the
    // size text's last digit at the top of the range (a power of ten): every mark is then a
    // multiple of its own text's last digit, so each text says its value and no two read the same.
    const double finest = static_cast<double>(scan::SizeText::resolution(std::llround(range.high)));
    // The thresholds are the geometric means of neighbouring steps. A range of 0 to 100 with 4
    // desired has a raw step of 25, so normal is 2.5, between √2 and √10, and the step is 20
    // unless `finest` is larger.
    const double step = std::max(
        (normal >= std::sqrt(50.0) ? 10 : normal >= std::sqrt(10.0) ? 5 : normal >= std::sqrt(2.0) ? 2 : 1) * magnitude,
        finest);
    // The small tolerance keeps a mark that stands exactly on an end of the range when the
    // division comes out a hair to the wrong side.
    const auto first = static_cast<std::int64_t>(std::ceil(range.low / step - 1e-9));
    const auto last = static_cast<std::int64_t>(std::floor(range.high / step + 1e-9));
    for (std::int64_t k = first; k <= last; ++k) {
        // Multiplying the index, instead of adding the step repeatedly, keeps rounding errors from
        // building up.
        const double value = static_cast<double>(k) * step;
        marks.push_back({value, scan::SizeText::bytes(std::llround(value))});
    }
    return marks;
}

ByteAxis availableAxis(const std::vector<StorageAvailablePoint>& points, int desired) {
    ChartRange range = availableRange(points);
    std::vector<AxisMark> marks = byteMarks(range, desired);
    // A range narrower than the texts' last digit widens to the marks around it (a unit further
    // when that carries the top into the next unit).
    for (int widening = 0; !points.empty() && marks.size() < 2 && widening < 4; ++widening) {
        // Asked again on each pass, since the widened top may have reached a larger unit with a
        // coarser last digit.
        const auto finest = static_cast<double>(scan::SizeText::resolution(std::llround(range.high)));
        // With a last digit worth 100, a range of 1230 to 1260 becomes 1200 to 1300, which has a
        // mark at each end.
        range = {std::max(std::floor(range.low / finest) * finest, 0.0), std::ceil(range.high / finest) * finest};
        marks = byteMarks(range, desired);
    }
    return {range, std::move(marks)};
}

TimePoint binStart(TimePoint time, StorageHistoryWindow window) {
    std::tm parts = localParts(time);
    parts.tm_min = 0;
    parts.tm_sec = 0;
    if (window != StorageHistoryWindow::day) parts.tm_hour = 0;
    // Going through shifted() settles daylight saving anew for the rounded time, as midnight can
    // differ from the afternoon. 14:37:20 gives 14:00 in the day window and 00:00 in the others.
    return shifted(parts, 0, 0);
}

std::vector<AxisMark> dateMarks(TimePoint start, TimePoint end, StorageHistoryWindow window, int desired,
                                scan::AppResolvedLanguage language) {
    std::vector<AxisMark> marks;
    if (end <= start || desired < 1) return marks;
    const bool hourly = window == StorageHistoryWindow::day;
    const double unit = hourly ? 3600.0 : 86400.0;
    const double raw = (secondsOf(end) - secondsOf(start)) / unit / desired;
    const std::vector<int> steps = hourly ? std::vector<int>{1, 2, 3, 4, 6, 12, 24} : std::vector<int>{1, 2, 3, 7, 14, 30};
    // The step nearest the raw one (by ratio), so the axis gets about `desired` marks.
    int step = steps.front();
    for (const int candidate : steps) {
        // Logarithms make half and double equally far away. Seven days with 4 desired give a raw
        // step of 1.75, so 2 wins over 1; on a tie the smaller step stays.
        if (std::abs(std::log(candidate / raw)) < std::abs(std::log(step / raw))) step = candidate;
    }
    const auto preference =
        language == scan::AppResolvedLanguage::English ? scan::AppLanguagePreference::English : scan::AppLanguagePreference::Chinese;
    const scan::ChartAxisDateFormat format = scan::AppDateFormatting::chartAxisDateTime(hourly, preference, {});
    std::tm first = localParts(binStart(start, window));
    // From 14:37 with a step of 4, the hour 14 goes back to 12. That mark lies before the start
    // and is skipped below, so the first one shown is 16:00.
    if (hourly) first.tm_hour -= first.tm_hour % step;  // whole multiples of the step in the day
    for (int i = 0;; ++i) {
        // Each mark is counted from the first in local calendar fields, so daily marks stay at the
        // start of their day across a clock change, where adding fixed 24-hour spans would drift.
        const TimePoint mark = hourly ? shifted(first, i * step, 0) : shifted(first, 0, i * step);
        if (mark > end) break;
        if (mark < start) continue;
        // Milliseconds since the epoch, the unit ChartPoint uses for time axes.
        marks.push_back({secondsOf(mark) * 1000.0, format.format(mark)});
    }
    return marks;
}

std::vector<FreedBin> freedBins(const std::vector<CleanupFreedPoint>& points, StorageHistoryWindow window) {
    std::map<TimePoint, double> sums;
    // Cleanups in the same hour or day share a key: 10 bytes at 14:05 and 30 at 14:50 make one
    // day-window bin of 40. The map also puts the bins in time order, whatever the order of the
    // points; an hour or day without cleanups gets no bin.
    for (const auto& point : points) sums[binStart(point.date, window)] += point.freedBytes;
    std::vector<FreedBin> bins;
    for (const auto& [start, freed] : sums) {
        const std::tm parts = localParts(start);
        // The end is found in local time, so a day with a clock change gets its real length of,
        // say, 23 or 25 hours.
        const TimePoint end = window == StorageHistoryWindow::day ? shifted(parts, 1, 0) : shifted(parts, 0, 1);
        bins.push_back({start, end, freed});
    }
    return bins;
}

}  // namespace sorvi::spacehistory
