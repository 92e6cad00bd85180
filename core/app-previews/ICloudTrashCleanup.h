#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/app-previews/ICloudAuthorizationStore.h"
#include "core/cleanup/CleanupPlanReceipt.h"
#include "core/cleanup/CleanupReceipt.h"
#include "core/scan-model/AggregateReclaimable.h"
#include "core/scan-model/ReceiptReason.h"
#include "core/scan-model/ScanItem.h"

namespace sorvi::platform {
class HomeLayout;
class Trash;
}
namespace sorvi::scan {
class VolumeCapacitySampling;
}
namespace sorvi::cleanup {
struct CleanupPlan;
class CleanupPlanStore;
class CleanupProtectionList;
}

namespace sorvi::apppreviews {

class ICloudFileCoordinator;

// One trash request of the iCloud Cleanup feature.
struct ICloudTrashRequest {
    std::vector<std::string> paths;
    // The folder the feature says it works in; it must be the authorised folder itself.
    std::string authorizedRoot;
    // What the caller's scan saw, by exact path: a path without an item that records its whole
    // identity is skipped ("identity unavailable"), one whose file changed since is skipped as
    // "changed since scan", one gone since as "missing", and the others go (nothing is ever
    // moved on the strength of a path alone).
    std::map<std::string, scan::ScanItem> knownItems;
    scan::AggregateReclaimable estimatedBytesBefore;  // copied into the receipt
    std::optional<std::string> pluginID;
};

// What the iCloud trash road works with. References are not owned and must outlive the call.
struct ICloudTrashServices {
    // The user's grant, as ICloudAuthorizationStore::resolve gave it; none refuses everything.
    std::optional<ICloudAuthorization> authorization;
    const cleanup::CleanupProtectionList& protection;
    const cleanup::CleanupPlanStore& store;
    platform::Trash& trash;
    const ICloudFileCoordinator& coordinator;
    // The current user's home layout: where iCloud Drive is, and the home of the plan policy.
    const platform::HomeLayout& layout;
    // None: the local volume sampler.
    const scan::VolumeCapacitySampling* capacitySampler = nullptr;
    // None: the system clock.
    std::function<cleanup::PlanTime()> clock;
    // Told of each plan once it is stored and approved, right before it is applied; none: nobody
    // is told.
    std::function<void(const cleanup::CleanupPlan&)> beforeApply;
};

// Moves chosen iCloud Drive files to the Trash through a sealed cleanup plan: each path must lie
// strictly inside the authorised folder (the same folder, by path and identity, that the user
// chose: a request cannot widen it), each move is a coordinated deletion, and nothing is ever
// deleted for good. Never fails: every requested path comes back in the receipt exactly once,
// skipped ones first. Paths that lead to one file (the same path twice, a path through a link
// to a listed file) move it once: the rest are skipped with `listedTwiceReason`.
// Blocks until the plan has been applied.
class ICloudTrashCleanup {
public:
    ICloudTrashCleanup() = delete;

    static constexpr std::string_view caller = "sorvi-app-ui";
    static constexpr double planLifetimeSeconds = 900;
    static constexpr double approvalLifetimeSeconds = 300;
    static constexpr std::string_view listedTwiceReason = scan::ReceiptReasons::english(scan::ReceiptReason::ListedTwice);

    [[nodiscard]] static cleanup::CleanupExecutionReceipt execute(const ICloudTrashRequest& request,
                                                                  const ICloudTrashServices& services);
};

}  // namespace sorvi::apppreviews
