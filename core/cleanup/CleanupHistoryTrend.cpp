/*
 * Adds up the events of one time window in a single pass, with item and byte sums that saturate
 * instead of overflowing.
 */
#include "core/cleanup/CleanupHistory.h"

#include "platform/Saturating.h"

// The history's sums over a window touch no file: they live with the records plugins may link.
namespace sorvi::cleanup {

CleanupHistoryTrend CleanupHistoryStore::trend(const std::vector<CleanupHistoryEvent>& events, double windowSeconds,
                                               HistoryTime now) {
    const HistoryTime begin = now - windowSeconds;
    CleanupHistoryTrend trend;
    for (const CleanupHistoryEvent& event : events) {
        // With now 1000 and a window of 100, an event at 900 counts and one at 899.5 does not; a
        // NaN time is skipped too.
        if (!(event.recordedAt >= begin)) continue;
        ++trend.eventCount;
        trend.succeededItemCount = platform::saturatingAdd<std::int64_t>(trend.succeededItemCount, event.succeededCount);
        trend.failedItemCount = platform::saturatingAdd<std::int64_t>(trend.failedItemCount, event.failedCount);
        if (event.observedAvailableDeltaBytes) {
            ++trend.eventsWithObservedDelta;
            // Deltas of 500, -200 and none give two observed and 500 freed.
            if (*event.observedAvailableDeltaBytes > 0) {
                trend.observedFreedBytes = platform::saturatingAdd<std::int64_t>(trend.observedFreedBytes, *event.observedAvailableDeltaBytes);
            }
        }
    }
    return trend;
}

}  // namespace sorvi::cleanup
