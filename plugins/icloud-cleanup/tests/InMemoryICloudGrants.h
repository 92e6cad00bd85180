#pragma once

#include <optional>
#include <string>

#include "plugins/icloud-cleanup/ICloudFolderGrants.h"

namespace sorvi::icloudcleanup::testing {

// A grant keeper in memory for pages and snapshots that never read the disk: a folder is
// accepted when its path names iCloud Drive's folder (or one below it) and kept as written.
class InMemoryICloudGrants final : public ICloudFolderGrants {
public:
    std::optional<std::string> granted;

    [[nodiscard]] std::optional<std::string> driveFolder() const override { return std::nullopt; }
    [[nodiscard]] std::optional<std::string> resolve() const override { return granted; }
    [[nodiscard]] ICloudGrantResult authorize(const std::string& folder) override {
        static const std::string drive = "/Library/Mobile Documents/com~apple~CloudDocs";
        const auto at = folder.find(drive);
        const auto end = at == std::string::npos ? at : at + drive.size();
        if (at == std::string::npos || (end != folder.size() && folder[end] != '/'))
            return ICloudGrantRefusal{ICloudGrantRefusal::Case::OutsideICloudDrive, {}};
        granted = folder;
        return folder;
    }
    void clear() override { granted.reset(); }
};

}  // namespace sorvi::icloudcleanup::testing
