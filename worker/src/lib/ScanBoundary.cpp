/*
 * Collects the devices a scan may enter and the paths it must stay out of, then decides for one
 * directory at a time whether the walk may go in.
 */
#include "worker/src/lib/ScanBoundary.h"

#include <algorithm>

#include <fcntl.h>

#include "worker/src/lib/DirectoryReader.h"
#include "worker/src/lib/PathText.h"

namespace sorvi::worker {

ScanBoundary ScanBoundary::forRoot(std::string_view root) {
    ScanBoundary boundary;
    EntryStatus status;
    if (statEntryAt(AT_FDCWD, root, status)) boundary.devices.push_back(status.device);
    if (pathEquals(root, "/")) {
        if (statEntryAt(AT_FDCWD, "/System/Volumes/Data", status)) boundary.devices.push_back(status.device);
        boundary.excluded = {"/System/Volumes/Data", "/Volumes"};
    }
    return boundary;
}

ScanBoundary ScanBoundary::forOpenedRoot(std::string_view root, int rootFd) {
    ScanBoundary boundary = forRoot(root);
    EntryStatus opened;
    if (statFd(rootFd, opened)) {
        if (boundary.devices.empty()) {
            boundary.devices.push_back(opened.device);
        } else {
            // When forRoot read the root, its device is at the front, so a second device added for
            // "/" stays allowed.
            boundary.devices.front() = opened.device;
        }
    }
    return boundary;
}

bool ScanBoundary::allows(std::string_view path, std::uint64_t device) const {
    for (const auto& excludedPath : excluded) {
        // This comes before the device test because the device of "/System/Volumes/Data" is itself
        // in the list for "/", so only the path can refuse it.
        if (pathEquals(path, excludedPath)) return false;
    }
    if (devices.empty()) return true;
    return std::find(devices.begin(), devices.end(), device) != devices.end();
}

}  // namespace sorvi::worker
