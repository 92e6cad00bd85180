#pragma once

#include <memory>
#include <string>

#include <unistd.h>

#include "core/cleanup/TrashItemMover.h"
#include "platform/Trash.h"

namespace sorvi::cleanup::testsupport {

// The item mover's operations with the freedesktop Trash below `dataHome` for this user, and
// quitting turned off: no real process is touched.
inline TrashItemMover::Operations moverIntoTrashBelow(const std::string& dataHome) {
    platform::FreedesktopTrashOptions trashOptions;
    trashOptions.dataHome = dataHome;
    trashOptions.uid = ::getuid();
    auto trash = std::make_shared<platform::FreedesktopTrash>(trashOptions);
    TrashItemMover::Operations ops;
    ops.fileManagerTrash = [trash](const std::string& path, const TrashItemLocation* located) -> TrashOutcome {
        auto moved = located != nullptr ? trash->moveEntryToTrash(located->parentFd, located->name, located->stamp, path)
                                        : trash->moveToTrash(path);
        if (!moved) return RemovalError::fromPlatform(moved.error());
        return {};
    };
    ops.quitRunning = [](const std::string&) { return TrashOutcome(); };
    return ops;
}

}  // namespace sorvi::cleanup::testsupport
