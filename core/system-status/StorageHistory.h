#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/scan-model/AppLocalization.h"
#include "platform/JsonFwd.h"
#include "platform/Result.h"

namespace sorvi::platform {
class HomeLayout;
}

namespace sorvi::status {

// What a tracked location is.
enum class StorageHistoryKind { directory, file, application, project, cache };

inline constexpr std::array<StorageHistoryKind, 5> allStorageHistoryKinds{
    StorageHistoryKind::directory, StorageHistoryKind::file, StorageHistoryKind::application,
    StorageHistoryKind::project, StorageHistoryKind::cache};

[[nodiscard]] std::string_view rawValue(StorageHistoryKind kind);
[[nodiscard]] std::optional<StorageHistoryKind> storageHistoryKind(std::string_view raw);

// A place a snapshot measures.
struct StorageHistoryPlace {
    std::string path;  // absolute, standardised
    StorageHistoryKind kind = StorageHistoryKind::directory;
    // What the place holds, for one whose folder's name says little (the data folder is
    // "share"); nothing where the name says it (Downloads, .cargo, Applications).
    std::optional<scan::LocalizedText> holds;

    // The places of a home a snapshot measures, in the order of the page's sentence: the user
    // folders (Desktop, Documents, Downloads, videos, music, pictures), the cache folder, the
    // developer tools' folders, the applications' data folders and the user's applications, each
    // where the layout says this platform keeps it. A place named twice is listed once; a place
    // that is or holds the home is never listed. Lexical: nothing is read from disk.
    [[nodiscard]] static std::vector<StorageHistoryPlace> tracked(const platform::HomeLayout& layout);

    // How the page names the location at `path`: what it holds when it is one of `places` that
    // says so ("Application data" for ~/.local/share), else its folder's name.
    [[nodiscard]] static std::string title(std::string_view path, const std::vector<StorageHistoryPlace>& places,
                                           scan::AppResolvedLanguage language);
    // What the one of `places` at `path` holds; nothing for another path or a place named by its
    // folder.
    [[nodiscard]] static const scan::LocalizedText* holdingsOf(std::string_view path,
                                                               const std::vector<StorageHistoryPlace>& places);

    friend bool operator==(const StorageHistoryPlace&, const StorageHistoryPlace&) = default;
};

// One measured location of a snapshot.
struct StorageHistoryEntry {
    std::string pathKey;      // lower-case hex SHA-256 of displayPath's UTF-8 bytes
    std::string displayPath;  // absolute, standardised
    std::int64_t byteCount = 0;
    StorageHistoryKind kind = StorageHistoryKind::directory;
    bool isComplete = true;   // false: byteCount is a lower bound

    // Makes the path absolute (from the working folder) and standardised ("." and ".." resolved,
    // no trailing "/", links not resolved), raises a negative byte count to 0, and derives the
    // key from the standardised path unless one is given.
    [[nodiscard]] static StorageHistoryEntry make(std::string_view displayPath, std::int64_t byteCount,
                                                  StorageHistoryKind kind, bool isComplete,
                                                  std::optional<std::string> pathKey = std::nullopt);
    // Lower-case hexadecimal SHA-256 of the text's bytes, unchanged (no case folding).
    [[nodiscard]] static std::string makePathKey(std::string_view text);

    [[nodiscard]] const std::string& id() const { return pathKey; }
    // The last path component ("Caches" for /Users/a/Library/Caches).
    [[nodiscard]] std::string name() const;

    [[nodiscard]] platform::json::Json toJson() const;
    // All five keys required; values stored unchanged; an unknown kind fails.
    [[nodiscard]] static platform::Result<StorageHistoryEntry> fromJson(const platform::json::Json& object);

    friend bool operator==(const StorageHistoryEntry&, const StorageHistoryEntry&) = default;
};

// One dated measurement of the tracked locations and the home volume.
struct StorageHistorySnapshot {
    using TimePoint = std::chrono::system_clock::time_point;
    static constexpr std::int64_t currentSchemaVersion = 1;

    std::string id;  // UUID text, upper case
    TimePoint recordedAt;
    std::optional<std::int64_t> volumeAvailableBytes;
    std::optional<std::int64_t> volumeTotalBytes;
    std::vector<StorageHistoryEntry> entries;  // largest first when built by make()
    std::int64_t schemaVersion = currentSchemaVersion;

    // Sorts the entries by byte count, largest first, keeping the given order among equals.
    [[nodiscard]] static StorageHistorySnapshot make(std::string id, TimePoint recordedAt,
                                                     std::optional<std::int64_t> volumeAvailableBytes,
                                                     std::optional<std::int64_t> volumeTotalBytes,
                                                     std::vector<StorageHistoryEntry> entries,
                                                     std::int64_t schemaVersion = currentSchemaVersion);

    // "recordedAt" is seconds since 2001-01-01 UTC; the volume figures only when present.
    [[nodiscard]] platform::json::Json toJson() const;
    // Entries keep the file's order; the id may be in either case (stored upper case).
    [[nodiscard]] static platform::Result<StorageHistorySnapshot> fromJson(const platform::json::Json& object);

    friend bool operator==(const StorageHistorySnapshot&, const StorageHistorySnapshot&) = default;
};

// How one location changed between a baseline snapshot and the newest one.
struct StorageGrowthDelta {
    std::string pathKey;
    std::string displayPath;
    StorageHistoryKind kind = StorageHistoryKind::directory;
    std::int64_t previousBytes = 0;
    std::int64_t currentBytes = 0;
    bool isNew = false;

    // Raises negative byte counts to 0; the path is kept as given.
    [[nodiscard]] static StorageGrowthDelta make(std::string pathKey, std::string displayPath, StorageHistoryKind kind,
                                                 std::int64_t previousBytes, std::int64_t currentBytes, bool isNew);

    [[nodiscard]] const std::string& id() const { return pathKey; }
    [[nodiscard]] std::int64_t deltaBytes() const { return currentBytes - previousBytes; }
    [[nodiscard]] std::string name() const;

    // The shortest label that tells `delta` apart from the others of `shown`: its name, or
    // as many trailing path components as needed ("Library/Application Support"), or the
    // whole path without its leading "/".
    [[nodiscard]] static std::string chartLabel(const StorageGrowthDelta& delta, const std::vector<StorageGrowthDelta>& shown);

    friend bool operator==(const StorageGrowthDelta&, const StorageGrowthDelta&) = default;
};

// The span that growth and charts look back over.
enum class StorageHistoryWindow { day, week, month };

inline constexpr std::array<StorageHistoryWindow, 3> allStorageHistoryWindows{
    StorageHistoryWindow::day, StorageHistoryWindow::week, StorageHistoryWindow::month};

[[nodiscard]] std::string_view rawValue(StorageHistoryWindow window);
[[nodiscard]] std::optional<StorageHistoryWindow> storageHistoryWindow(std::string_view raw);
// 86,400, 604,800 or 2,592,000 seconds.
[[nodiscard]] double duration(StorageHistoryWindow window);

}  // namespace sorvi::status
