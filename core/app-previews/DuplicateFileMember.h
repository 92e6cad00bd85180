#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "core/scan-model/DeletionDisposition.h"
#include "core/scan-model/FileIdentity.h"
#include "core/scan-model/ScanItemInspector.h"

namespace sorvi::apppreviews {

// One copy in a group of identical files. A plain value: `id` always equals `path`, and
// `byteCount` is never below 0.
struct DuplicateFileMember {
    using TimePoint = std::chrono::system_clock::time_point;

    std::string id;
    std::string path;
    std::int64_t byteCount = 0;
    std::optional<TimePoint> modificationDate;
    std::optional<scan::FileIdentity> fileIdentity;
    std::optional<scan::APFSStorageEvidence> storage;
    // What the copy's identity recorded as its birth when it was scanned
    // (DuplicateFileSnapshot::bornAtNanoseconds): with the identity, size and time, what tells
    // it from another file later put in its place under its inode number.
    std::optional<std::int64_t> bornAtNanoseconds;
    // Why the removal road will refuse the copy, when that was known as it was listed
    // (PermissionDenied, OutsideAllowedScope): the copy stays, shown locked, and is never
    // proposed nor selected for removal.
    std::optional<scan::NonDeletableRationale> removalRefusal{};

    // Sets `id` to `path` and a negative byte count to 0.
    [[nodiscard]] static DuplicateFileMember make(std::string path, std::int64_t byteCount,
                                                  std::optional<TimePoint> modificationDate,
                                                  std::optional<scan::FileIdentity> fileIdentity,
                                                  std::optional<scan::APFSStorageEvidence> storage,
                                                  std::optional<std::int64_t> bornAtNanoseconds = std::nullopt);

    // The last component of the path, a trailing slash ignored; "/" for the root.
    [[nodiscard]] std::string name() const;

    // Two members with equal keys are one stored copy, so removing one of them frees nothing
    // while the other stays: "path:<path>" without an identity, "inode:<dev>:<ino>" without a
    // clone identifier, else "clone:<dev>:<clone id>".
    [[nodiscard]] std::string storageIdentityKey() const;

    friend bool operator==(const DuplicateFileMember&, const DuplicateFileMember&) = default;
};

}  // namespace sorvi::apppreviews
