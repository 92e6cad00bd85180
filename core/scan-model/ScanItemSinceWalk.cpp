/*
 * Rebuilds a scan item with the identity that identitySinceWalk grants it, or none.
 */
#include "core/scan-model/ScanItemSinceWalk.h"

#include <utility>

namespace sorvi::scan {

ScanItem withIdentitySinceWalk(const ScanItem& item, WalkStart start, const WalkedObject& walked) {
    ScanItemFields fields = item.fields();
    fields.objectIdentity = identitySinceWalk(fields.path, start, walked);
    // Cleared first, so the identity read earlier cannot outlive a missing objectIdentity.
    fields.fileIdentity.reset();
    if (fields.objectIdentity) fields.fileIdentity = fields.objectIdentity->fileIdentity;
    return ScanItem(std::move(fields));
}

}  // namespace sorvi::scan
