/*
 * Answers three questions about snapshots already in memory: whether an automatic one is due,
 * which places grew within a window, and which snapshots a chart of that window needs. growth()
 * and chartSnapshots() take their list by value and sort that copy first, so callers may pass any
 * order. Both then derive a cutoff from the window and look for the last snapshot at or before it.
 * They differ when there is none: growth() falls back to the oldest snapshot, while the chart
 * simply starts later.
 */
#include "core/system-status/StorageHistoryStore.h"

#include <algorithm>
#include <map>

#include "core/system-status/LowSpaceAlertPolicy.h"

// The store's computations over snapshots already read: they touch no file, so they live with
// the snapshot values in the library that plugins may link.
namespace sorvi::status {
namespace {

// The searches for a baseline or an anchor rely on this order. Being stable, it keeps snapshots of
// equal time in their given order.
void sortOldestFirst(std::vector<StorageHistorySnapshot>& snapshots) {
    std::stable_sort(snapshots.begin(), snapshots.end(),
                     [](const auto& a, const auto& b) { return a.recordedAt < b.recordedAt; });
}

}  // namespace

bool StorageHistoryStore::isAutomaticSnapshotDue(std::optional<StorageHistorySnapshot::TimePoint> lastRecordedAt,
                                                 StorageHistorySnapshot::TimePoint now) {
    if (!lastRecordedAt) return true;
    const double elapsed = secondsBetween(*lastRecordedAt, now);
    // Exactly 86,400 seconds is already due. A negative value means the last time lies in the
    // future, as after the clock was set back; without this test no snapshot would be due until a
    // day past that time.
    return elapsed >= automaticSnapshotInterval || elapsed < 0;
}

std::vector<StorageGrowthDelta> StorageHistoryStore::growth(std::vector<StorageHistorySnapshot> snapshots,
                                                            StorageHistoryWindow window,
                                                            StorageHistorySnapshot::TimePoint now, std::size_t limit) {
    sortOldestFirst(snapshots);
    if (snapshots.empty()) return {};
    const StorageHistorySnapshot& newest = snapshots.back();
    // The window's length is a floating-point number of seconds, cast to the clock's own ticks so
    // that the cutoff has the same type as recordedAt.
    const auto cutoff = now - std::chrono::duration_cast<std::chrono::system_clock::duration>(
                                  std::chrono::duration<double>(duration(window)));
    const StorageHistorySnapshot* baseline = &snapshots.front();
    for (const auto& snapshot : snapshots) {
        // Times ascend, so the last match is the newest. For snapshots on days 1, 5 and 9, a
        // cutoff on day 6 selects day 5, and a cutoff on day 0 leaves day 1.
        if (snapshot.recordedAt <= cutoff) baseline = &snapshot;
    }
    // Happens with a single snapshot, or when even the newest is no later than the cutoff: there
    // is nothing to compare.
    if (baseline->id == newest.id) return {};
    // A key held twice by the baseline: the first entry serves.
    std::map<std::string, std::int64_t> previous;
    for (const auto& entry : baseline->entries) previous.emplace(entry.pathKey, entry.byteCount);
    std::vector<StorageGrowthDelta> deltas;
    for (const auto& entry : newest.entries) {
        auto found = previous.find(entry.pathKey);
        const bool isNew = found == previous.end();
        auto delta = StorageGrowthDelta::make(entry.pathKey, entry.displayPath, entry.kind, isNew ? 0 : found->second,
                                              entry.byteCount, isNew);
        // Going from 100 to 150 bytes is kept as 50, from 150 to 100 is dropped. A new place is
        // kept even at zero bytes. Places found only in the baseline are not reported, as the loop
        // follows the newest snapshot.
        if (delta.deltaBytes() > 0 || isNew) deltas.push_back(std::move(delta));
    }
    std::stable_sort(deltas.begin(), deltas.end(), [](const auto& a, const auto& b) { return a.deltaBytes() > b.deltaBytes(); });
    // Cut only after sorting, so the largest growths are the ones that remain.
    if (deltas.size() > limit) deltas.resize(limit);
    return deltas;
}

std::vector<StorageHistorySnapshot> StorageHistoryStore::chartSnapshots(std::vector<StorageHistorySnapshot> snapshots,
                                                                        StorageHistoryWindow window,
                                                                        StorageHistorySnapshot::TimePoint now) {
    sortOldestFirst(snapshots);
    const auto cutoff = now - std::chrono::duration_cast<std::chrono::system_clock::duration>(
                                  std::chrono::duration<double>(duration(window)));
    std::optional<std::size_t> anchor;
    std::vector<StorageHistorySnapshot> chart;
    for (std::size_t i = 0; i < snapshots.size(); ++i) {
        if (snapshots[i].recordedAt <= cutoff) anchor = i;
    }
    // The anchor gives the chart a value at the window's start. It is no later than the cutoff and
    // the rest are after it, so the result stays in time order: days 1, 4 and 8 with a cutoff on
    // day 5 give 4 and 8.
    if (anchor) chart.push_back(snapshots[*anchor]);
    for (const auto& snapshot : snapshots) {
        if (snapshot.recordedAt > cutoff) chart.push_back(snapshot);
    }
    return chart;
}

}  // namespace sorvi::status
