#include "core/cleanup/CleanupPlanFactory.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "core/cleanup/AllowedRootIndex.h"
#include "core/cleanup/CleanupItemRuns.h"
#include "core/cleanup/CleanupProtectionCheck.h"
#include "core/cleanup/CleanupRootChecks.h"
#include "core/scan-model/CapacitySummary.h"
#include "platform/Paths.h"
#include "platform/Random.h"
#include "platform/SafeFs.h"

namespace sorvi::cleanup {

namespace {

bool hasPlannedAncestor(const std::string& path, const std::unordered_set<std::string>& paths) {
    std::string parent = platform::parentPath(path);
    while (!parent.empty() && parent != path) {
        if (paths.count(parent) != 0) return true;
        if (parent == "/") break;
        parent = platform::parentPath(parent);
    }
    return false;
}

// The outermost requested path that holds `path` (one does): the folder the plan keeps of them.
std::string outermostRequestedAncestor(const std::string& path, const std::unordered_set<std::string>& paths) {
    std::string outermost;
    std::string parent = platform::parentPath(path);
    while (!parent.empty() && parent != path) {
        if (paths.count(parent) != 0) outermost = parent;
        if (parent == "/") break;
        parent = platform::parentPath(parent);
    }
    return outermost;
}

// Whether a folder above `path` and strictly below `root` is a link now: the removal, which
// opens every folder below its root without following a link, could not reach the item.
bool hasLinkBelowRoot(const std::string& path, const std::string& root) {
    for (std::string at = platform::parentPath(path); !at.empty() && at != root && platform::isStrictlyWithin(at, root);
         at = platform::parentPath(at)) {
        if (auto stamp = platform::SafeFs::statPath(at); stamp && stamp->kind == platform::FileKind::Symlink) return true;
    }
    return false;
}

CleanupPlanError notUtf8() {
    return CleanupPlanError::encoding("A cleanup path is not valid UTF-8 and cannot be sealed into a plan.");
}

// The request's allowed roots, standardised, sorted and checked: none, the file system's
// root, a name that is not UTF-8 or a root that is a link refuses the whole request.
platform::Result<std::vector<std::string>, CleanupPlanError> checkedRoots(const CleanupPlanRequest& request) {
    std::set<std::string> rootSet;
    for (const std::string& root : request.allowedRoots) {
        std::string standardized = standardizedPlanPath(root);
        if (!standardized.empty()) rootSet.insert(std::move(standardized));
    }
    if (rootSet.empty()) return CleanupPlanError::outsideAllowedScope({});
    std::vector<std::string> roots(rootSet.begin(), rootSet.end());
    for (const std::string& root : roots) {
        if (root == "/") return CleanupPlanError::protectedPath("/");
        if (!platform::isValidUtf8(root)) return notUtf8();
        if (auto stamp = platform::SafeFs::statPath(root); stamp && stamp->kind == platform::FileKind::Symlink) {
            return CleanupPlanError::symbolicLink(root);
        }
    }
    return roots;
}

// The pass over the request's items that prepare makes. Without `refused`, the first failure
// ends it. With it, each item refused on its own is told there (by its index in the request)
// and the pass goes on; a failure that is the whole request's still ends it.
platform::Result<std::vector<PlannedCleanupItem>, CleanupPlanError> planItems(
    const CleanupPlanRequest& request, const CleanupPlanPolicy& policy, const std::vector<std::string>& roots,
    std::vector<CleanupPlanFactory::RefusedItem>* refused) {
    const AllowedRootIndex rootIndex(roots);
    std::vector<const scan::ScanItem*> sorted;
    sorted.reserve(request.items.size());
    for (const auto& item : request.items) sorted.push_back(&item);
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const scan::ScanItem* a, const scan::ScanItem* b) { return a->path() < b->path(); });

    std::unordered_set<std::string> allPaths;
    for (const scan::ScanItem* item : sorted) allPaths.insert(standardizedPlanPath(item->path()));

