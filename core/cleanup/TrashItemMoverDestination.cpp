/*
 * Adapts the mover to callers that expect platform errors, passing on the item's held folder, name
 * and stamp.
 */
#include "core/cleanup/TrashItemMoverDestination.h"

namespace sorvi::cleanup {

platform::Error toPlatformError(const RemovalError& error, std::string_view path) {
    // Only posix codes are errno values; a file-domain 513 becomes 0, and the text carries the
    // reason.
    const int code = error.domain == removal_domain::posix ? static_cast<int>(error.code) : 0;
    return platform::Error{code, "move to Trash", std::string(path), userFacingReason(error)};
}

platform::Status TrashItemMoverDestination::moveToTrash(const LocatedCleanupItem& item) const {
    const TrashItemLocation located{item.parentFd, item.name, item.stamp};
    const TrashOutcome outcome = m_mover.moveToTrash(item.path, &located);
    if (outcome) return {};
    return toPlatformError(outcome.error(), item.path);
}

}  // namespace sorvi::cleanup
