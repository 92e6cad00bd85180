#pragma once

#include "core/cleanup/CleanupPlanExecutor.h"
#include "core/cleanup/TrashItemMover.h"

namespace sorvi::cleanup {

// The Trash item mover as the plan executor's Trash: each located item is moved from its held
// folder while it still matches its stamp, with the mover's strategies and fallbacks. A
// failure's message is the mover's user-facing reason in the language in force.
// Thread-safe as the mover is; the mover must outlive this object.
class TrashItemMoverDestination final : public TrashDestination {
public:
    explicit TrashItemMoverDestination(const TrashItemMover& mover = TrashItemMover::live()) : m_mover(mover) {}

    [[nodiscard]] platform::Status moveToTrash(const LocatedCleanupItem& item) const override;

private:
    const TrashItemMover& m_mover;
};

// A removal error in platform form: the errno for posix errors (0 otherwise), and the
// user-facing reason as the message.
[[nodiscard]] platform::Error toPlatformError(const RemovalError& error, std::string_view path);

}  // namespace sorvi::cleanup