    const scan::DeletionMethod wanted = deletionMethod(request.destination);
    // A large request has its items located through handles first by a few threads (each with
    // its own handles; locating only reads), and the pass below takes their answers in order.
    std::vector<std::optional<CheckedLocation>> early;
    if (sorted.size() >= CleanupItemRuns::minItems) {
        early.resize(sorted.size());
        CleanupItemRuns::forEach(sorted.size(), [&](std::size_t begin, std::size_t end) {
            CleanupRootChecks checks(policy, roots, CleanupRootChecks::Handles::Hold);
            for (std::size_t index = begin; index < end; ++index) {
                const scan::ScanItem& item = *sorted[index];
                if (item.kind() == scan::ScanItemKind::SymbolicLink || !platform::isValidUtf8(item.path())) continue;
                const std::string path = standardizedPlanPath(item.path());
                if (!path.empty()) early[index] = checks.locate(path, item.source());
            }
        });
    }
    std::unordered_set<std::string> taken;
    // The items each planned folder holds, by the folder's standardised path.
    std::unordered_map<std::string, std::vector<HeldCleanupItem>> held;
    CleanupRootChecks rootChecks(policy, roots, CleanupRootChecks::Handles::Hold);
    // One item: planned, dropped (none) or refused.
    const auto planItem = [&](std::size_t index) -> platform::Result<std::optional<PlannedCleanupItem>, CleanupPlanError> {
        const scan::ScanItem* item = sorted[index];
        // A scan item of a link is always blocked (a scan never offers what a link leads to); a
        // request for links as links takes the link itself, by the request's own method.
        const bool linkItself = item->kind() == scan::ScanItemKind::SymbolicLink;
        if (linkItself && !request.linksAsLinks) return CleanupPlanError::symbolicLink(item->path());
        if (!platform::isValidUtf8(item->path())) return notUtf8();
        const auto& disposition = item->deletionDisposition();
        if (!linkItself) {
            if (disposition.kind() != scan::DeletionDisposition::Kind::Allowed) return CleanupPlanError::invalidDestination();
            if (disposition.method() != wanted) return CleanupPlanError::invalidDestination();
        }

        std::string path = standardizedPlanPath(item->path());
        if (path.empty()) return CleanupPlanError::outsideAllowedScope(item->path());
        if (!taken.insert(path).second) return std::optional<PlannedCleanupItem>();
        // Removed together with the planned folder that holds it: planning it again would
        // count its bytes twice and report it failed once its folder is gone. It is checked all
        // the same, as the folder would take it: one refused must keep its folder in place.
        const bool insidePlannedFolder = hasPlannedAncestor(path, allPaths);

        // Located through handles when it can be, else checked the long way, which names the
        // exact refusal.
        const std::optional<CheckedLocation> located =
            early.empty() ? rootChecks.locate(path, item->source()) : std::move(early[index]);
        if (!located) {
            const auto finalLink =
                linkItself ? CleanupPlanPolicy::FinalLink::IsTheItem : CleanupPlanPolicy::FinalLink::Followed;
            auto valid = policy.validate(path, item->source(), rootIndex, finalLink);
            if (!valid) return valid.error();
            // The removal finds an item below its root without following any link, so one spelled
            // through a link (a folder's link above it) is refused as a link, as the removal
            // would refuse it, whatever became of the object since its scan.
            if (hasLinkBelowRoot(path, valid.value())) return CleanupPlanError::symbolicLink(path);
        }
        if (request.protection != nullptr && request.protection->isUnreadable()) {
            return CleanupPlanError::protectionListUnreadable();
        }
        auto identity = located ? platform::Result<CleanupPlanIdentity, CleanupPlanError>(planIdentityOfEntry(
                                      located->parentFd, located->entry.name, located->entry.stamp, path))
                                : readPlanIdentity(path);
        if (!identity) return identity.error();
        // Asked once the object is known: only one that may hold entries is kept for what the
        // list may protect inside it.
        if (request.protection != nullptr &&
            request.protection->blocksRemoval(path, request.scope, rootIndex, removedObjectOf(identity->kind))) {
            return CleanupPlanError::onProtectionList(path);
        }
        if (identity->kind == scan::ScanItemKind::SymbolicLink && !request.linksAsLinks) {
            return CleanupPlanError::symbolicLink(path);
        }
        // The object must still be the one the item describes, by the whole identity its scan
        // recorded: device and inode alone confirm nothing. An item that records nothing of its
        // object is planned as the object found now (its caller read it right before).
        const bool recorded = item->objectIdentity() || item->fileIdentity();
        if (recorded && !scan::isStillScannedObject(*item, identity.value())) {
            return CleanupPlanError::identityConflict(path);
        }
        if (insidePlannedFolder) {
            // Sealed with the folder that takes it, to be found again at the folder's turn.
            held[outermostRequestedAncestor(path, allPaths)].push_back({item->id(), path, identity.value()});
            return std::optional<PlannedCleanupItem>();
        }

        PlannedCleanupItem plannedItem;
        plannedItem.id = item->id();
        plannedItem.path = std::move(path);
        plannedItem.identity = identity.value();
        plannedItem.allocatedBytes = item->allocatedBytes();
        plannedItem.reclaimableBytes = item->reclaimableBytes();
        plannedItem.source = item->source();
        plannedItem.method = linkItself ? wanted : *disposition.method();
        plannedItem.rationale = disposition.allowedReason().value_or(scan::DeletionRationale::UserSelected);
        return std::optional<PlannedCleanupItem>(std::move(plannedItem));
    };
    std::vector<PlannedCleanupItem> planned;
    for (std::size_t index = 0; index < sorted.size(); ++index) {
        auto item = planItem(index);
        if (!item) {
            if (refused == nullptr || !item.error().isAboutOneItem()) return item.error();
            refused->push_back({static_cast<std::size_t>(sorted[index] - request.items.data()), item.error()});
            continue;
        }
        if (*item) planned.push_back(std::move(**item));
    }
    // Every requested folder above an item is planned when the pass refused nothing, and the
    // items came in path order, so each folder's held items are in path order too.
    for (PlannedCleanupItem& item : planned) {
        if (auto found = held.find(item.path); found != held.end()) item.heldItems = std::move(found->second);
    }
    return planned;
}

}  // namespace

