#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/scan-model/FileIdentity.h"

namespace sorvi::platform {
struct TreeEntryStat;
}

namespace sorvi::apppreviews {

// A regular, non-empty file as a status read (statx, platform::readStatusAt) saw it at one
// moment: the pin that every comparison and the deletion guard check a file against. A plain
// value.
struct DuplicateFileSnapshot {
    std::string path;  // standardised absolute path
    scan::FileIdentity identity;
    std::int64_t byteCount = 0;                    // at least 1
    std::int64_t modificationTimeNanoseconds = 0;  // since 1970
    // What the file's identity records as its birth (scan::bornAtNanosecondsOf: the birth time,
    // or where the file system keeps none the change time): what tells the file from another
    // given its inode number, its size and its modification time.
    std::optional<std::int64_t> bornAtNanoseconds{};

    // The snapshot of the object at `path` now, without following a final symbolic link;
    // nothing when it cannot be examined, is not a regular file, is empty or its modification
    // time does not fit 64 bits of nanoseconds. Never fails otherwise; thread-safe.
    [[nodiscard]] static std::optional<DuplicateFileSnapshot> current(std::string_view path);

    // The same rules applied to a status already read without following links, for a walk that
    // has just examined the entry at the standardised `path`.
    [[nodiscard]] static std::optional<DuplicateFileSnapshot> fromStatus(std::string path,
                                                                        const platform::TreeEntryStat& status);

    // True when `status`, read for this snapshot's path, gives this very snapshot: the same rules
    // as fromStatus, compared field by field without building a second snapshot.
    [[nodiscard]] bool matches(const platform::TreeEntryStat& status) const;

    friend bool operator==(const DuplicateFileSnapshot&, const DuplicateFileSnapshot&) = default;
};

}  // namespace sorvi::apppreviews
