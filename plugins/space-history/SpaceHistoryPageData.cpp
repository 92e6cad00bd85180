// What the page reads of the model: its texts and, for a window, the figures, chart series and
// rows, all recomputed from the two lists at the time of the call.
#include <QDir>
#include <QVariantMap>

#include <algorithm>
#include <cmath>

#include "core/scan-model/SizeText.h"
#include "core/system-status/StorageHistoryStore.h"
#include "plugins/space-history/SpaceHistoryCharts.h"
#include "plugins/space-history/SpaceHistoryModel.h"
#include "plugins/space-history/SpaceHistoryTexts.h"
#include "ui-kit/rules/ReviewRowRules.h"

namespace sorvi::spacehistory {

namespace {

using status::StorageHistoryWindow;

QString q(const std::string& text) { return QString::fromStdString(text); }

// Clamps instead of failing, so an index from the page cannot read outside the array: with three
// windows, -1 gives the first and 7 the last.
StorageHistoryWindow windowAt(int index) {
    const auto& all = status::allStorageHistoryWindows;
    return all[static_cast<std::size_t>(std::clamp(index, 0, static_cast<int>(all.size()) - 1))];
}

// Milliseconds since the clock's epoch as a double, fractions kept: 1.5 seconds after it gives
// 1500. Point positions and axis bounds must both use this unit to line up.
double millis(TimePoint time) { return std::chrono::duration<double, std::milli>(time.time_since_epoch()).count(); }

QVariantList marksOf(const std::vector<AxisMark>& marks) {
    QVariantList list;
    for (const AxisMark& mark : marks) list.append(QVariantMap{{"value", mark.value}, {"label", q(mark.label)}});
    return list;
}

QVariantList pointsOf(const std::vector<ChartPoint>& points) {
    QVariantList list;
    for (const ChartPoint& point : points) list.append(QVariantMap{{"x", point.x}, {"y", point.y}});
    return list;
}

}  // namespace

// The inverse of windowAt for every listed window. A window missing from the array would give the
// array's size, which windowAt clamps to the last one.
int SpaceHistoryModel::windowIndex(status::StorageHistoryWindow window) {
    const auto& all = status::allStorageHistoryWindows;
    return static_cast<int>(std::find(all.begin(), all.end(), window) - all.begin());
}

QVariantMap SpaceHistoryModel::texts() const {
    QVariantMap map;
    for (const std::string_view name : SpaceHistoryTexts::fixedNames()) {
        // A string_view need not end in a null byte, so the length is passed along. The lookup is
        // dereferenced unchecked: each name that fixedNames lists must have a text.
        map.insert(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())),
                   q(SpaceHistoryTexts::fixed(name)->in(language())));
    }
    return map;
}

// The value is the index the page passes back to trend, growth and the chart methods.
QVariantList SpaceHistoryModel::windowOptions() const {
    QVariantList options;
    for (const StorageHistoryWindow window : status::allStorageHistoryWindows) {
        options.append(QVariantMap{{"value", windowIndex(window)},
                                   {"title", q(SpaceHistoryTexts::windowTitle(window).in(language()))}});
    }
    return options;
}

// No snapshots gives an empty optional, so back() is never called on an empty list.
QString SpaceHistoryModel::latestLine() const {
    std::optional<TimePoint> newest;
    if (!m_snapshots.empty()) newest = m_snapshots.back().recordedAt;
    return q(SpaceHistoryTexts::latestSnapshotLine(newest, m_snapshots.size(), m_clock(), language()));
}

// Reads the clock on each call, so the window moves with time even while the list stays the same.
std::vector<StorageAvailablePoint> SpaceHistoryModel::availablePoints(int window) const {
    return StorageAvailablePoint::points(
        status::StorageHistoryStore::chartSnapshots(m_snapshots, windowAt(window), m_clock()));
}

// The available and volume figures come from the last snapshot whatever the window; the change and
// the chart depend on it. A figure that cannot be given keeps its dash.
QVariantMap SpaceHistoryModel::trend(int window) const {
    QVariantMap map{{"show", !m_snapshots.empty()}, {"available", "—"}, {"change", "—"}, {"changeTone", "ink"},
                    {"volume", "—"}, {"hasChart", false}};
    if (m_snapshots.empty()) return map;
    const auto& last = m_snapshots.back();
    if (last.volumeAvailableBytes) map["available"] = q(scan::SizeText::bytes(*last.volumeAvailableBytes));
    if (last.volumeTotalBytes) map["volume"] = q(scan::SizeText::bytes(*last.volumeTotalBytes));
    const auto points = availablePoints(window);
    if (const auto change = StorageAvailablePoint::windowChange(points)) {
        map["change"] = q(signedSizeText(*change));
        // The change is in available space, so a gain is good: a positive value takes the success
        // tone, a negative one danger, and exactly zero stays ink.
        map["changeTone"] = *change > 0 ? "success" : *change < 0 ? "danger" : "ink";
    }
    // A line needs two points; with one, the figures still show but the chart does not.
    map["hasChart"] = points.size() >= 2;
    return map;
}