platform::Result<CleanupPlan, CleanupPlanError> CleanupPlanFactory::prepare(const CleanupPlanRequest& request,
                                                                            const CleanupPlanPolicy& policy) {
    if (request.items.empty()) return CleanupPlanError::empty();
    auto roots = checkedRoots(request);
    if (!roots) return roots.error();
    auto items = planItems(request, policy, roots.value(), nullptr);
    if (!items) return items.error();
    std::vector<PlannedCleanupItem> planned = std::move(items.value());
    if (planned.empty()) return CleanupPlanError::empty();

    CleanupPlan plan;
    plan.schemaVersion = std::string(CleanupPlan::currentSchemaVersion);
    plan.id = CleanupPlanID(platform::makeUuid(platform::UuidLetters::Lower));

    std::vector<scan::ScanItem> scanItems;
    scanItems.reserve(planned.size());
    for (const auto& item : planned) scanItems.push_back(item.scanItem());
    plan.requestedCapacity = CapacitySummaryCodable::from(scan::CapacitySummary::aggregate(scanItems));

    const double validity = std::isnan(request.expiresAfter) ? 1.0 : std::max(request.expiresAfter, 1.0);
    plan.createdAt = request.now;
    plan.expiresAt = request.now.plusSeconds(validity);
    plan.caller = request.caller;
    plan.sessionID = request.sessionID;
    plan.scope = request.scope;
    plan.pluginID = request.pluginID;
    plan.destination = request.destination;
    plan.allowedRoots = std::move(roots.value());
    plan.items = std::move(planned);
    plan.m_fromFactory = true;
    if (auto sealed = plan.seal(); !sealed) return sealed.error();
    return plan;
}

std::vector<CleanupPlanFactory::RefusedItem> CleanupPlanFactory::refusedItems(const CleanupPlanRequest& request,
                                                                              const CleanupPlanPolicy& policy) {
    std::vector<RefusedItem> refused;
    auto roots = checkedRoots(request);
    if (!roots || request.items.empty()) return refused;
    (void)planItems(request, policy, roots.value(), &refused);
    return refused;
}

}  // namespace sorvi::cleanup
