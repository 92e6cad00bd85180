/*
 * Settles how a removal is put to the protection list: which kinds of item need their contents
 * considered, and which scope first narrows the list to an allowed root.
 */
#include "core/cleanup/CleanupProtectionListCheck.h"

#include "core/cleanup/CleanupPlan.h"
#include "core/scan-model/ScanItem.h"

namespace sorvi::cleanup {

RemovedObject removedObjectOf(scan::ScanItemKind kind) {
    switch (kind) {
        case scan::ScanItemKind::File:
        case scan::ScanItemKind::ICloudPlaceholder:
        case scan::ScanItemKind::SymbolicLink: return RemovedObject::HoldsNoEntries;
        case scan::ScanItemKind::Directory:
        case scan::ScanItemKind::ApplicationPackage:
        case scan::ScanItemKind::PhotoLibrary:
        case scan::ScanItemKind::Other: break;
    }
    // Kinds that may be folders, and values outside the enumeration, get the stricter answer:
    // patterns reaching inside the path then block too.
    return RemovedObject::MayHoldEntries;
}

bool CleanupProtectionList::blocksRemoval(std::string_view path, CleanupPlanScope scope,
                                          const AllowedRootIndex& allowedRoots, RemovedObject object) const {
    if (scope == CleanupPlanScope::ICloud) return blocksRemovalWithinAllowedRoots(path, allowedRoots, object);
    return blocksRemoval(path, object);
}

}  // namespace sorvi::cleanup
