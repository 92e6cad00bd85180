#include "core/app-previews/ICloudTrashCleanup.h"

#include <algorithm>
#include <cerrno>
#include <functional>

#include "core/app-previews/ICloudFileCoordinator.h"
#include "core/app-previews/LocalICloudCleanup.h"
#include "core/cleanup/CleanupApprovalBroker.h"
#include "core/cleanup/CleanupPlan.h"
#include "core/cleanup/CleanupPlanExecutor.h"
#include "core/cleanup/CleanupPlanFactory.h"
#include "core/cleanup/CleanupPlanPolicy.h"
#include "core/cleanup/CleanupPlanStore.h"
#include "core/cleanup/CleanupProtectionList.h"
#include "core/cleanup/CleanupSelectionRun.h"
#include "core/scan-model/ReceiptReason.h"
#include "core/scan-model/ScanItemInspector.h"
#include "core/scan-model/VolumeCapacity.h"
#include "platform/HomeLayout.h"
#include "platform/Paths.h"
#include "platform/Random.h"
#include "platform/SafeFs.h"
#include "platform/TextFields.h"
#include "platform/Trash.h"

namespace sorvi::apppreviews {

namespace {

// Moves each planned item that the executor found again beneath the authorised folder, inside
// a coordinated deletion, after checking that the folder is still the one the user chose.
class ICloudTrashDestination final : public cleanup::TrashDestination {
public:
    ICloudTrashDestination(ICloudAuthorization grant, platform::Trash& trash, const ICloudFileCoordinator& coordinator)
        : m_grant(std::move(grant)), m_trash(trash), m_coordinator(coordinator) {}

