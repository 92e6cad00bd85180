#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/scan-model/DeletionDisposition.h"
#include "core/scan-model/FileIdentity.h"
#include "core/scan-model/ScanItem.h"
#include "core/scan-model/ScanProgress.h"
#include "core/scan-model/WalkStart.h"
#include "core/worker-client/NativeWorkerSnapshotBridge.h"

namespace sorvi::scan {
class ScanCancellationToken;
}

namespace sorvi::apppreviews {

// Bytes and completeness of one measured removal target.
struct AllocatedSummary {
    std::int64_t bytes = 0;    // never negative
    bool isComplete = false;   // false when anything was unreadable, the walk stopped, or nothing exists
    // The target's own device, inode and mount as the measuring read them (no-follow; a folder
    // as its walk opened it): the object these figures are of. {0, 0}: not read.
    scan::WalkedIdentity walkedAs{};

    friend bool operator==(const AllocatedSummary&, const AllocatedSummary&) = default;
};

// One batch run that sizes many paths at once: the scanning worker's "summaries" operation, or
// a stand-in in tests. Nothing when the run cannot be made or gives nothing usable.
using UninstallBatchSizer = std::function<std::optional<std::map<std::string, workerclient::NativeWorkerSnapshotBridge::DirectorySummary>>(
    const std::vector<std::string>& paths, const workerclient::CancellationProbe& cancellation,
    const workerclient::NativeWorkerSnapshotBridge::ProgressHandler& onProgress)>;

using UninstallProgressHandler = std::function<void(const scan::ScanProgress&)>;

// Sizes removal targets and turns them into scan items. Synchronous, stateless, never fails:
// doubt lowers isComplete or the measurement kind of an item.
struct UninstallTargetSizing {
    UninstallTargetSizing() = delete;

    // The worker's summaries with no item limit and the process environment.
    [[nodiscard]] static UninstallBatchSizer workerBatchSizer();

    // All targets in one batch run (paths once, in byte order), keyed by the path the run
    // reports. Empty without `preferNativeScanner` (then nothing runs and no progress is
    // reported) or when the run gives nothing. Progress: scanned items only, never negative.
    [[nodiscard]] static std::map<std::string, AllocatedSummary> allocatedSummaries(
        const std::vector<std::string>& targets, bool preferNativeScanner,
        const std::shared_ptr<const scan::ScanCancellationToken>& cancellation,
        const UninstallProgressHandler& onProgress, const UninstallBatchSizer& sizer);

    // Measures one path in process: a file by its allocated blocks; a folder by walking it
    // without following links, without entering packages and counting hard-linked files once.
    // Nothing there: 0 bytes, incomplete.
    [[nodiscard]] static AllocatedSummary allocatedSummary(std::string_view path);

    // The item of one target measured as `measured` by a measuring that began at `walkStart`:
    // the inspected file itself for an existing file; otherwise (a folder, a missing path, a
    // failed inspection) an item with estimated sizes from the measured bytes. Its identity is
    // that of the object the measuring read (scan::identitySinceWalk; for a link, the link it
    // read, made no later than the measuring began): another object there since, or one the
    // measuring did not read, gives an item without identity, which is never removed.
    [[nodiscard]] static scan::ScanItem scanItem(std::string_view path, const AllocatedSummary& measured,
                                                 std::optional<scan::ScanItemKind> kind,
                                                 scan::DeletionRationale rationale, scan::WalkStart walkStart);
};

}  // namespace sorvi::apppreviews
