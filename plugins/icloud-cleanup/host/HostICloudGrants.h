#pragma once

#include <memory>
#include <string_view>

#include "platform/HomeLayout.h"
#include "plugins/icloud-cleanup/ICloudFolderGrants.h"

namespace sorvi::platform {
class SettingsStore;
}

namespace sorvi::icloudcleanup {

// The grant kept in the application's settings (ICloudAuthorizationStore), where the iCloud
// removal route reads it. This platform has no iCloud Drive and its home layout gives it no
// place; the feature keeps to the place iCloud Drive has below a home folder
// ("~/Library/Mobile Documents/com~apple~CloudDocs", "~/Library/CloudStorage/iCloud…"), so a
// home without such a folder behaves as one without iCloud Drive: nothing can be allowed and
// the page stays on its invitation. Without a settings store nothing is allowed.
class HostICloudGrants final : public ICloudFolderGrants {
public:
    HostICloudGrants(std::shared_ptr<platform::SettingsStore> defaults, std::string_view home);

    // Where iCloud Drive lies below `home`: the locations as written below the home folder.
    [[nodiscard]] static platform::HomeLayout driveLayout(std::string_view home);

    [[nodiscard]] std::optional<std::string> driveFolder() const override;
    [[nodiscard]] std::optional<std::string> resolve() const override;
    [[nodiscard]] ICloudGrantResult authorize(const std::string& folder) override;
    [[nodiscard]] std::optional<std::string> clear() override;

private:
    std::shared_ptr<platform::SettingsStore> m_defaults;
    platform::HomeLayout m_layout;
};

}  // namespace sorvi::icloudcleanup
