#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>

namespace sorvi::scan {

// The device and inode of a file-system object. `device` is the full 64-bit st_dev: it is
// never narrowed, so two volumes can never be mistaken for one.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;

    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
    friend auto operator<=>(const FileIdentity&, const FileIdentity&) = default;
};

}  // namespace sorvi::scan

template <>
struct std::hash<sorvi::scan::FileIdentity> {
    std::size_t operator()(const sorvi::scan::FileIdentity& identity) const noexcept {
        const std::uint64_t mixed = identity.device * 0x9E3779B97F4A7C15ull ^ identity.inode;
        return std::hash<std::uint64_t>{}(mixed);
    }
};
