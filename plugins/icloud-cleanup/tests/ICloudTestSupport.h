#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "core/previews/CategoryCleanupReport.h"
#include "plugins/icloud-cleanup/ICloudFolderGrants.h"

namespace sorvi::icloudcleanup::testing {

// The allowed folder of the pages' and snapshots' sample listings.
inline constexpr const char* sampleFolder = "/home/you/Library/Mobile Documents/com~apple~CloudDocs/Docs";

// A listed file of `sampleFolder`: `bytes` long, on this machine or only in iCloud (then it
// takes no local space).
inline previews::CategoryCleanupEntry sampleEntry(const std::string& name, std::int64_t bytes, bool downloaded) {
    const std::string path = std::string(sampleFolder) + "/" + name;
    previews::CategoryWalkedFile file;
    file.device = 1;
    file.inode = std::hash<std::string>{}(path);
    file.type = platform::FileType::Regular;
    file.linkCount = 1;
    file.size = bytes;
    file.blocks512 = downloaded ? static_cast<std::uint64_t>(bytes / 512) : 0;
    auto entry = previews::CategoryCleanupEntry::compact(name, path, "iCloud Drive", bytes, std::nullopt, file);
    entry.setLocalState(downloaded ? bytes : 0, downloaded);
    return entry;
}

// iCloud Drive's folder below the sample home.
inline constexpr const char* sampleDrive = "/home/you/Library/Mobile Documents/com~apple~CloudDocs";

// A grant keeper in memory for pages and snapshots that never read the disk: a folder is
// accepted when its path names iCloud Drive's folder (or one below it) and kept as written.
// The computer has iCloud Drive when `drive` is set.
class InMemoryICloudGrants final : public ICloudFolderGrants {
public:
    std::optional<std::string> granted;
    std::optional<std::string> drive;

    [[nodiscard]] std::optional<std::string> driveFolder() const override { return drive; }
    [[nodiscard]] std::optional<std::string> resolve() const override { return granted; }
    [[nodiscard]] ICloudGrantResult authorize(const std::string& folder) override {
        static const std::string driveName = "/Library/Mobile Documents/com~apple~CloudDocs";
        const auto at = folder.find(driveName);
        const auto end = at == std::string::npos ? at : at + driveName.size();
        if (at == std::string::npos || (end != folder.size() && folder[end] != '/'))
            return ICloudGrantRefusal{ICloudGrantRefusal::Case::OutsideICloudDrive, {}};
        granted = folder;
        return folder;
    }
    std::optional<std::string> clear() override {
        if (clearFailure) return clearFailure;
        granted.reset();
        return std::nullopt;
    }
    std::optional<std::string> clearFailure;  // set: clear() fails with it
};

}  // namespace sorvi::icloudcleanup::testing
