#pragma once

#include <string>

namespace sorvi::testing {

// A btrfs file system made in an image file and mounted through a loop device, for tests of
// what btrfs subvolumes do (each shows a device number and a file-system id of its own on its
// parent's mount). Mounting needs root: use it in a child of runInChild that entered a private
// mount namespace (enterPrivateMountNamespace), where nobody else sees it. The destructor always
// unmounts it, which frees the loop device (mounted with autoclear); a child that dies takes its
// mounts with it.
class BtrfsImage {
public:
    // Makes `image` (sparse) and mounts it at `mountPoint`, an existing empty folder.
    BtrfsImage(const std::string& image, const std::string& mountPoint);
    BtrfsImage(const BtrfsImage&) = delete;
    BtrfsImage& operator=(const BtrfsImage&) = delete;
    ~BtrfsImage();

    // "" once mounted, else why not ("needs root: …", "needs the btrfs tools …"); a test skips
    // with it.
    [[nodiscard]] const std::string& unavailable() const noexcept { return m_unavailable; }

    // Makes a subvolume at `path` (below the mount point); "" or what failed.
    [[nodiscard]] std::string makeSubvolume(const std::string& path) const;

    // Rolls the subvolume at `path` back to a snapshot of itself, as a person restoring a
    // snapshot does: a snapshot is taken, the subvolume deleted and the snapshot put at its path.
    // What comes back has the same device number, inode numbers, sizes and times; only its
    // file-system id is new. "" or what failed.
    [[nodiscard]] std::string rollBack(const std::string& path) const;

private:
    std::string m_mountPoint;
    std::string m_unavailable;
    bool m_mounted = false;
};

}  // namespace sorvi::testing
