#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/cleanup/CleanupPlan.h"
#include "core/scan-model/ReceiptReason.h"
#include "core/cleanup/CleanupProtectionList.h"

namespace sorvi::cleanup {

class AllowedRootIndex;

// What the plan road needs of the user's protection list. The factory refuses a plan that the
// list blocks, and the executor skips any item that it blocks at the moment of removal. The
// real list plugs in through an adapter; tests use small fakes. Implementations must be
// immutable values, safe to call from any thread.
class CleanupProtectionCheck {
public:
    static constexpr std::string_view protectedReason = scan::ReceiptReasons::english(scan::ReceiptReason::ProtectedByWhitelist);
    static constexpr std::string_view unreadableReason =
        scan::ReceiptReasons::english(scan::ReceiptReason::ProtectionListUnreadable);

    virtual ~CleanupProtectionCheck() = default;

    // The list file exists but could not be read: every removal is then refused.
    [[nodiscard]] virtual bool isUnreadable() const = 0;

    // True when the list blocks the removal of `standardizedPath`, an object as `object` says,
    // for a plan of `scope` confined to `allowedRoots` (the path itself is protected, or, for an
    // object that may hold entries, something inside it may be). An unreadable list blocks
    // everything. The roots come indexed, as one plan asks about each of its items in turn.
    [[nodiscard]] virtual bool blocksRemoval(std::string_view standardizedPath, CleanupPlanScope scope,
                                             const AllowedRootIndex& allowedRoots, RemovedObject object) const = 0;

    // The reason written into the receipt of an item the list blocks.
    [[nodiscard]] std::string skipReason() const {
        return std::string(isUnreadable() ? unreadableReason : protectedReason);
    }
};

}  // namespace sorvi::cleanup
