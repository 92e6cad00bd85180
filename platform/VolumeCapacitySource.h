#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Result.h"

namespace sorvi::platform {

// One line of /proc/<pid>/mountinfo, escapes (\040 space, \011 tab, \012 newline, \134
// backslash, any \ooo) already undone.
struct MountInfoEntry {
    std::uint64_t mountID = 0;
    std::uint64_t parentID = 0;
    std::uint32_t major = 0;
    std::uint32_t minor = 0;
    std::string root;            // the mounted part of the source file system
    std::string mountPoint;
    std::string mountOptions;
    std::string fileSystemType;  // "ext4", "fuse.sshfs", "nfs4", …
    std::string source;
    std::string superOptions;

    friend bool operator==(const MountInfoEntry&, const MountInfoEntry&) = default;
};

struct MountInfoTable {
    std::vector<MountInfoEntry> entries;  // in file order: a later entry mounts over an earlier one
    std::size_t malformedLines = 0;       // lines that could not be read; skipped
};

// Parses the text of a mountinfo file. Pure; never fails: a malformed line is skipped and
// counted.
[[nodiscard]] MountInfoTable parseMountInfo(std::string_view text);

// Reads <procRoot>/self/mountinfo ("/proc" on a running system, a folder in tests).
[[nodiscard]] Result<MountInfoTable> readMountInfo(const std::string& procRoot = "/proc");

// The file-system type of the mount holding a path whose st_dev is `device`: the last entry
// whose major:minor is that device; failing that (btrfs subvolumes report other device
// numbers) the entry with the longest mount point that contains `path`, by components.
[[nodiscard]] std::optional<std::string> fileSystemTypeFor(const MountInfoTable& table, std::uint64_t device,
                                                           std::string_view path);

// statvfs-style figures of the volume holding a path, with its file-system type name.
struct FileSystemStatistics {
    std::uint64_t blockSize = 0;        // f_frsize
    std::uint64_t totalBlocks = 0;      // usable by an unprivileged user (VolumeBlocks in VolumeSpaceProbe.h)
    std::uint64_t availableBlocks = 0;  // f_bavail: blocks available to unprivileged users
    std::string typeName{};             // "" when unknown
};

// Capacity figures a platform may keep beside the raw statistics. `availableForImportantUsage`
// counts space the system could free on demand (purgeable files); Linux has no such notion.
struct VolumeResourceValues {
    std::optional<std::int64_t> totalCapacity{};
    std::optional<std::int64_t> availableCapacity{};
    std::optional<std::int64_t> availableCapacityForImportantUsage{};
};

// Read-only questions about the volume holding a path. Implementations are thread-safe.
class VolumeCapacitySource {
public:
    virtual ~VolumeCapacitySource() = default;

    // Whether something exists at `path` (symbolic links followed, like a file manager's check).
    [[nodiscard]] virtual bool exists(const std::string& path) const = 0;
    // A stable text naming the volume of `path`; nothing when it cannot be told.
    [[nodiscard]] virtual std::optional<std::string> volumeIdentifier(const std::string& path) const = 0;
    // Resource values of the volume; nothing when the platform keeps none.
    [[nodiscard]] virtual std::optional<VolumeResourceValues> resourceValues(const std::string& path) const = 0;
    [[nodiscard]] virtual Result<FileSystemStatistics> statistics(const std::string& path) const = 0;
};

// statvfs through probeVolumeBlocks (with a deadline, since a network mount whose server went
// away can block it; the total leaves out the blocks reserved for root), stat for existence and the volume identifier (the decimal full 64-bit st_dev), and the
// type name from <procRoot>/self/mountinfo. No resource values: Linux keeps none beyond
// statvfs, and nothing like purgeable space.
class LinuxVolumeCapacitySource final : public VolumeCapacitySource {
public:
    explicit LinuxVolumeCapacitySource(std::string procRoot = "/proc",
                                       std::chrono::milliseconds statDeadline = std::chrono::milliseconds(2000));

    [[nodiscard]] bool exists(const std::string& path) const override;
    [[nodiscard]] std::optional<std::string> volumeIdentifier(const std::string& path) const override;
    [[nodiscard]] std::optional<VolumeResourceValues> resourceValues(const std::string& path) const override;
    [[nodiscard]] Result<FileSystemStatistics> statistics(const std::string& path) const override;

private:
    std::string m_procRoot;
    std::chrono::milliseconds m_statDeadline;
};

// The source of the running system; lives for the whole process.
[[nodiscard]] const VolumeCapacitySource& systemVolumeCapacitySource();

}  // namespace sorvi::platform
