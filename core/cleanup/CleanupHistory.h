#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/cleanup/CleanupReceipt.h"
#include "core/scan-model/AggregateReclaimable.h"
#include "core/scan-model/AppAction.h"
#include "core/scan-model/RawValue.h"
#include "platform/Result.h"

namespace sorvi::scan {
class CleanupCapacityReceipt;
}

namespace sorvi::cleanup {

enum class CleanupHistoryKind : std::uint8_t { Cleanup, FileChange, System };
enum class CleanupHistoryRecovery : std::uint8_t { Trash, OriginalsKept, PhotosRecentlyDeleted, None };

}  // namespace sorvi::cleanup

template <>
struct sorvi::scan::RawValueTraits<sorvi::cleanup::CleanupHistoryKind> {
    static constexpr std::string_view typeName = "CleanupHistoryKind";
    static constexpr std::array<std::string_view, 3> names{"cleanup", "fileChange", "system"};
};

template <>
struct sorvi::scan::RawValueTraits<sorvi::cleanup::CleanupHistoryRecovery> {
    static constexpr std::string_view typeName = "CleanupHistoryRecovery";
    static constexpr std::array<std::string_view, 4> names{"trash", "originalsKept", "photosRecentlyDeleted", "none"};
};

namespace sorvi::cleanup {

// The recovery a destination implies: the Trash for the Trash, none for permanent deletion.
[[nodiscard]] CleanupHistoryRecovery impliedRecovery(CleanupDestination destination) noexcept;

// Points in time of the history: seconds since 2001-01-01T00:00:00Z, with fraction.
using HistoryTime = double;
[[nodiscard]] HistoryTime historyTime(std::chrono::system_clock::time_point point) noexcept;
[[nodiscard]] HistoryTime historyTimeNow() noexcept;

// One recorded removal run (or another recorded activity).
struct CleanupHistoryEvent {
    static constexpr std::int64_t currentSchemaVersion = 2;

    std::string id;  // upper-case UUID text
    std::int64_t schemaVersion = 1;
    HistoryTime recordedAt = 0;
    std::string featureRawValue;
    std::int64_t succeededCount = 0;
    std::int64_t failedCount = 0;
    std::int64_t skippedCount = 0;
    scan::AggregateReclaimable estimatedBytesBefore;
    std::optional<scan::AggregateReclaimable> successfulEstimate;
    std::optional<std::int64_t> observedAvailableDeltaBytes;
    CleanupDestination destination = CleanupDestination::Permanent;
    std::optional<std::string> pluginID;
    CleanupHistoryKind kind = CleanupHistoryKind::Cleanup;
    std::optional<std::int64_t> bytesWritten;
    CleanupHistoryRecovery recovery = CleanupHistoryRecovery::None;

    // Builds an event: `recovery` defaults to the one the destination implies, and the schema
    // version is 1 when the event needs nothing beyond the first schema (kind cleanup, no bytes
    // written, implied recovery), else 2.
    [[nodiscard]] static CleanupHistoryEvent withFields(std::string id, HistoryTime recordedAt, std::string featureRawValue,
                                                  std::int64_t succeededCount, std::int64_t failedCount,
                                                  std::int64_t skippedCount, scan::AggregateReclaimable estimatedBytesBefore,
                                                  std::optional<scan::AggregateReclaimable> successfulEstimate,
                                                  std::optional<std::int64_t> observedAvailableDeltaBytes,
                                                  CleanupDestination destination, std::optional<std::string> pluginID,
                                                  CleanupHistoryKind kind, std::optional<std::int64_t> bytesWritten,
                                                  std::optional<CleanupHistoryRecovery> recovery = std::nullopt);

    // The event of one removal run, from its cleanup receipt and (when sampled) its capacity
    // receipt: a new UUID; the plugin identifier (or a feature's raw value) as both
    // featureRawValue and pluginID; the receipt's counts and destination; the capacity
    // receipt's estimates when present; the sum of its volumes' signed deltas.
    [[nodiscard]] static CleanupHistoryEvent make(std::string_view pluginID, const CleanupExecutionReceipt& execution,
                                                     const scan::CleanupCapacityReceipt* capacity, HistoryTime recordedAt);

