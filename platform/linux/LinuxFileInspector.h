#pragma once

#include "platform/FileInspector.h"

namespace sorvi::platform {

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
