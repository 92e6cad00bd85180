#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

namespace sorvi::scan {

// The device and inode of a file-system object. `device` is the full 64-bit st_dev: it is
// never narrowed, so two volumes can never be mistaken for one.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;

    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
    friend auto operator<=>(const FileIdentity&, const FileIdentity&) = default;
};

// What a walk read of an object to know it again later: its device and inode, and the mount it
// read it through. One device number can stand for two file systems, one after the other (a loop
// device given another image, a file system made anew): device, inode, size and times may all
// match while the mount cannot, as the kernel numbers every mount anew (statx's unique mount id;
// on kernels before 6.8 the older id, which a mount made after another was removed may reuse,
// and so the mark folds in the file system's own id and the object's birth: platform/MountMark.h).
struct WalkedIdentity {
    FileIdentity object;
    // The mount mark (platform::TreeEntryStat::mount); nothing in
    // a record written before walks recorded it, and then no object found later is ever taken
    // for the one the walk read.
    std::optional<std::uint64_t> mount;

    friend bool operator==(const WalkedIdentity&, const WalkedIdentity&) = default;
};

}  // namespace sorvi::scan

template <>
struct std::hash<sorvi::scan::FileIdentity> {
    std::size_t operator()(const sorvi::scan::FileIdentity& identity) const noexcept {
        const std::uint64_t mixed = identity.device * 0x9E3779B97F4A7C15ull ^ identity.inode;
        return std::hash<std::uint64_t>{}(mixed);
    }
};
