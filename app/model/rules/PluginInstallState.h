#pragma once

#include <array>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Result.h"

namespace sorvi::platform {
class SettingsStore;
}

namespace sorvi::appmodel {

// Where the install state lives in the settings store.
inline constexpr std::string_view kInstalledPluginsKey = "plugins.installed";
inline constexpr std::string_view kOnboardingVersionKey = "plugins.onboardingVersion";
inline constexpr std::string_view kUpgradeNoticePendingKey = "plugins.upgradeNoticePending";
inline constexpr std::int64_t kCurrentOnboardingVersion = 3;

// One setting of an earlier release and the plugin setting that took its place.
struct LegacySettingRow {
    std::string_view legacyKey;
    std::string_view plugin;
    std::string_view setting;

    // "plugin." + plugin + "." + setting
    [[nodiscard]] std::string targetKey() const;
};

// The eighteen moved settings, in the order they are processed.
[[nodiscard]] const std::array<LegacySettingRow, 18>& legacySettingRows();

// Copies every legacy value, unchanged and with its type, to its plugin key where that key
// holds nothing yet; legacy keys stay. One atomic update of the store, so a crash cannot leave
// half a migration and a second process cannot interleave. Run at launch before anything
// reads a setting.
[[nodiscard]] platform::Status migrateLegacySettingsKeys(platform::SettingsStore& defaults);

// Stores the installed identifiers in order and then the scheme version 3.
[[nodiscard]] platform::Status savePluginInstallState(const std::vector<std::string>& installed,
                                                      platform::SettingsStore& defaults);

// What a user of the earlier release left behind: the owners of the cleanup-history events
// (the plugin identifier, else the feature raw value) and whether storage history exists.
// Loaded lazily: a fresh install with a stored list never reads the history files.
struct HistoryTraces {
    std::function<std::vector<std::string>()> cleanupEventOwners;
    std::function<bool()> hasStorageSnapshots;
};

struct InstallBootstrap {
    enum class Case { Stored, Upgraded, FirstRun };
    Case kind = Case::FirstRun;
    std::vector<std::string> installed;  // Stored: the installed list
    std::set<std::string> kept;          // Upgraded: the kept identifiers
};

// Decides the starting install state (see the .cpp for the rules); writes the upgraded state
// and the notice flag, or the list converted to the current scheme.
[[nodiscard]] InstallBootstrap bootstrapInstalledPlugins(platform::SettingsStore& defaults,
                                                         const std::set<std::string>& recommended,
                                                         const std::vector<std::string>& marketOrder,
                                                         const HistoryTraces& traces);

[[nodiscard]] std::set<std::string> detectLegacyFeatureUse(const platform::SettingsStore& defaults,
                                                           const std::vector<std::string>& cleanupEventOwners);

// Removes the legacy keys that belonged to `plugin` (part of deleting a plugin's data).
[[nodiscard]] platform::Status removePluginSettingsKeys(std::string_view plugin, platform::SettingsStore& defaults);

}  // namespace sorvi::appmodel
