/*
 * Builds made-up snapshots and cleanup events by plain arithmetic from the arguments, so the same
 * `count` and `now` give the same data on each run. The two functions share no state and can be
 * called in either order; give both the same `now` so their dates fit together. Both lists run
 * from oldest to newest.
 */
#pragma once

// Sample data for the page's Qt Quick tests and screenshots: `count` snapshots spread over the
// last days before `now` (the newest an hour old) with tracked locations that grow, and a
// cleanup history. Paths are under /home/you; nothing on disk is read.
#include <chrono>
#include <string>
#include <vector>

#include "core/cleanup/CleanupHistory.h"
#include "core/system-status/StorageHistory.h"

namespace sorvi::spacehistory::samples {

// A `count` of zero or less gives an empty list, which serves for the page without snapshots.
inline std::vector<status::StorageHistorySnapshot> snapshots(int count, std::chrono::system_clock::time_point now) {
    using status::StorageHistoryEntry;
    using status::StorageHistoryKind;
    std::vector<status::StorageHistorySnapshot> list;
    for (int i = 0; i < count; ++i) {
        const int age = count - 1 - i;  // steps of 30 hours back from an hour ago
        // With `count` 3 the snapshots lie 61, 31 and 1 hours before `now`.
        const auto at = now - std::chrono::hours(1 + age * 30);
        // Widened before multiplying: as `int`, the product would overflow from `i` = 12 on
        // (2,160,000,000). For `i` = 2 it is 360 MB, so Downloads reaches 2.76 GB and .cache 1.02
        // GB.
        const std::int64_t grown = static_cast<std::int64_t>(i) * 180'000'000;
        std::vector<StorageHistoryEntry> entries{
            StorageHistoryEntry::make("/home/you/Downloads", 2'400'000'000 + grown, StorageHistoryKind::directory, true),
            StorageHistoryEntry::make("/home/you/.cache", 900'000'000 + grown / 3, StorageHistoryKind::cache, true),
            StorageHistoryEntry::make("/home/you/.local/share", 1'300'000'000 + grown / 4, StorageHistoryKind::directory,
                                      true),
            StorageHistoryEntry::make("/home/you/Projects/app/node_modules", 610'000'000 + grown / 5,
                                      StorageHistoryKind::project, true),
            StorageHistoryEntry::make("/home/you/Documents/Taxes 2026.pdf", 4'000'000 + i * 1000, StorageHistoryKind::file,
                                      true),
        };
        // The oldest snapshot lacks this entry, so a comparison that starts there meets a location
        // with no earlier size.
        if (i > 0) {
            entries.push_back(StorageHistoryEntry::make("/home/you/Applications/Editor.AppImage", 180'000'000,
                                                        StorageHistoryKind::application, true));
        }
        // Breaks the steady fall at `i` = 1, 4, 7 and so on: the size passed below goes 182 GB,
        // 182.08 GB, 181.56 GB, so it rises once before it drops.
        const std::int64_t wobble = (i % 3 == 1) ? 300'000'000 : 0;
        // Adding to 100000000000 keeps the last group of the id at twelve digits without padding.
        list.push_back(status::StorageHistorySnapshot::make(
            "00000000-0000-4000-8000-" + std::to_string(100000000000 + i), at,
            182'000'000'000 - grown - static_cast<std::int64_t>(i) * 40'000'000 + wobble, 494'384'795'648,
            std::move(entries)));
    }
    return list;
}

inline std::vector<cleanup::CleanupHistoryEvent> cleanupEvents(std::chrono::system_clock::time_point now) {
    using cleanup::CleanupHistoryEvent;
    using cleanup::CleanupHistoryKind;
    using cleanup::CleanupHistoryRecovery;
    // Fills in what the events have in common and varies it by `n`: for `n` = 3 the counts are 15,
    // 1 and 2 and the estimate is at most 1.203 GB.
    auto event = [&](int n, std::chrono::hours age, const char* feature, std::optional<std::int64_t> delta,
                     CleanupHistoryKind kind, CleanupHistoryRecovery recovery) {
        // The `9000` group keeps these ids apart from those of the snapshots, which have `8000`
        // there.
        return CleanupHistoryEvent::withFields(
            "00000000-0000-4000-9000-" + std::to_string(100000000000 + n), cleanup::historyTime(now - age), feature, 12 + n,
            n % 2, 2, scan::AggregateReclaimable::upperBound(1'200'000'000 + n * 1'000'000), std::nullopt, delta,
            scan::CleanupDestination::Trash, std::string(feature), kind, std::nullopt, recovery);
    };
    // Chosen to differ: one event has no measured change, two cannot be recovered, and the last is
    // of another kind and names a plugin that is not one of the features used above.
    return {
        event(1, std::chrono::hours(150), "categoryCleanup", 850'000'000, CleanupHistoryKind::Cleanup,
              CleanupHistoryRecovery::Trash),
        event(2, std::chrono::hours(52), "smartClean", std::nullopt, CleanupHistoryKind::Cleanup,
              CleanupHistoryRecovery::None),
        event(3, std::chrono::hours(20), "smartClean", 1'300'000'000, CleanupHistoryKind::Cleanup,
              CleanupHistoryRecovery::Trash),
        event(4, std::chrono::hours(3), "retired.plugin", 240'000'000, CleanupHistoryKind::System,
              CleanupHistoryRecovery::None),
    };
}

}  // namespace sorvi::spacehistory::samples
