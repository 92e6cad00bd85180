/*
 * Turns a chosen folder into three fields under one settings key, and back into a grant only while
 * the disk still agrees. Saving resolves links before it reads the identity, so the stored path is
 * one that must later resolve to itself. Only resolving checks that the folder lies in iCloud
 * Drive, so a folder elsewhere can be stored and still give no grant. Nothing is cached: each
 * answer holds for the moment of the call.
 */
#include "core/app-previews/ICloudAuthorizationStore.h"

#include <cerrno>

#include "core/app-previews/LocalICloudCleanup.h"
#include "platform/HomeLayout.h"
#include "platform/Paths.h"
#include "platform/SafeFs.h"
#include "platform/Settings.h"
#include "platform/TreeWalker.h"

namespace sorvi::apppreviews {

platform::Result<ICloudAuthorization> ICloudAuthorizationStore::save(std::string_view folder,
                                                                     platform::SettingsStore& defaults) {
    const std::string standard = platform::standardizePath(folder);
    if (standard.empty()) return platform::Error{EINVAL, "authorize", std::string(folder), "not an absolute path"};
    const std::string resolved = platform::SafeFs::resolvedPath(standard);
    const auto status = platform::lstatPath(resolved);
    if (!status) return status.error();
    if (!status->isDirectory()) return platform::Error{ENOTDIR, "authorize", resolved, "not a folder"};
    const ICloudAuthorization grant{resolved, status->device, status->inode};
    // The casts keep all 64 bits and resolve reverses them: a device of 2^64 - 1 is stored as -1
    // and reads back as 2^64 - 1.
    platform::SettingValue::Dictionary value{
        {"path", platform::SettingValue(grant.path)},
        {"device", platform::SettingValue(static_cast<std::int64_t>(grant.device))},
        {"inode", platform::SettingValue(static_cast<std::int64_t>(grant.inode))},
    };
    if (auto stored = defaults.setValue(key, platform::SettingValue(std::move(value))); !stored) return stored.error();
    return grant;
}

std::optional<ICloudAuthorization> ICloudAuthorizationStore::resolve(const platform::SettingsStore& defaults,
                                                                     const platform::HomeLayout& layout) {
    const auto stored = defaults.value(key);
    if (!stored) return std::nullopt;
    const auto* fields = stored->get<platform::SettingValue::Dictionary>();
    if (fields == nullptr) return std::nullopt;
    const auto text = [&](const char* name) -> const std::string* {
        const auto found = fields->find(name);
        return found == fields->end() ? nullptr : found->second.get<std::string>();
    };
    const auto number = [&](const char* name) -> const std::int64_t* {
        const auto found = fields->find(name);
        return found == fields->end() ? nullptr : found->second.get<std::int64_t>();
    };
    const std::string* path = text("path");
    const std::int64_t* device = number("device");
    const std::int64_t* inode = number("inode");
    // A partly filled dictionary counts as no grant, so a missing number is never compared as 0.
    if (path == nullptr || device == nullptr || inode == nullptr) return std::nullopt;
    const ICloudAuthorization grant{*path, static_cast<std::uint64_t>(*device), static_cast<std::uint64_t>(*inode)};
    // The very folder the user chose, not whatever now sits at its path.
    const auto status = platform::lstatPath(grant.path);
    // Inode numbers are unique only within one device, so both must match: inode 42 on device 7 is
    // not inode 42 on device 8.
    if (!status || !status->isDirectory() || status->device != grant.device || status->inode != grant.inode) {
        return std::nullopt;
    }
    // The lstat above notices a link only in the last component. This catches a parent folder that
    // has become a link, even when it still leads to the same inode.
    if (platform::SafeFs::resolvedPath(grant.path) != grant.path) return std::nullopt;
    if (!LocalICloudCleanup::isICloudDriveLocation(grant.path, layout)) return std::nullopt;
    return grant;
}

platform::Status ICloudAuthorizationStore::clear(platform::SettingsStore& defaults) { return defaults.remove(key); }

}  // namespace sorvi::apppreviews
