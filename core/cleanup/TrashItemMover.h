#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/cleanup/TrashItemFailure.h"
#include "platform/Trash.h"

namespace sorvi::cleanup {

// Moves one file-system item to the Trash, trying its strategies in a fixed order so that items
// the Trash refuses at first (a running application, a sandbox container, a wrapped
// iPhone/iPad application, an item refused for permission or because it is busy) still get
// there where the system allows it:
//  1. quit the applications that run from the item (fail with their error, nothing moved);
//  2. a sandbox container: move its reclaimable entries one by one, never the folder itself,
//     each from the container folder held open once (and checked against the stamp when
//     located), so that no link swapped into the path meanwhile can redirect a move;
//  3. a wrapped application: the escalation (workspace recycle, then Finder);
//  4. otherwise the Trash itself; when it refuses an ".app" bundle, or with an escalatable
//     error, the escalation.
//
// Each service is one replaceable operation, so that every branch can be exercised without the
// platform. Operations may be called from any thread; moveToTrash blocks its caller (quitting
// waits up to 8 seconds).
// An item a caller already located and checked: its folder held open, its name there and the
// stamp it must still have.
struct TrashItemLocation {
    int parentFd = -1;
    std::string_view name;
    const platform::FileStamp& stamp;
};

class TrashItemMover {
public:
    using Operation = std::function<TrashOutcome(const std::string& path)>;
    // The Trash itself. With a location, the item is moved from its held folder and only while
    // it still matches the stamp; without one, by its path. Entries of a container always come
    // with a location.
    using TrashOperation = std::function<TrashOutcome(const std::string& path, const TrashItemLocation* located)>;
    using Predicate = std::function<bool(const std::string& path)>;

    // The six operations; an empty one takes the live operation of the same name.
    struct Operations {
        TrashOperation fileManagerTrash;
        Operation workspaceRecycle;
        Operation finderDelete;
        Operation quitRunning;
        Predicate isIOSWrapper;
        Predicate itemExists;
    };

    explicit TrashItemMover(Operations operations = {});

    // The shared live mover, made once (thread-safe).
    [[nodiscard]] static const TrashItemMover& live();
    // live().moveToTrash(path, located): the trash operation handed to the plan executor.
    [[nodiscard]] static TrashOutcome moveToTrashWithLiveMover(std::string_view path,
                                                               const TrashItemLocation* located = nullptr);

    [[nodiscard]] TrashOutcome moveToTrash(std::string_view path, const TrashItemLocation* located = nullptr) const;

    // The live operations on this system.
    [[nodiscard]] static Operations liveOperations();

private:
    [[nodiscard]] TrashOutcome trashContainerContents(const std::string& path, const TrashItemLocation* located) const;
    [[nodiscard]] TrashOutcome escalate(const std::string& path, const std::optional<RemovalError>& original) const;

    Operations m_operations;
};

// The Finder script that deletes `path`: backslashes doubled first, then a backslash before
// each double quotation mark; three lines joined by line feeds, no final line feed.
[[nodiscard]] std::string finderDeleteScript(std::string_view path);

// The error of a failed Finder script: domain "sorvi.finder-trash", the script's error number
// (1 when missing) and its message trimmed (the "could not move" text when missing).
[[nodiscard]] RemovalError finderScriptError(std::optional<std::int64_t> errorNumber,
                                             std::optional<std::string> errorMessage);

}  // namespace sorvi::cleanup
