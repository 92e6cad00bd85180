#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/scan-model/ScanItem.h"
#include "platform/Result.h"

namespace sorvi::platform {
class FileInspector;
struct FileStatus;
}

namespace sorvi::scan {

// The only failure of inspection: the status of `path` (standardised) could not be read.
struct ScanItemInspectionError {
    std::string path;
    std::int32_t errorNumber = 0;

    // Whether nothing is at the path any more: no entry there, or a folder on the way is gone
    // (not a failure to read what is there).
    [[nodiscard]] bool isGone() const noexcept;
    // Whether what is at the path could not be read: a folder on the way, or the object,
    // refuses this user (ReceiptReasons::deniesReading). Neither gone nor changed.
    [[nodiscard]] bool isUnreadable() const noexcept;

    friend bool operator==(const ScanItemInspectionError&, const ScanItemInspectionError&) = default;
};

// Turns one path on disk into a ScanItem by asking the file system about the object itself
// (a final symbolic link is not followed). Read-only, synchronous, thread-safe.
struct ScanItemInspector {
    ScanItemInspector() = delete;

    // `path` is standardised (a relative path is taken against the current folder) and
    // becomes the item's path. Without an `id`, the id is
    // ScanItemID::deterministic(source.stableID, standardised path). `kind` replaces the kind
    // derived from the file type only when it fits that type. Sizes come from the status:
    // logical = size, allocated = blocks x 512 (unavailable past the signed 64-bit range),
    // reclaimable: unavailable for a folder; an upper bound for a regular file; exact for
    // anything else; shared(hardLinks) with two or more links. A symbolic link is always
    // blocked and protected. The item records the object's identity (objectIdentity), a link's
    // with its target. Fails only when the status call fails.
    [[nodiscard]] static platform::Result<ScanItem, ScanItemInspectionError> inspect(const platform::FileInspector& files, std::string_view path,
                                                  std::optional<ScanItemID> id, ScanItemSource source,
                                                  std::optional<ScanItemKind> kind,
                                                  DeletionDisposition deletionDisposition, DeletionRisk risk);
    // inspect() for an object whose lstat the caller already holds (a walk's entry), without
    // asking the file system again. `standardizedPath` must already be absolute and standard.
    // The identity is recorded only from a status with its times, and never for a link (whose
    // target a status does not hold).
    [[nodiscard]] static ScanItem fromStatus(std::string standardizedPath, const platform::FileStatus& status,
                                             std::optional<ScanItemID> id, ScanItemSource source,
                                             std::optional<ScanItemKind> kind,
                                             DeletionDisposition deletionDisposition, DeletionRisk risk);
    // Whether nothing is at `path` (standardised) any more, the final link not followed
    // (ScanItemInspectionError::isGone); false when its status can be read or fails otherwise.
    [[nodiscard]] static bool isGone(std::string_view path);
    // Whether the status of `path` (standardised) could not be read for a folder on its way or
    // the object refusing this user (ScanItemInspectionError::isUnreadable).
    [[nodiscard]] static bool isUnreadable(std::string_view path);
    // The same against the running system.
    [[nodiscard]] static platform::Result<ScanItem, ScanItemInspectionError> inspect(std::string_view path, std::optional<ScanItemID> id,
                                                  ScanItemSource source, std::optional<ScanItemKind> kind,
                                                  DeletionDisposition deletionDisposition, DeletionRisk risk);
};

// The roots under which the move-to-Trash services accept a path.
struct ScanPathGuard {
    ScanPathGuard() = delete;

    // In order: the home folder, "/Applications", home + "/Applications", home + "/Library"
    // (home standardised).
    [[nodiscard]] static std::vector<std::string> allowedTrashRoots(std::string_view home,
                                                                    const platform::FileInspector& files);
    [[nodiscard]] static std::vector<std::string> allowedTrashRoots(std::string_view home);

    // True when the standardised `path` is one of the roots or lies below one ("root/…").
    // Text tests on standardised paths, byte for byte; no symbolic link is resolved.
    [[nodiscard]] static bool isTrashAllowed(std::string_view path, std::string_view home,
                                             const platform::FileInspector& files);
    [[nodiscard]] static bool isTrashAllowed(std::string_view path, std::string_view home);
    // The test of isTrashAllowed for a path already standardised, against roots already made
    // (allowedTrashRoots): for callers that test many paths. A root counts only as written, so
    // the "//Applications" of a home of "/" holds nothing and the root "/" holds only itself.
    [[nodiscard]] static bool liesInTrashRoots(std::string_view standardPath, const std::vector<std::string>& roots);
};

// What a copy-on-write file system says about a file's clones.
struct APFSStorageEvidence {
    std::optional<std::uint64_t> cloneID;
    std::optional<std::int64_t> privateBytes;

    // Nothing when the file system tells neither part (always the case on Linux) or the
    // question fails. Never fails.
    [[nodiscard]] static std::optional<APFSStorageEvidence> read(std::string_view path,
                                                                 const platform::FileInspector& files);
    [[nodiscard]] static std::optional<APFSStorageEvidence> read(std::string_view path);

    friend bool operator==(const APFSStorageEvidence&, const APFSStorageEvidence&) = default;
};

// Whether a file's contents are evicted to cloud storage (a dataless file).
struct CloudOnlyFile {
    CloudOnlyFile() = delete;

    // True only when the status call succeeds and reports a dataless file; never on Linux.
    [[nodiscard]] static bool isCloudOnly(std::string_view path, const platform::FileInspector& files);
    [[nodiscard]] static bool isCloudOnly(std::string_view path);
};

// The standardised absolute form of `path`, a relative path taken against the current folder
// of `files`; "" when the path is empty, holds a NUL byte or the current folder is unknown.
[[nodiscard]] std::string absoluteStandardizedPath(std::string_view path, const platform::FileInspector& files);

}  // namespace sorvi::scan
