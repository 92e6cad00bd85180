/*
 * Answers questions about the allowed folder from the application's settings and the disk. Only
 * the store and the drive's layout are held; the grant itself is looked up again on each call.
 */
#include "plugins/icloud-cleanup/host/HostICloudGrants.h"

#include "core/app-previews/ICloudAuthorizationStore.h"
#include "core/app-previews/LocalICloudCleanup.h"
#include "platform/TreeWalker.h"
#include "platform/Settings.h"

namespace sorvi::icloudcleanup {

HostICloudGrants::HostICloudGrants(std::shared_ptr<platform::SettingsStore> defaults, std::string_view home)
    : m_defaults(std::move(defaults)), m_layout(driveLayout(home)) {}

// The removal route builds its layout here too, so granting and removing judge folders against the
// same place.
platform::HomeLayout HostICloudGrants::driveLayout(std::string_view home) { return platform::HomeLayout::macOS(home); }

std::optional<std::string> HostICloudGrants::driveFolder() const {
    auto drive = apppreviews::LocalICloudCleanup::defaultRoot(m_layout);
    // The layout only says where the drive would be, so its existence is checked separately.
    if (!drive || !platform::pathExists(*drive)) return std::nullopt;
    return drive;
}

std::optional<std::string> HostICloudGrants::resolve() const {
    if (!m_defaults) return std::nullopt;
    auto grant = apppreviews::ICloudAuthorizationStore::resolve(*m_defaults, m_layout);
    if (!grant) return std::nullopt;
    return std::move(grant->path);
}

ICloudGrantResult HostICloudGrants::authorize(const std::string& folder) {
    // Checked before anything is saved, so a folder outside leaves the earlier grant untouched and
    // is refused as such even without a store.
    if (!apppreviews::LocalICloudCleanup::isICloudDriveLocation(folder, m_layout))
        return ICloudGrantRefusal{ICloudGrantRefusal::Case::OutsideICloudDrive, {}};
    if (!m_defaults) return ICloudGrantRefusal{ICloudGrantRefusal::Case::NotSaved, "no settings store"};
    auto saved = apppreviews::ICloudAuthorizationStore::save(folder, *m_defaults);
    if (!saved) return ICloudGrantRefusal{ICloudGrantRefusal::Case::NotSaved, saved.error().describe()};
    // The real path, links resolved: the one the removal route compares with.
    return std::move(saved.value().path);
}

std::optional<std::string> HostICloudGrants::clear() {
    // Here an empty result means success: without a store there is no grant to forget.
    if (!m_defaults) return std::nullopt;
    if (auto cleared = apppreviews::ICloudAuthorizationStore::clear(*m_defaults); !cleared) {
        return cleared.error().describe();
    }
    return std::nullopt;
}

}  // namespace sorvi::icloudcleanup
