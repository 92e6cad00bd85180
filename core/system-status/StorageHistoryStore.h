#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/system-status/StorageHistory.h"
#include "platform/Result.h"

namespace sorvi::platform {
class HomeLayout;
}

namespace sorvi::status {

// Keeps storage snapshots in one JSON file, {"schemaVersion": 1, "snapshots": [...]}, oldest
// first, at most 60 of them, and halved when the encoding would exceed 1,500,000 bytes.
//
// A value holding only the file's location: every call reads or writes the file. Writes are
// atomic (temporary file, fsync, rename) and every write (save, append, clear) holds an
// exclusive lock on "<file>.lock", so two appends from two processes never lose a snapshot.
// A file that exists but cannot be decoded, or that holds a snapshot of a newer schema, is never
// overwritten: an append renames it aside ("storage-history.json.corrupt-<time>",
// "...newer-<time>") before writing the new file. A file that cannot be read fails the append.
class StorageHistoryStore {
public:
    static constexpr std::size_t maximumSnapshots = 60;
    static constexpr double automaticSnapshotInterval = 86400;
    static constexpr std::size_t maximumPayloadBytes = 1500000;

    // `fileURL` is the absolute path of the history file.
    explicit StorageHistoryStore(std::string fileURL);

    // "<application data>/storage-history.json".
    [[nodiscard]] static std::string defaultFileURL(const std::string& applicationDataFolder);

    [[nodiscard]] const std::string& fileURL() const noexcept { return m_fileURL; }

    // The stored snapshots of schema version 1 or less, oldest first; empty when the file is
    // missing, unreadable or undecodable.
    [[nodiscard]] std::vector<StorageHistorySnapshot> load() const;
    // Like load(), but tells a missing file (empty list) from a broken one (an Error).
    [[nodiscard]] platform::Result<std::vector<StorageHistorySnapshot>> loadChecked() const;

    // Writes `snapshots` (trimmed to the newest 60) as the whole file.
    [[nodiscard]] platform::Status save(const std::vector<StorageHistorySnapshot>& snapshots) const;
    // Adds one snapshot to the stored ones, under the lock.
    [[nodiscard]] platform::Status append(const StorageHistorySnapshot& snapshot) const;
    // Removes the file (no file: nothing to do).
    [[nodiscard]] platform::Status clear() const;

    // The newest `maxCount` of `snapshots`, oldest first (stable among equal times).
    [[nodiscard]] static std::vector<StorageHistorySnapshot> trim(std::vector<StorageHistorySnapshot> snapshots,
                                                                  std::size_t maxCount);
    // Due with no last time, a day or more after it, or when it lies after `now`.
    [[nodiscard]] static bool isAutomaticSnapshotDue(std::optional<StorageHistorySnapshot::TimePoint> lastRecordedAt,
                                                     StorageHistorySnapshot::TimePoint now);
    // Locations of the newest snapshot that grew (or are new) since the baseline: the newest
    // snapshot at or before now − window, else the oldest. Largest growth first, at most `limit`.
    [[nodiscard]] static std::vector<StorageGrowthDelta> growth(std::vector<StorageHistorySnapshot> snapshots,
                                                                StorageHistoryWindow window,
                                                                StorageHistorySnapshot::TimePoint now, std::size_t limit);
    // The anchor (newest at or before the cutoff) followed by every snapshot after the cutoff.
    [[nodiscard]] static std::vector<StorageHistorySnapshot> chartSnapshots(std::vector<StorageHistorySnapshot> snapshots,
                                                                            StorageHistoryWindow window,
                                                                            StorageHistorySnapshot::TimePoint now);

    // The bytes save() writes for `snapshots` (after trimming and halving).
    [[nodiscard]] static platform::Result<std::string> encode(const std::vector<StorageHistorySnapshot>& snapshots);

private:
    std::string m_fileURL;
};

// Measures the tracked locations of a home folder.
class StorageHistorySampler {
public:
    static constexpr std::int64_t itemLimit = 12000;

    // The home's Desktop, Documents, Downloads, videos, music and pictures folders, its cache
    // folder, the developer tools' folders, the applications' data folders and the user's own
    // applications, each where the layout says this platform keeps it (on Linux the folders of
    // user-dirs.dirs, $XDG_CACHE_HOME, ~/.cargo and the like, $XDG_CONFIG_HOME and
    // $XDG_DATA_HOME, ~/Applications, ~/.local/bin and the user's Flatpak installation; the
    // places of StorageHistoryPlace::tracked). Each is
    // walked over at most 12,000 visible items without following links; missing ones are left
    // out; a place inside another is counted by its own entry only, and the desktop's Trash in
    // the data folder by none. The volume figures are those of the home folder's volume. Never
    // fails.
    [[nodiscard]] static StorageHistorySnapshot capture(const platform::HomeLayout& layout,
                                                        StorageHistorySnapshot::TimePoint now);
    // capture() through the Linux layout of `home` given alone (HomeLayout::forHome).
    [[nodiscard]] static StorageHistorySnapshot capture(const std::string& home, StorageHistorySnapshot::TimePoint now);

    struct Measurement {
        std::int64_t bytes = 0;
        bool isComplete = true;
    };
    // (0, complete) for a missing path; the file's own size for a file; for a folder the sum of
    // its regular files' allocated sizes, incomplete when more than `itemLimit` items were met.
    [[nodiscard]] static Measurement measureAllocatedBytes(const std::string& path, std::int64_t itemLimit);
};

}  // namespace sorvi::status
