#pragma once

#include <string_view>
#include <vector>

#include "platform/Result.h"
#include "platform/SafeFs.h"
#include "platform/UniqueFd.h"

// Part of the safe file-system layer (SafeFs) that tells which object lies behind a symbolic
// link, and where it is, by identity: what a receipt says of a folder reached through a link.
// Nothing here removes or moves anything. Thread-safe and blocking.
namespace sorvi::platform::behindlinks {

// Opens what lies at the plain relative path `relativePath` below the open folder `dirFd` as the
// kernel reaches it: a symbolic link in a folder on the way is followed wherever it leads (its
// text is never read as a path), the last component is never followed (a link there is opened as
// a link). An O_PATH handle.
[[nodiscard]] Result<UniqueFd> openPastLinks(int dirFd, std::string_view relativePath);

// The folders that hold the folder open at `folderFd`, innermost first, up to the root this
// process sees: each reached by climbing ".." from the handle, so where a path says the folder
// is does not matter, only where it is. ENOENT when the folder itself was removed, ENOTDIR for a
// handle on anything but a folder.
[[nodiscard]] Result<std::vector<FileStamp>> enclosingFolders(int folderFd);

}  // namespace sorvi::platform::behindlinks
