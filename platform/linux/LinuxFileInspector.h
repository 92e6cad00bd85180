#pragma once

#include "platform/FileInspector.h"
#include "platform/TreeEntryStat.h"

namespace sorvi::platform {

// The status an lstat read (readStatusAt) holds, as statNoFollow answers it.
[[nodiscard]] FileStatus fileStatusOf(const TreeEntryStat& stat);

// fstatat(AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT) and getcwd.
class LinuxFileInspector final : public FileInspector {
public:
    [[nodiscard]] Result<FileStatus> statNoFollow(const std::string& path) const override;
    [[nodiscard]] std::optional<CloneEvidence> cloneEvidence(const std::string& path) const override;
    [[nodiscard]] Result<std::string> linkTarget(const std::string& path) const override;
    [[nodiscard]] Result<std::string> currentDirectory() const override;
    [[nodiscard]] bool mayHoldDatalessFiles() const override { return false; }
};

}  // namespace sorvi::platform