// Without points the map holds just low, high and markers, so the page must not count on the other
// keys.
QVariantMap SpaceHistoryModel::availableChart(int window, double plotWidth, double plotHeight) const {
    const auto points = availablePoints(window);
    const ByteAxis axis = availableAxis(points, 4);
    const ChartRange range = axis.range;
    QVariantMap map{{"low", range.low}, {"high", range.high}, {"markers", showsPointMarkers(points.size())}};
    if (points.empty()) return map;
    TimePoint first = points.front().date;
    TimePoint last = points.back().date;
    // A single point, or points at one instant, would give a span of zero and a division by zero
    // below. An hour on either side makes it 7,200,000 milliseconds and puts the point in the
    // middle.
    if (last <= first) {
        first -= std::chrono::hours(1);
        last += std::chrono::hours(1);
    }
    std::vector<ChartPoint> values;
    for (const auto& point : points) values.push_back({millis(point.date), point.availableBytes});
    // Pixels per millisecond and per byte: a plot 720 pixels wide over 7,200,000 milliseconds
    // gives 0.0001. A plot without a size yet uses 1. The vertical scale relies on the axis range
    // having high above low.
    const double xScale = plotWidth > 0 ? plotWidth / (millis(last) - millis(first)) : 1;
    const double yScale = plotHeight > 0 ? plotHeight / (range.high - range.low) : 1;
    map["xMin"] = millis(first);
    map["xMax"] = millis(last);
    map["points"] = pointsOf(values);
    map["curve"] = pointsOf(smoothedPolyline(values, xScale, yScale));
    map["yMarks"] = marksOf(axis.marks);
    map["xMarks"] = marksOf(dateMarks(first, last, windowAt(window), 4, language()));
    return map;
}

// The rows and the bars come from the same deltas, so list and chart describe one comparison.
QVariantMap SpaceHistoryModel::growth(int window) const {
    const auto deltas = status::StorageHistoryStore::growth(m_snapshots, windowAt(window), m_clock(), 20);
    const auto places = m_context->storageHistory().places();
    // The user's home, as every page writes a path below it: from "~" on.
    const std::string home = QDir::homePath().toStdString();
    QVariantList rows;
    for (const auto& delta : deltas) {
        rows.append(QVariantMap{{"key", q(delta.pathKey)},
                                {"name", q(status::StorageHistoryPlace::title(delta.displayPath, places, language()))},
                                {"path", q(kit::ReviewRowRules::abbreviatedPath(delta.displayPath, home))},
                                {"symbol", q(std::string(SpaceHistoryTexts::kindSymbol(delta.kind)))},
                                {"isNew", delta.isNew},
                                {"growth", q("+" + scan::SizeText::bytes(delta.currentBytes - delta.previousBytes))},
                                {"current", q(scan::SizeText::bytes(delta.currentBytes))}});
    }
    const auto items = StorageGrowthBarItem::items(deltas, 8, places, language());
    QVariantList bars;
    double largest = 0;
    // The category domain runs from the last item to the first: the chart lays it out from the
    // bottom, so the first item is drawn on top.
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        bars.append(QVariantMap{{"label", q(it->label)}, {"value", it->deltaBytes}});
        largest = std::max(largest, it->deltaBytes);
    }
    // Leaves a tenth of room beyond the longest bar, so 100 gives 110. With no positive bar the
    // axis runs to 1, which keeps its span above zero.
    const double xMax = largest > 0 ? largest * 1.1 : 1;
    return QVariantMap{{"subtitle", q(SpaceHistoryTexts::growthSubtitle(deltas.size(), language()))},
                       {"rows", rows},
                       {"bars", bars},
                       {"xMax", xMax},
                       {"xMarks", marksOf(byteMarks({0, xMax}, 4))},
                       {"height", growthChartHeight(items.size())},
                       {"accessibleName", q(SpaceHistoryTexts::fixed("growthChart")->in(language()))}};
}

