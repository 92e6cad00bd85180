#pragma once

#include <fcntl.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The one list of file-system kinds that have no disk behind them, by mount-table type name and
// by the statfs magic number, and of the network file systems whose calls may hang. Header
// only, with no library behind it, so that any part of the project can use it.
namespace sorvi::platform {

struct VirtualFileSystemKind {
    std::string_view name;  // type name in the mount table
    std::uint64_t magic;    // statfs f_type; 0 when it has none of its own
    // Its files are the kernel's (process tables, device attributes, control files …): never
    // walked, never sized. The others (memory, image and union file systems) hold real files
    // but no disk of their own.
    bool kernelContent;
};

inline constexpr VirtualFileSystemKind kVirtualFileSystemKinds[] = {
    {"proc", 0x9fa0, true},
    {"sysfs", 0x62656572, true},
    {"devpts", 0x1cd1, true},
    {"devtmpfs", 0, true},  // reports the tmpfs magic number; told apart only by name
    {"cgroup", 0x27e0eb, true},
    {"cgroup2", 0x63677270, true},
    {"debugfs", 0x64626720, true},
    {"tracefs", 0x74726163, true},
    {"securityfs", 0x73636673, true},
    {"pstore", 0x6165676c, true},
    {"bpf", 0xcafe4a11, true},
    {"efivarfs", 0xde5e81e4, true},
    {"configfs", 0x62656570, true},
    {"fusectl", 0x65735543, true},
    {"binfmt_misc", 0x42494e4d, true},
    {"mqueue", 0x19800202, true},
    {"autofs", 0x0187, true},  // walking it would trigger mounts
    {"hugetlbfs", 0x958458f6, true},
    {"selinuxfs", 0xf97cff8c, true},
    {"smackfs", 0x43415d53, true},
    {"nsfs", 0x6e736673, true},
    {"pipefs", 0x50495045, true},
    {"sockfs", 0x534f434b, true},
    {"rpc_pipefs", 0x67596969, true},
    {"tmpfs", 0x01021994, false},
    {"ramfs", 0x858458f6, false},
    {"squashfs", 0x73717368, false},
    {"overlay", 0x794c7630, false},
};

inline constexpr std::string_view kNetworkFileSystemNames[] = {
    "nfs",  "nfs4",      "cifs",       "smb3",        "smbfs", "afs",         "ncpfs",  "9p",
    "ceph", "glusterfs", "fuse.sshfs", "fuse.rclone", "davfs", "fuse.davfs2", "lustre", "gpfs",
};

// A statfs magic number of a kernel-content file system.
[[nodiscard]] constexpr bool isKernelFileSystemMagic(std::uint64_t magic) noexcept {
    for (const VirtualFileSystemKind& kind : kVirtualFileSystemKinds) {
        if (kind.kernelContent && kind.magic != 0 && kind.magic == magic) return true;
    }
    return false;
}

// The mount-table name of a kernel-content file system's statfs magic number ("proc", "sysfs" …);
// std::nullopt for any other file system.
[[nodiscard]] constexpr std::optional<std::string_view> kernelFileSystemName(std::uint64_t magic) noexcept {
    for (const VirtualFileSystemKind& kind : kVirtualFileSystemKinds) {
        if (kind.kernelContent && kind.magic != 0 && kind.magic == magic) return kind.name;
    }
    return std::nullopt;
}

// A mount-table type with no disk behind it (kernel content, memory, image or union).
[[nodiscard]] constexpr bool isVirtualFileSystemName(std::string_view type) noexcept {
    for (const VirtualFileSystemKind& kind : kVirtualFileSystemKinds) {
        if (kind.name == type) return true;
    }
    return false;
}

// A mount-table type whose statvfs or stat may hang on an unreachable server.
[[nodiscard]] constexpr bool isNetworkFileSystemName(std::string_view type) noexcept {
    for (std::string_view name : kNetworkFileSystemNames) {
        if (name == type) return true;
    }
    return false;
}

// The name of the kernel-content file system `path` lies on, by its statfs type, never by
// where it is mounted; std::nullopt when it lies on another one or cannot be examined. A final
// symbolic link is not followed.
[[nodiscard]] inline std::optional<std::string_view> kernelFileSystemAt(const std::string& path) noexcept {
    const int fd = ::open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct statfs info {};
    const bool examined = ::fstatfs(fd, &info) == 0;
    ::close(fd);
    if (!examined) return std::nullopt;
    return kernelFileSystemName(static_cast<std::uint64_t>(static_cast<unsigned long>(info.f_type)));
}

// True when the open file `fd` lies on a kernel-content file system; false when fstatfs fails.
[[nodiscard]] inline bool isOnKernelFileSystem(int fd) noexcept {
    struct statfs info {};
    if (::fstatfs(fd, &info) != 0) return false;
    return isKernelFileSystemMagic(static_cast<std::uint64_t>(static_cast<unsigned long>(info.f_type)));
}

}  // namespace sorvi::platform