    // The same for a built-in feature: its raw value in both featureRawValue and pluginID.
    [[nodiscard]] static CleanupHistoryEvent make(scan::AppFeature feature, const CleanupExecutionReceipt& execution,
                                                  const scan::CleanupCapacityReceipt* capacity, HistoryTime recordedAt);

    // pluginID when present, else featureRawValue.
    [[nodiscard]] const std::string& ownerID() const noexcept { return pluginID ? *pluginID : featureRawValue; }

    friend bool operator==(const CleanupHistoryEvent&, const CleanupHistoryEvent&) = default;
};

// Sums over the events of a window.
struct CleanupHistoryTrend {
    std::int64_t eventCount = 0;
    std::int64_t succeededItemCount = 0;
    std::int64_t failedItemCount = 0;
    std::int64_t observedFreedBytes = 0;  // positive observed deltas only
    std::int64_t eventsWithObservedDelta = 0;

    friend bool operator==(const CleanupHistoryTrend&, const CleanupHistoryTrend&) = default;
};

// The cleanup history file "cleanup-history.json": the newest 120 events, oldest first.
//
// Reading never fails: a missing, unreadable or undecodable file reads as no events. Writing
// is safe against the faults the file can meet:
//  - append and clear hold an exclusive lock on "<file>.lock", so two writers (threads or
//    processes) lose no event;
//  - a file that exists but cannot be read or decoded, or that holds events of a later schema,
//    is renamed aside ("cleanup-history.json.corrupt-<time>", "...newer-<time>") before the
//    next write instead of being overwritten;
//  - the file is replaced atomically.
// Holds only its location; thread-safe.
class CleanupHistoryStore {
public:
    static constexpr std::size_t maximumEvents = 120;
    static constexpr std::size_t maximumPayloadBytes = 1'500'000;
    // A file beyond this is not read (it is treated as unreadable and set aside on the next write).
    static constexpr std::size_t maximumFileBytes = 16 * 1024 * 1024;

    explicit CleanupHistoryStore(std::string fileURL);

    // applicationDataFolder + "/cleanup-history.json".
    [[nodiscard]] static std::string defaultFileURL(std::string_view applicationDataFolder);

    [[nodiscard]] const std::string& fileURL() const noexcept { return m_fileURL; }

    [[nodiscard]] std::vector<CleanupHistoryEvent> load() const;
    [[nodiscard]] platform::Status append(const CleanupHistoryEvent& event) const;
    [[nodiscard]] platform::Status clear() const;
    // The record with all loaded events, indented, keys sorted, dates as ISO 8601 text in UTC.
    [[nodiscard]] platform::Result<std::string> exportData() const;

    // Oldest first (stable by recordedAt), at most maxCount: the newest are kept.
    [[nodiscard]] static std::vector<CleanupHistoryEvent> trim(std::vector<CleanupHistoryEvent> events,
                                                               std::size_t maxCount);
    // Sums over the events recorded at or after now - windowSeconds (later events count too).
    // Callers pass the window's duration (86,400 s for a day, 604,800 for a week, 2,592,000
    // for a month: duration(StorageHistoryWindow)).
    [[nodiscard]] static CleanupHistoryTrend trend(const std::vector<CleanupHistoryEvent>& events, double windowSeconds,
                                                   HistoryTime now);

    // The compact file bytes for these events (already trimmed by the caller).
    [[nodiscard]] static platform::Result<std::string> encodeFile(const std::vector<CleanupHistoryEvent>& events);
    // The events of a file's text, every schema included, in file order; fails on any fault.
    [[nodiscard]] static platform::Result<std::vector<CleanupHistoryEvent>> decodeFile(std::string_view text);

private:
    std::string m_fileURL;
};

}  // namespace sorvi::cleanup
