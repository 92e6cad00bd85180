#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/previews/ProjectCleanupReport.h"
#include "core/previews/ProjectPurgePreview.h"
#include "core/scan-model/WalkStart.h"
#include "core/worker-client/WorkerPayloads.h"

namespace sorvi::previews {

// The scanning worker's purge payload, decoded by the worker client.
using NativePurgeReport = workerclient::NativePurgeReport;

// One object of the worker's evidence as an accounting item: exact sizes (unavailable when
// negative), shared reclaimable bytes for two or more links, an upper bound otherwise.
[[nodiscard]] scan::ScanItem makePurgeObjectItem(const NativePurgeReport::Entry::ObjectEvidence& object,
                                                 scan::DeletionRisk risk);
// The same item, taking the object's path instead of copying it.
[[nodiscard]] scan::ScanItem makePurgeObjectItem(NativePurgeReport::Entry::ObjectEvidence&& object,
                                                 scan::DeletionRisk risk);
// The item standing for what the worker could not see of a folder.
[[nodiscard]] scan::ScanItem makePurgePartialScanMarker(std::string_view entryPath);
// The whole identity of the candidate folder at `path` (the folder itself, a final link not
// followed), read when the scan reports it, after the scan's walk that began at `walkStart`
// measured it and read it as `walkedAs` (device and inode): kept only for that very folder,
// unchanged since then (scan::identitySinceWalk), so that a folder replaced or given other
// entries between the walk and this read, or another folder put on its path, is never removed;
// nothing when it cannot be read.
[[nodiscard]] std::optional<scan::ObjectIdentity> purgeFolderIdentity(const std::string& path,
                                                                      scan::WalkedIdentity walkedAs,
                                                                      scan::WalkStart walkStart);
// One worker entry of a walk that began at `walkStart`: object evidence only with
// `usesObjectEvidence` and evidence version 2; otherwise one folder-without-evidence item and an
// incomplete entry. The folder's identity as purgeFolderIdentity reads it, held to the device and
// inode the worker's walk read of it (none sent: no identity).
[[nodiscard]] PurgePreviewEntry convertNativePurgeEntry(const NativePurgeReport::Entry& entry,
                                                        bool usesObjectEvidence, scan::WalkStart walkStart);
// The same entry, taking the worker entry's texts instead of copying them.
[[nodiscard]] PurgePreviewEntry convertNativePurgeEntry(NativePurgeReport::Entry&& entry, bool usesObjectEvidence,
                                                        scan::WalkStart walkStart);
// The whole payload, in report order, generated now; discovery is complete when the worker
// reported no inaccessible item.
[[nodiscard]] PurgePreviewReport convertNativePurgeReport(const NativePurgeReport& report, bool usesObjectEvidence,
                                                          scan::WalkStart walkStart);
// The same report, consuming the payload: each worker entry's evidence is released as soon as
// it is converted, so the payload and the report never both hold every object (a large tree
// has hundreds of thousands).
[[nodiscard]] PurgePreviewReport convertNativePurgeReport(NativePurgeReport&& report, bool usesObjectEvidence,
                                                          scan::WalkStart walkStart);

// The scanning worker's one-shot purge run ({"kind":"purge","path","maxDepth","fast"}) through the
// worker client, with the process environment; nothing when the worker is missing or fails.
[[nodiscard]] PurgeWorkerRun nativePurgeWorkerRun();

// The entry point of a full project-folder scan: the in-process preview with the worker
// preferred and a depth of 6, on the calling thread (the scan job's own). Cancelling is only
// through the token; the answer is always a report.
class PurgePreviewService {
public:
    PurgePreviewService() = delete;

    static constexpr int maximumDepth = 6;

    // `worker` defaults to the real scanning worker (nativePurgeWorkerRun).
    // On the calling thread (the scan job's own), at the maximum depth.
    // `homeFolders`: the folders never offered (the run's home layout's).
    [[nodiscard]] static PurgePreviewReport snapshot(
        const std::string& rootPath, const scan::ScanCancellationToken* cancellation,
        const LocalPurgePreview::ProgressCallback& onProgress, const PurgeWorkerRun& worker = nativePurgeWorkerRun(),
        const ProjectHomeFolders& homeFolders = ProjectHomeFolders::ofThisMachine());
};

}  // namespace sorvi::previews
