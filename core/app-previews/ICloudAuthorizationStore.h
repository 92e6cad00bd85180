#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Result.h"

namespace sorvi::platform {
class HomeLayout;
class SettingsStore;
}

namespace sorvi::apppreviews {

// The iCloud Drive folder the user chose: its real path (links resolved) and the identity of
// the folder at that moment. Removals are confined beneath exactly this folder.
struct ICloudAuthorization {
    std::string path;
    std::uint64_t device = 0;  // full 64-bit st_dev
    std::uint64_t inode = 0;

    friend bool operator==(const ICloudAuthorization&, const ICloudAuthorization&) = default;
};

// Keeps the user's grant of one iCloud Drive folder across launches in the settings store.
// This platform has no security-scoped bookmarks: the grant is the folder's real path with its
// device and inode, and it holds only while that very folder is still there. Stateless.
class ICloudAuthorizationStore {
public:
    ICloudAuthorizationStore() = delete;

    static constexpr std::string_view key = "iCloudCleanupSecurityScopedBookmark";

    // Records the folder (links resolved; it must be a folder). Fails, storing nothing, when
    // it cannot be looked at or the store refuses the write.
    [[nodiscard]] static platform::Result<ICloudAuthorization> save(std::string_view folder,
                                                                    platform::SettingsStore& defaults);
    // The stored grant when its path still holds the same folder (not a link, same device and
    // inode) and lies in iCloud Drive as the home layout places it; nothing otherwise. Never
    // removes the value.
    [[nodiscard]] static std::optional<ICloudAuthorization> resolve(const platform::SettingsStore& defaults,
                                                                    const platform::HomeLayout& layout);
    [[nodiscard]] static platform::Status clear(platform::SettingsStore& defaults);
};

}  // namespace sorvi::apppreviews
