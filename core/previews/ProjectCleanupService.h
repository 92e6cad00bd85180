#pragma once

#include <cstdint>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/previews/ProjectCleanupReport.h"
#include "core/previews/ProjectPurgePreview.h"
#include "platform/Result.h"

namespace sorvi::previews {

// The scanning worker's purge payload, as far as the conversion reads it. Keys on the wire are
// snake_case ("root_path", "byte_count", "evidence_version" …).
struct NativePurgeReport {
    struct ObjectEvidence {
        std::string path;
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        std::uint64_t hardLinkCount = 0;
        std::int64_t logicalBytes = 0;    // negative: unknown
        std::int64_t allocatedBytes = 0;  // negative: unknown
    };
    struct Entry {
        std::string name;
        std::string path;
        std::string target;
        std::int64_t byteCount = 0;
        std::optional<std::int64_t> fileCount;
        std::optional<std::int64_t> directoryCount;
        std::optional<std::int64_t> evidenceVersion;
        std::optional<std::vector<ObjectEvidence>> objects;
        std::optional<bool> truncated;
        std::optional<std::int64_t> inaccessibleItemCount;
    };

    std::string rootPath;
    std::vector<Entry> entries;
    std::optional<std::int64_t> inaccessibleItemCount;

    // Strict JSON; a missing required member or a wrong type is an error (counted by callers
    // like no payload at all).
    [[nodiscard]] static platform::Result<NativePurgeReport> decode(std::string_view payload);
};

// One object of the worker's evidence as an accounting item: exact sizes (unavailable when
// negative), shared reclaimable bytes for two or more links, an upper bound otherwise.
[[nodiscard]] scan::ScanItem makePurgeObjectItem(const NativePurgeReport::ObjectEvidence& object,
                                                 scan::DeletionRisk risk);
// The item standing for what the worker could not see of a folder.
[[nodiscard]] scan::ScanItem makePurgePartialScanMarker(std::string_view entryPath);
// One worker entry: object evidence only with `usesObjectEvidence` and evidence version 2;
// otherwise one folder-without-evidence item and an incomplete entry.
[[nodiscard]] PurgePreviewEntry convertNativePurgeEntry(const NativePurgeReport::Entry& entry,
                                                        bool usesObjectEvidence);
// The whole payload, in report order, generated now; discovery is complete when the worker
// reported no inaccessible item.
[[nodiscard]] PurgePreviewReport convertNativePurgeReport(const NativePurgeReport& report, bool usesObjectEvidence);

// The asynchronous entry point of a full project-folder scan: the in-process preview with the
// worker preferred and a depth of 6, run on a thread of its own. Cancelling is only through
// the token; the future always gives a report.
class PurgePreviewService {
public:
    PurgePreviewService() = delete;

    static constexpr int maximumDepth = 6;

    [[nodiscard]] static std::future<PurgePreviewReport> snapshot(std::string rootPath, PurgeWorkerRun worker,
                                                                  const scan::ScanCancellationToken* cancellation,
                                                                  LocalPurgePreview::ProgressCallback onProgress);
};

}  // namespace sorvi::previews
