/*
 * Builds the list of steps to show before anything is run. `snapshot` starts from the catalogue's
 * entries and adjusts only their detail and safe flag to the system facts. The thumbnail step's
 * detail needs a size, which `folderBytes` takes from the worker's summaries or, without them,
 * from a walk in this process. The safe flag set here is later read by the executor, which does
 * not run an entry marked unsafe.
 */
#include "core/app-previews/LocalOptimizePreview.h"

#include <algorithm>
#include <limits>

#include "core/app-previews/OptimizePreviewCatalog.h"
#include "core/scan-model/AppLocalization.h"
#include "core/scan-model/SizeText.h"
#include "core/worker-client/NativeWorkerClient.h"
#include "core/worker-client/NativeWorkerSnapshotBridge.h"
#include "platform/PackageNames.h"
#include "platform/Saturating.h"
#include "platform/TreeWalker.h"

namespace sorvi::apppreviews {

namespace {

// Walk failures go to an empty callback, so whatever could not be read adds nothing and the total
// covers the rest.
std::int64_t optimizeWalkBytes(const std::string& folder) {
    std::int64_t total = 0;
    std::int64_t files = 0;
    platform::TreeWalker::Options options;
    options.skipHidden = true;
    const auto visit = [&](const platform::TreeWalker::Entry& entry) {
        if (entry.stat.isDirectory()) {
            return platform::isPackageName(entry.name) ? platform::TreeWalker::Visit::SkipDescendants
                                                       : platform::TreeWalker::Visit::Descend;
        }
        // Entries that are neither directories nor regular files, such as symlinks, add no bytes
        // and do not count towards the file limit.
        if (!entry.stat.isRegularFile()) return platform::TreeWalker::Visit::Descend;
        // The size is added before the limit is tested, so the file that reaches the limit is
        // still in the total.
        total += entry.stat.allocatedBytes;
        return ++files >= LocalOptimizePreview::inProcessFileLimit ? platform::TreeWalker::Visit::Stop
                                                                   : platform::TreeWalker::Visit::Descend;
    };
    (void)platform::TreeWalker::walk(folder, options, visit, [](const platform::TreeWalker::Failure&) {});
    return total;
}

// Zero and negative totals get a fixed text and do not reach `SizeText`.
std::string optimizeSizeText(std::int64_t bytes) { return bytes <= 0 ? "0 KB" : scan::SizeText::bytes(bytes); }

}  // namespace

std::int64_t LocalOptimizePreview::folderBytes(const std::vector<std::string>& folders, OptimizeSizingRoad road) {
    if (folders.empty()) return 0;
    if (road == OptimizeSizingRoad::PreferWorker) {
        const auto summaries = workerclient::NativeWorkerSnapshotBridge::directorySummaries(
            folders, std::numeric_limits<std::int64_t>::max(), workerclient::currentEnvironment());
        // Without summaries control falls through to the walk below, so a worker failure costs
        // time but still gives a size.
        if (summaries) {
            std::int64_t total = 0;
            for (const auto& folder : folders) {
                const auto found = summaries->find(folder);
                // A folder the worker did not report counts 0; it is not walked as a second try.
                if (found == summaries->end()) continue;
                // Both the conversion and the sum saturate, so a huge value stops at the type's
                // limit instead of wrapping.
                total = platform::saturatingAdd(total, platform::saturatingCast<std::int64_t>(found->second.bytes));
            }
            return total;
        }
    }
    std::int64_t total = 0;
    for (const auto& folder : folders) total = platform::saturatingAdd(total, optimizeWalkBytes(folder));
    return total;
}

OptimizePreviewReport LocalOptimizePreview::snapshot(const OptimizeSystemFacts& facts, OptimizeSizingRoad road) {
    OptimizePreviewReport report;
    for (const auto& item : OptimizePreviewCatalog::items()) {
        OptimizePreviewEntry entry = item.localizedEntry();
        if (item.id == OptimizePreviewCatalog::dnsStepID) {
            // The same fact decides whether `linuxCommandTable` makes a row for this step, so the
            // preview and the run agree.
            if (facts.dnsCacheServiceRunning) {
                entry.detail = scan::AppLocalization::currentText("会运行 resolvectl flush-caches。",
                                                                  "Runs resolvectl flush-caches.");
            } else {
                entry.safe = false;
                entry.detail = OptimizePreviewCatalog::unavailableDetail();
            }
        } else if (item.id == OptimizePreviewCatalog::thumbnailStepID) {
            // The only measuring in the loop, and the part that can block for long.
            const std::string size = optimizeSizeText(folderBytes({facts.thumbnailCache}, road));
            entry.detail = scan::AppLocalization::currentText("缩略图缓存：" + size,
                                                              "Thumbnail cache: " + size);
        } else if (item.id == OptimizePreviewCatalog::dockStepID) {
            // Set whatever the facts say, which matches the command table having no row for this
            // step.
            entry.safe = false;
            entry.detail = OptimizePreviewCatalog::unavailableDetail();
        }
        report.entries.push_back(std::move(entry));
    }
    return report;
}

}  // namespace sorvi::apppreviews
