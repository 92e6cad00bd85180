/*
 * Opens a queued directory relative to its parent's handle when it has one, otherwise by path, and
 * hands out a shared descriptor unless the file system is refused.
 */
#include "worker/src/lib/PendingDirectory.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

#include "worker/src/lib/DirectoryReader.h"

namespace sorvi::worker {

std::shared_ptr<platform::UniqueFd> PendingDirectory::open(bool followRoot) {
    platform::UniqueFd fd;
    bool checkFileSystem = false;
    if (parent) {
        fd = openDirectoryAt(parent->get(), name());
        parent.reset();
        if (fd) {
            EntryStatus own;
            // A child on the device its parent's listing saw skips the file-system check; a failed
            // status read forces it.
            checkFileSystem = !statFd(fd.get(), own) || own.device != device;
        }
    } else {
        checkFileSystem = true;
        // An embedded NUL would cut the path short at c_str() and open a different folder.
        if (followRoot && path.find('\0') == std::string::npos && !path.empty()) {
            int raw;
            do {
                raw = ::openat(AT_FDCWD, path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY);
            } while (raw < 0 && errno == EINTR);
            fd.reset(raw);
        } else {
            fd = openDirectoryAt(AT_FDCWD, path);
        }
    }
    if (!fd) return nullptr;
    if (checkFileSystem && isPseudoFileSystem(fd.get())) {
        errno = EXDEV;
        return nullptr;
    }
    return std::make_shared<platform::UniqueFd>(std::move(fd));
}

}  // namespace sorvi::worker
