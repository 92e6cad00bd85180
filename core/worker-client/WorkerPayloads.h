#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "core/scan-model/FileIdentity.h"
#include "platform/Result.h"

// The result payloads of the worker's "summaries", "purge" and "installer" operations, as the
// application reads them. Keys match exactly; unknown keys are ignored at every level; a
// required key must be present and not null; numbers must be whole and fit their type. Any
// failure rejects the whole payload. Decode-only records; thread-safe pure functions.
namespace sorvi::workerclient {

struct NativeSummaryReport {
    struct Summary {
        std::string path;                                  // "path"
        std::int64_t bytes = 0;                            // "bytes"
        std::int64_t items = 0;                            // "items"
        std::optional<bool> truncated;                     // "truncated"
        std::optional<std::int64_t> inaccessibleItemCount; // "inaccessible_item_count"
        // The walked record ("device", "inode", "mount": WalkedRecord.h) of the path's own object
        // as the walk that measured it read it.
        scan::WalkedIdentity walkedAs{};
        // Asked for with "stayingFolders": the folders inside the path that the worker's user may
        // not empty ("staying_folders") and what they hold ("staying_bytes", "staying_items"),
        // in neither figure above.
        std::vector<std::string> stayingFolders{};
        std::int64_t stayingBytes = 0;
        std::int64_t stayingItems = 0;
    };
    std::vector<Summary> summaries;  // "summaries"
};

struct NativePurgeReport {
    struct Entry {
        struct ObjectEvidence {
            std::string path;                 // "path"
            std::uint64_t device = 0;         // "device", the full 64-bit st_dev
            std::uint64_t inode = 0;          // "inode"
            std::uint64_t hardLinkCount = 0;  // "hard_link_count"
            std::int64_t logicalBytes = 0;    // "logical_bytes"
            std::int64_t allocatedBytes = 0;  // "allocated_bytes"
        };
        std::string name;                                   // "name"
        std::string path;                                   // "path"
        std::string target;                                 // "target"
        std::int64_t byteCount = 0;                         // "byte_count"
        std::optional<std::int64_t> fileCount;              // "file_count"
        std::optional<std::int64_t> directoryCount;         // "directory_count"
        std::optional<std::int64_t> evidenceVersion;        // "evidence_version"
        std::optional<std::vector<ObjectEvidence>> objects; // "objects"
        std::optional<bool> truncated;                      // "truncated"
        std::optional<std::int64_t> inaccessibleItemCount;  // "inaccessible_item_count"
        // The walked record ("device", "inode", "mount": WalkedRecord.h) of the folder itself as
        // the walks that found and measured it read it (when unknown, nothing of the entry is
        // removable).
        scan::WalkedIdentity walkedAs{};
    };
    std::string rootPath;                               // "root_path"
    std::vector<Entry> entries;                         // "entries"
    std::optional<std::int64_t> inaccessibleItemCount;  // "inaccessible_item_count"
};

struct NativeInstallerReport {
    struct Entry {
        std::string name;            // "name"
        std::string path;            // "path"
        std::string source;          // "source"
        std::int64_t byteCount = 0;  // "byte_count"
        // The walked record ("device", "inode", "mount": WalkedRecord.h) of the file as the walk
        // that listed it read it.
        scan::WalkedIdentity walkedAs{};
    };
    std::vector<Entry> entries;                         // "entries"
    std::optional<std::int64_t> inaccessibleItemCount;  // "inaccessible_item_count"
};

[[nodiscard]] platform::Result<NativeSummaryReport> decodeSummaryReport(std::string_view json);
[[nodiscard]] platform::Result<NativePurgeReport> decodePurgeReport(std::string_view json);
// The same from a value already parsed (strictly): for a reader that holds the payload parsed
// and need not write it out and parse it again.
[[nodiscard]] platform::Result<NativePurgeReport> decodePurgeReportValue(const nlohmann::json& value);
// One worker output line holding the "purge" payload (an "items" event), read straight from
// its text without parsing it into a tree: a line of a large tree runs to tens of megabytes.
struct PurgeItemsLine {
    std::string schemaVersion;  // the envelope's head, still to be checked by the caller
    std::string requestID;
    std::uint64_t sequence = 0;
    NativePurgeReport report;
};
// The line when it is an "items" event whose "payloadKind" is "purge" and whose envelope and
// payload read as the parsed way reads them (decodeEnvelope with decodePurgeReportValue);
// nothing for any other line and for any line it refuses, which the parsed way then reads
// (and refuses with its own message). It never takes a line the parsed way refuses.
[[nodiscard]] std::optional<PurgeItemsLine> decodePurgeItemsLine(std::string_view line);
[[nodiscard]] platform::Result<NativeInstallerReport> decodeInstallerReport(std::string_view json);

}  // namespace sorvi::workerclient
