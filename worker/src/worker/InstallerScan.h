#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "worker/src/lib/DirectoryReader.h"
#include "worker/src/worker/WorkerRequest.h"

namespace sorvi::worker {

class EventWriter;
class WalkProgressState;
struct WorkerFlags;

struct InstallerEntry {
    std::string name;    // text shown to the user
    std::string path;    // full path (valid UTF-8: other paths are never offered)
    std::string source;  // the label of the root that reached the file first
    std::int64_t byteCount = 0;  // allocated bytes
    // The file's device (full 64-bit st_dev), inode and mount as the walk's own no-follow status
    // read them when it measured the file: what tells the listed file from another one put under
    // its name since.
    WalkedAs walkedAs{};
};

struct InstallerSnapshot {
    std::vector<InstallerEntry> entries;  // largest first, then by name bytes
    std::uint64_t inaccessible = 0;
};

// Finds disk images, packages and installer archives below the roots, on the calling
// thread. Hidden entries, entries deeper than `maxDepth` (a root's children are at depth 1),
// application bundles and frameworks are not entered; each root stays on its own device.
// Writes throttled progress (directories read). Stops at the next entry once either flag is
// set. A file whose path is not valid UTF-8 is never reported: its text could not name it.
[[nodiscard]] InstallerSnapshot installerSnapshot(const std::vector<WorkerScanPath>& roots, std::uint64_t maxDepth,
                                                  const WorkerFlags& flags, EventWriter& writer,
                                                  WalkProgressState& progress);

// {"entries":[{"byte_count":N,"device":N,"inode":N,"mount":N,"name":…,"path":…,"source":…}],"inaccessible_item_count":N}
[[nodiscard]] std::string installerPayload(const InstallerSnapshot& snapshot);

// The Homebrew cache's download names: 64 hexadecimal digits, "--", the real name.
[[nodiscard]] std::string homebrewDisplayName(std::string_view name);

}  // namespace sorvi::worker