QVariantMap SpaceHistoryModel::cleanupTrend(int window) const {
    // Read once, so the totals, the bars and the right end of the axis all refer to the same
    // moment.
    const TimePoint now = m_clock();
    const StorageHistoryWindow chosen = windowAt(window);
    const auto trend =
        cleanup::CleanupHistoryStore::trend(m_cleanupEvents, status::duration(chosen), historySeconds(now));
    QVariantMap map{
        {"cleanups", QString::number(trend.eventCount)},
        {"succeededFailed", q(SpaceHistoryTexts::succeededFailed(trend.succeededItemCount, trend.failedItemCount))},
        {"observed", trend.eventsWithObservedDelta == 0 ? QStringLiteral("—") : q(scan::SizeText::bytes(trend.observedFreedBytes))},
        {"observedCaption", q(SpaceHistoryTexts::capacitySamples(trend.eventsWithObservedDelta, language()))},
        {"accessibleName", q(SpaceHistoryTexts::fixed("freedChart")->in(language()))}};
    const auto points = CleanupFreedPoint::points(m_cleanupEvents, chosen, now);
    map["hasFreed"] = !points.empty();
    // The window's length is taken as seconds in floating point and must be cast to the clock's
    // own ticks before it can be subtracted from a time point of that clock.
    const TimePoint start = now - std::chrono::duration_cast<std::chrono::system_clock::duration>(
                                      std::chrono::duration<double>(status::duration(chosen)));
    const double xMin = millis(start);
    const double xMax = millis(now);
    // All bars form one outline that starts and ends on the baseline. With no bins it is a flat
    // line from xMin to xMax.
    QVariantList outline{QVariantMap{{"x", xMin}, {"y", 0.0}}};
    double largest = 0;
    for (const FreedBin& bin : freedBins(points, chosen)) {
        // A bin reaching past either end of the window is cut at the edge, so its bar stays inside
        // the plot.
        const double from = std::max(millis(bin.start), xMin);
        const double to = std::min(millis(bin.end), xMax);
        // Cuts 15 percent from each side, so a bin from 0 to 100 is drawn from 15 to 85 and
        // neighbours stay apart.
        const double inset = (to - from) * 0.15;
        // The corners run bottom left, top left, top right, bottom right. The order matters:
        // ending at zero keeps the stretch to the next bar on the baseline. The first names
        // std::pair so the type of the braced ones can be deduced.
        for (const auto& [x, y] : {std::pair{from + inset, 0.0}, {from + inset, bin.freedBytes},
                                   {to - inset, bin.freedBytes}, {to - inset, 0.0}}) {
            outline.append(QVariantMap{{"x", x}, {"y", y}});
        }
        largest = std::max(largest, bin.freedBytes);
    }
    outline.append(QVariantMap{{"x", xMax}, {"y", 0.0}});
    // Headroom of 15 percent above the tallest bar: 200 gives 230. Without a positive bar the axis
    // ends at 1, not at zero.
    const double yMax = largest > 0 ? largest * 1.15 : 1;
    map["bars"] = outline;
    map["xMin"] = xMin;
    map["xMax"] = xMax;
    map["yMax"] = yMax;
    map["xMarks"] = marksOf(dateMarks(start, now, chosen, 4, language()));
    map["yMarks"] = marksOf(byteMarks({0, yMax}, 3));
    return map;
}

QVariantList SpaceHistoryModel::eventRows() const {
    const TimePoint now = m_clock();
    // The relative-time formatter takes a language preference, not the resolved language the other
    // texts use.
    const auto preference =
        m_english ? scan::AppLanguagePreference::English : scan::AppLanguagePreference::Chinese;
    QVariantList rows;
    const std::size_t shown = std::min<std::size_t>(m_cleanupEvents.size(), 12);
    for (std::size_t i = 0; i < shown; ++i) {
        // Walks back from the end: of 15 events it takes indexes 14 down to 3. As i stays below
        // the size, the unsigned subtraction cannot wrap.
        const auto& event = m_cleanupEvents[m_cleanupEvents.size() - 1 - i];
        const FeatureLabel label = featureLabel(event);
        // A missing, zero or negative measurement does not count as observed; such a row shows the
        // estimate made before the cleanup instead.
        const bool observed = event.observedAvailableDeltaBytes && *event.observedAvailableDeltaBytes > 0;
        rows.append(QVariantMap{
            {"id", q(event.id)},
            {"symbol", q(label.symbol)},
            {"name", q(label.name)},
            {"detail", q(SpaceHistoryTexts::eventDetail(event, language()))},
            {"time", q(scan::AppDateFormatting::relativeTime(historyDate(event.recordedAt), now,
                                                             scan::RelativeUnitsStyle::Short, preference, {}))},
            {"amount", q(observed ? "+" + scan::SizeText::bytes(*event.observedAvailableDeltaBytes)
                                  : SpaceHistoryTexts::estimate(event.estimatedBytesBefore))},
            {"observed", observed}});
    }
    return rows;
}

}  // namespace sorvi::spacehistory
