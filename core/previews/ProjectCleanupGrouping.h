#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/previews/ProjectCleanupReport.h"

namespace sorvi::previews {

// The entries of a project-folder report gathered by the project they belong to: the parent
// folder of each entry's path ("/work/app/node_modules" belongs to "/work/app").
struct PurgeProjectGroup {
    using TimePoint = std::chrono::system_clock::time_point;
    // Gives the latest change date of an entry's folder, or nothing.
    using DateProvider = std::function<std::optional<TimePoint>(const std::string& path)>;

    std::string id;           // equal to projectPath
    std::string projectPath;
    std::vector<PurgePreviewEntry> entries;  // larger byteCount first, ties in report order
    std::optional<TimePoint> lastChangedAt;

    [[nodiscard]] std::string name() const;
    [[nodiscard]] scan::CapacitySummary capacity() const;
    // The allocated measure of capacity() when known and not negative, else the plain sum of
    // the entries' byte counts.
    [[nodiscard]] std::int64_t totalBytes() const;
    // Whole days from lastChangedAt to `now`, truncated, never negative; absent without a date.
    [[nodiscard]] std::optional<std::int64_t> idleDays(TimePoint now) const;

    // Groups sorted by totalBytes, larger first, ties by project path in the Finder's order.
    // The provider is called once per entry, with the entry's path.
    [[nodiscard]] static std::vector<PurgeProjectGroup> grouping(const PurgePreviewReport& report,
                                                                 const DateProvider& lastChanged);

    // The latest modification time (whole seconds) of the path itself and of its first 2000
    // listed names, each read with lstat (links are not followed); absent when nothing could
    // be read. Never walks deeper than one level.
    [[nodiscard]] static std::optional<TimePoint> lastChange(const std::string& path);

    friend bool operator==(const PurgeProjectGroup&, const PurgeProjectGroup&) = default;
};

}  // namespace sorvi::previews
