#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/cleanup/CleanupPlan.h"
#include "core/cleanup/CleanupReceipt.h"
#include "core/scan-model/AggregateReclaimable.h"
#include "core/scan-model/CleanupDestination.h"
#include "core/scan-model/DeletionDisposition.h"
#include "core/scan-model/ScanItemSource.h"
#include "plugin-kit/PluginResult.h"

namespace sorvi::scan {
class ScanItem;
}
namespace sorvi::previews {
class CleanPreviewReport;
}

namespace sorvi::pluginkit {

using cleanup::CleanupExecutionReceipt;
using cleanup::CleanupPlanScope;
using scan::AggregateReclaimable;
using scan::CleanupDestination;
using scan::DeletionRationale;
using scan::ScanItemSource;

// What a plugin asks to have removed. Stored as given: nothing is checked or normalised here;
// the host applies its own checks.
struct TrashRequest {
    std::vector<std::string> paths;
    AggregateReclaimable estimatedBytes;
    CleanupPlanScope scope = CleanupPlanScope::Analysis;
    std::optional<ScanItemSource> source;
    DeletionRationale rationale = DeletionRationale::UserSelected;
    std::optional<std::string> iCloudFolder;  // absolute folder path
    std::vector<std::shared_ptr<const scan::ScanItem>> knownItems;
    std::shared_ptr<const previews::CleanPreviewReport> smartCleanReport;
};

// Moves items to the Trash. Per-path refusals come back as item receipts, never as errors.
class PluginTrash {
public:
    virtual ~PluginTrash() = default;
    [[nodiscard]] virtual PluginFuture<CleanupExecutionReceipt> moveToTrash(const TrashRequest& request) = 0;

    // A request of scope analysis, rationale userSelected, nothing else.
    [[nodiscard]] PluginFuture<CleanupExecutionReceipt> moveToTrash(std::vector<std::string> paths,
                                                                    AggregateReclaimable estimatedBytes) {
        TrashRequest request;
        request.paths = std::move(paths);
        request.estimatedBytes = estimatedBytes;
        request.scope = CleanupPlanScope::Analysis;
        request.rationale = DeletionRationale::UserSelected;
        return moveToTrash(request);
    }
};

// Removes items to the destination the plugin passes (usually preferredDestination()).
class PluginDeletion {
public:
    virtual ~PluginDeletion() = default;
    [[nodiscard]] virtual CleanupDestination preferredDestination() const = 0;
    [[nodiscard]] virtual PluginFuture<CleanupExecutionReceipt> remove(const TrashRequest& request,
                                                                       CleanupDestination destination) = 0;
};

}  // namespace sorvi::pluginkit
