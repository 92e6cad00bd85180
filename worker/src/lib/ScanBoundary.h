#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sorvi::worker {

// The volume rule of one scan root: the walk enters only directories on the root's own
// device (full 64-bit st_dev) and never an excluded path. A root whose status cannot be read
// allows every device.
struct ScanBoundary {
    std::vector<std::uint64_t> devices;
    std::vector<std::string> excluded;

    // The root's no-follow status gives the allowed device. For the root "/" the device of
    // "/System/Volumes/Data" is allowed too, and that path and "/Volumes" (where other
    // volumes are mounted on systems that have them) are excluded; where those paths do not
    // exist they change nothing.
    [[nodiscard]] static ScanBoundary forRoot(std::string_view root);

    // The boundary of a root that the scan opened itself (`rootFd`, an open directory): the
    // device of the folder actually opened is the root's allowed device. A root that is a
    // symbolic link to a folder on another volume is then walked on that volume, instead of
    // having every folder below it refused for not being on the link's device.
    [[nodiscard]] static ScanBoundary forOpenedRoot(std::string_view root, int rootFd);

    [[nodiscard]] bool allows(std::string_view path, std::uint64_t device) const;
};

}  // namespace sorvi::worker