    [[nodiscard]] platform::Status moveToTrash(const cleanup::LocatedCleanupItem& item) const override {
        const std::string path(item.path);
        if (!LocalICloudCleanup::isTrashAllowed(path, m_grant.path)) {
            return platform::Error{EACCES, "moveToTrash", path, "outside the authorised folder"};
        }
        const auto root = platform::SafeFs::statPath(m_grant.path);
        if (!root || root->kind != platform::FileKind::Directory || root->device != m_grant.device ||
            root->inode != m_grant.inode) {
            return platform::Error{ESTALE, "moveToTrash", m_grant.path, "the authorised folder was replaced"};
        }
        return m_coordinator.coordinateDeletion(path, [&]() -> platform::Status {
            auto moved = m_trash.moveEntryToTrash(item.parentFd, item.name, item.stamp, path);
            if (!moved) return moved.error();
            return {};
        });
    }

private:
    ICloudAuthorization m_grant;
    platform::Trash& m_trash;
    const ICloudFileCoordinator& m_coordinator;
};

// iCloud files only ever go to the Trash; a permanent removal is refused outright.
class ICloudRefusedPermanentRemoval final : public cleanup::PermanentRemoval {
public:
    [[nodiscard]] platform::Status removePermanently(const cleanup::LocatedCleanupItem& item) const override {
        return platform::Error{EPERM, "remove", std::string(item.path), "iCloud Drive files are only moved to the Trash"};
    }
};

// Moves the allowed paths, each with the item its scan identified, to the Trash through one
// plan: a path gone since the scan is skipped as missing, and every item that is no longer the
// object its scan saw, or that changes before the plan is checked, is refused alone while the
// others go (CleanupSelectionRun). A chosen folder that holds a path refused before
// (`refusedBefore`) or by the plan stays with it.
std::vector<cleanup::CleanupItemReceipt> iCloudApplyPlan(const std::vector<std::string>& allowed,
                                                         const ICloudTrashRequest& request,
                                                         const ICloudTrashServices& services,
                                                         const ICloudAuthorization& grant,
                                                         const std::vector<cleanup::CleanupItemReceipt>& refusedBefore) {
    const std::function<cleanup::PlanTime()> now = [&] { return services.clock ? services.clock() : cleanup::PlanTime::now(); };
    std::vector<cleanup::CleanupItemReceipt> receipts;
    std::vector<scan::ScanItem> items;
    for (const auto& path : allowed) {
        if (scan::ScanItemInspector::isGone(path)) {
            receipts.push_back({path, cleanup::CleanupItemResult::Skipped,
                                scan::ReceiptReasons::stored(scan::ReceiptReason::Missing)});
            continue;
        }
        items.push_back(request.knownItems.at(path));
    }
    if (items.empty()) return receipts;

    cleanup::CleanupPlanRequest planRequest;
    planRequest.items = std::move(items);
    planRequest.caller = std::string(ICloudTrashCleanup::caller);
    planRequest.sessionID = platform::asciiLowercased(platform::makeUuid());
    planRequest.scope = cleanup::CleanupPlanScope::ICloud;
    planRequest.pluginID = request.pluginID;
    planRequest.allowedRoots = {grant.path};
    planRequest.destination = cleanup::CleanupDestination::Trash;
    planRequest.expiresAfter = ICloudTrashCleanup::planLifetimeSeconds;
    planRequest.now = now();
    const cleanup::CleanupPlanPolicy policy(services.layout.home());

    const scan::LocalVolumeCapacitySampler localSampler;
    const ICloudTrashDestination destination(grant, services.trash, services.coordinator);
    const ICloudRefusedPermanentRemoval refused;
    cleanup::CleanupPlanExecutorServices executorServices;
    executorServices.capacitySampler = services.capacitySampler ? services.capacitySampler : &localSampler;
    executorServices.trash = &destination;
    executorServices.permanent = &refused;
    executorServices.clock = services.clock;
    const cleanup::CleanupPlanExecutor executor(policy, executorServices);
    const cleanup::CleanupApprovalBroker broker;
    const cleanup::CleanupSelectionServices selection{
        policy, services.store, broker, executor, ICloudTrashCleanup::approvalLifetimeSeconds, now, services.beforeApply};
    cleanup::CleanupSelectionOutcome outcome =
        cleanup::CleanupSelectionRun::apply(std::move(planRequest), selection, refusedBefore);
    receipts.insert(receipts.end(), std::make_move_iterator(outcome.itemReceipts.begin()),
                    std::make_move_iterator(outcome.itemReceipts.end()));
    return receipts;
}

// The allowed paths grouped by the file they lead to. Each file is planned once, through its
// own path when the request names it (a path through a link could not be planned), and every
// other path leading to it is skipped, so each requested path still gets its one receipt.
struct ICloudDistinctFiles {
    std::vector<std::string> planned;
    std::vector<cleanup::CleanupItemReceipt> repeated;
};

ICloudDistinctFiles iCloudDistinctFiles(const std::vector<std::string>& allowed) {
    std::vector<std::string> files;
    std::vector<std::vector<std::string>> requests;
    for (const auto& path : allowed) {
        std::string file = platform::SafeFs::resolvedPath(platform::standardizePath(path));
        if (file.empty()) file = path;
        const auto known = std::find(files.begin(), files.end(), file);
        if (known != files.end()) {
            requests[static_cast<std::size_t>(known - files.begin())].push_back(path);
        } else {
            files.push_back(std::move(file));
            requests.push_back({path});
        }
    }
    ICloudDistinctFiles distinct;
    for (std::size_t index = 0; index < files.size(); ++index) {
        const auto& paths = requests[index];
        const auto own = std::find_if(paths.begin(), paths.end(),
                                      [&](const std::string& path) { return platform::standardizePath(path) == files[index]; });
        const auto chosen = static_cast<std::size_t>((own != paths.end() ? own : paths.begin()) - paths.begin());
        distinct.planned.push_back(paths[chosen]);
        for (std::size_t other = 0; other < paths.size(); ++other) {
            if (other == chosen) continue;
            distinct.repeated.push_back({paths[other], cleanup::CleanupItemResult::Skipped,
                                         std::string(ICloudTrashCleanup::listedTwiceReason)});
        }
    }
    return distinct;
}

}  // namespace

cleanup::CleanupExecutionReceipt ICloudTrashCleanup::execute(const ICloudTrashRequest& request,
                                                              const ICloudTrashServices& services) {
    std::vector<cleanup::CleanupItemReceipt> receipts;
    const bool authorisedFolder =
        services.authorization && !request.authorizedRoot.empty() &&
        platform::SafeFs::resolvedPath(platform::standardizePath(request.authorizedRoot)) == services.authorization->path;
    if (!authorisedFolder) {
        for (const auto& path : request.paths) {
            receipts.push_back({path, cleanup::CleanupItemResult::Skipped, std::string(LocalICloudCleanup::outsideScopeReason)});
        }
    } else {
        auto partition = LocalICloudCleanup::partitionForTrash(request.paths, services.authorization->path, services.protection,
                                                               services.layout);
        receipts = std::move(partition.skipped);
        auto distinct = iCloudDistinctFiles(partition.allowed);
        receipts.insert(receipts.end(), distinct.repeated.begin(), distinct.repeated.end());
        // Only files the scan identified in full are planned: the plan then refuses any that is
        // no longer the object the scan saw.
        std::vector<std::string> identified;
        for (const auto& path : distinct.planned) {
            const auto known = request.knownItems.find(path);
            if (known != request.knownItems.end() && known->second.objectIdentity()) {
                identified.push_back(path);
            } else {
                receipts.push_back({path, cleanup::CleanupItemResult::Skipped,
                                    scan::ReceiptReasons::stored(scan::ReceiptReason::IdentityUnavailable)});
            }
        }
        if (!identified.empty()) {
            auto applied = iCloudApplyPlan(identified, request, services, *services.authorization, receipts);
            receipts.insert(receipts.end(), applied.begin(), applied.end());
        }
    }
    cleanup::CleanupExecutionReceipt receipt;
    receipt.requestedCount = static_cast<std::int64_t>(request.paths.size());
    for (const auto& item : receipts) {
        switch (item.result) {
        case cleanup::CleanupItemResult::Succeeded: ++receipt.succeededCount; break;
        case cleanup::CleanupItemResult::Skipped: ++receipt.skippedCount; break;
        case cleanup::CleanupItemResult::Failed: ++receipt.failedCount; break;
        }
    }
    receipt.estimatedBytesBefore = request.estimatedBytesBefore;
    receipt.itemReceipts = std::move(receipts);
    receipt.destination = cleanup::CleanupDestination::Trash;
    return receipt;
}

}  // namespace sorvi::apppreviews
