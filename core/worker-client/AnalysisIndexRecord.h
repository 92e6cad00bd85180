#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "core/worker-client/AnalysisReport.h"
#include "platform/Result.h"

namespace sorvi::workerclient {

// The standardized form of a path as the analysis index stores and compares it: absolute (a
// relative path is taken against the working folder), "." and ".." components removed, no
// trailing "/" except for the root, symbolic links not resolved. Empty for a path that
// holds a NUL byte.
[[nodiscard]] std::string standardizedIndexPath(std::string_view path);

// One row of the analysis index: a navigable directory, or a file of at least 1 MiB.
struct AnalysisIndexRecord {
    static constexpr std::int64_t kLargeFileBytes = 1'048'576;

    std::string name;        // last path component
    std::string path;        // standardized
    std::string parentPath;  // standardized
    std::int64_t size = 0;   // bytes, never negative; for a directory the files below it
    bool isDirectory = false;
    std::int64_t fileCount = 0;  // for a directory the regular files below it; 0 for a file
    // The device, inode and mount the walk read of the object it measured there; {0, 0}: not
    // known.
    scan::WalkedIdentity walkedAs{};

    // Builds a record with the paths standardized and negative counts taken as 0.
    [[nodiscard]] static AnalysisIndexRecord make(std::string name, std::string_view path, std::string_view parentPath,
                                                  std::int64_t size, bool isDirectory, std::int64_t fileCount,
                                                  scan::WalkedIdentity walkedAs);

    // A directory, or a file of at least 1 MiB.
    [[nodiscard]] bool belongsInNavigation() const noexcept {
        return isDirectory || size >= kLargeFileBytes;
    }
    [[nodiscard]] AnalysisReport::Entry entry() const { return {name, path, size, isDirectory, walkedAs}; }

    friend bool operator==(const AnalysisIndexRecord&, const AnalysisIndexRecord&) = default;
};

// The JSON form, keys "name", "path", "parentPath", "size", "isDirectory", "fileCount", "device",
// "inode", "mount", read as they are (no standardizing or clamping). Every key but "device",
// "inode" and "mount" is required (the walked record: WalkedRecord.h); "fileCount" and "size"
// must be whole numbers that fit in 64 signed bits, "device", "inode" and "mount" in 64 unsigned
// bits.
[[nodiscard]] platform::Result<AnalysisIndexRecord> decodeAnalysisIndexRecord(const nlohmann::json& value);
// Written with the keys in the order above (the walked record only when known).
[[nodiscard]] nlohmann::ordered_json encodeAnalysisIndexRecord(const AnalysisIndexRecord& record);

}  // namespace sorvi::workerclient
