#pragma once

#include <cerrno>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/Result.h"

namespace sorvi::platform {

enum class FileType { Regular, Directory, SymbolicLink, Other };

// What the file system says about one object itself (a final symbolic link is not followed).
struct FileStatus {
    std::uint64_t device = 0;     // full 64-bit st_dev
    std::uint64_t inode = 0;
    FileType type = FileType::Other;
    std::uint64_t linkCount = 0;
    std::int64_t size = 0;
    std::uint64_t blocks512 = 0;  // allocated blocks in 512-byte units
    // The time of the last change of the contents, when the status call read it (the Linux
    // inspector always does; a status put together from other figures may not).
    std::optional<std::int64_t> modifiedSeconds{};
    std::int64_t modifiedNanoseconds = 0;
    // The birth time, where the file system keeps one.
    std::optional<std::int64_t> bornSeconds{};
    std::int64_t bornNanoseconds = 0;
    // The last change of the object's status (ctime), when the status call read it (the Linux
    // inspector always does): where no birth time is kept, what tells the object from another
    // that later took its inode number (scan::objectIdentityOf).
    std::optional<std::int64_t> changedSeconds{};
    std::int64_t changedNanoseconds = 0;
    // The mount the object was read through (TreeEntryStat::mount), when the status call read it
    // (the Linux inspector always does).
    std::optional<std::uint64_t> mount{};
    // The contents are evicted to cloud storage (a dataless file). Linux has no such state:
    // the Linux inspector always answers false.
    bool dataless = false;
};

// What a copy-on-write file system tells about a file's clones. Either part may be missing.
struct CloneEvidence {
    std::optional<std::uint64_t> cloneID{};
    std::optional<std::int64_t> privateBytes{};

    friend bool operator==(const CloneEvidence&, const CloneEvidence&) = default;
};

// Read-only questions about paths. Implementations are stateless and thread-safe.
class FileInspector {
public:
    virtual ~FileInspector() = default;

    // lstat of `path`. A path with a NUL byte is refused (EINVAL) rather than cut short.
    [[nodiscard]] virtual Result<FileStatus> statNoFollow(const std::string& path) const = 0;

    // Clone identifier and private byte count of the file at `path`, without following a final
    // symbolic link; nothing when the file system cannot tell. Linux file systems expose no
    // clone identifier, so the Linux inspector always answers nothing.
    [[nodiscard]] virtual std::optional<CloneEvidence> cloneEvidence(const std::string& path) const = 0;

    // False when no file on this system can be dataless, so that a walk over many files can
    // spare the status call it would otherwise make for each one to ask. Linux has no such
    // state: the Linux inspector answers false.
    [[nodiscard]] virtual bool mayHoldDatalessFiles() const { return true; }

    // The target of the symbolic link at `path` (the link itself is read, never followed): its
    // bytes as they are. EINVAL when `path` is no link. The default knows no links (ENOSYS).
    [[nodiscard]] virtual Result<std::string> linkTarget(const std::string& path) const {
        return Error::fromErrno(ENOSYS, "readlink", path);
    }

    // The process's current folder, against which relative paths are taken.
    [[nodiscard]] virtual Result<std::string> currentDirectory() const = 0;
};

// The inspector of the running system (LinuxFileInspector); lives for the whole process.
[[nodiscard]] const FileInspector& systemFileInspector();

}  // namespace sorvi::platform
