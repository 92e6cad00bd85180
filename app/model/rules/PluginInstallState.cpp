/*
 * Works out at launch which plugins are installed, and carries settings of earlier releases over
 * to the per-plugin keys. bootstrapInstalledPlugins tells three cases apart: a stored version
 * means a stored list, traces of earlier use mean an upgrade, and neither means a first run. The
 * table of legacy rows serves the migration, the search for traces and the removal of a plugin's
 * old keys, so a change to a row affects all three. Migration copies and leaves the old keys in
 * place, so the search for traces finds them whichever of the two runs first.
 */
#include "app/model/rules/PluginInstallState.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "platform/Settings.h"

namespace sorvi::appmodel {

using platform::SettingValue;

// For example, plugin purge with setting lastScanDate gives plugin.purge.lastScanDate.
std::string LegacySettingRow::targetKey() const {
    std::string key = "plugin.";
    key.append(plugin).append(".").append(setting);
    return key;
}

// Several plugins share a setting name such as lastScanDate; the plugin part keeps their target
// keys apart. A new row also needs the array size raised in both places here and in the
// declaration.
const std::array<LegacySettingRow, 18>& legacySettingRows() {
    static const std::array<LegacySettingRow, 18> rows{{
        {"lastCleanDate", "clean", "lastCleanDate"},
        {"lastCleanCount", "clean", "lastCleanCount"},
        {"lastCategoryCleanupScanDate", "categoryCleanup", "lastScanDate"},
        {"lastICloudCleanupScanDate", "iCloudCleanup", "lastScanDate"},
        {"lastUninstallDate", "uninstall", "lastUninstallDate"},
        {"lastUninstallCount", "uninstall", "lastUninstallCount"},
        {"lastOptimizeDate", "optimize", "lastOptimizeDate"},
        {"lastOptimizeCount", "optimize", "lastOptimizeCount"},
        {"lastAnalysisDate", "analyze", "lastAnalysisDate"},
        {"lastPurgeScanDate", "purge", "lastScanDate"},
        {"lastPurgeCleanedCount", "purge", "lastCleanedCount"},
        {"lastPurgeCleanedBytes", "purge", "lastCleanedBytes"},
        {"lastInstallerScanDate", "installer", "lastScanDate"},
        {"lastInstallerCleanedCount", "installer", "lastCleanedCount"},
        {"lastInstallerCleanedBytes", "installer", "lastCleanedBytes"},
        {"storageHistoryAutoRecord", "storageHistory", "autoRecord"},
        {"overviewAccessoryLeftMetric", "notchOverview", "leftMetric"},
        {"overviewAccessoryRightMetric", "notchOverview", "rightMetric"},
    }};
    return rows;
}

// Copies each old value whose new key is still missing. It can run at every launch, because a key
// copied once is skipped from then on.
platform::Status migrateLegacySettingsKeys(platform::SettingsStore& defaults) {
    // Read first so that a launch with nothing to copy writes nothing.
    bool anythingToCopy = false;
    for (const LegacySettingRow& row : legacySettingRows()) {
        if (!defaults.value(row.targetKey()) && defaults.value(row.legacyKey)) {
            anythingToCopy = true;
            break;
        }
    }
    if (!anythingToCopy) return {};
    return defaults.update([](SettingValue::Dictionary& values) {
        for (const LegacySettingRow& row : legacySettingRows()) {
            const std::string target = row.targetKey();
            // A value under the new key wins; the old one may be out of date by now.
            if (values.contains(target)) continue;
            const auto legacy = values.find(row.legacyKey);
            if (legacy == values.end()) continue;
            values.emplace(target, legacy->second);
        }
    });
}

// List and version go into one update, because the version tells bootstrapInstalledPlugins how to
// read the order of the list.
platform::Status savePluginInstallState(const std::vector<std::string>& installed, platform::SettingsStore& defaults) {
    SettingValue::Array list(installed.begin(), installed.end());
    return defaults.update([&](SettingValue::Dictionary& values) {
        values.insert_or_assign(std::string(kInstalledPluginsKey), SettingValue(list));
        values.insert_or_assign(std::string(kOnboardingVersionKey), SettingValue(kCurrentOnboardingVersion));
    });
}

namespace {

// The stored scheme version when it is a whole number; a fraction, a text or nothing counts
// as absent.
std::optional<std::int64_t> storedOnboardingVersion(const platform::SettingsStore& defaults) {
    const std::optional<SettingValue> stored = defaults.value(kOnboardingVersionKey);
    if (!stored) return std::nullopt;
    if (const double* number = stored->get<double>()) {
        // A stored 2.5 counts as no version, while 2.0 passes and is read as 2 below.
        if (!std::isfinite(*number) || std::trunc(*number) != *number) return std::nullopt;
    }
    return defaults.int64Value(kOnboardingVersionKey);
}

bool containsId(const std::vector<std::string>& ids, const std::string& id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// Keys of earlier releases that have no row in the legacy table; they serve only as signs of
// earlier use.
constexpr std::array<std::string_view, 9> kEarlierReleaseKeys{
    "cleanupDestination",     "showHealthAura",        "customWindowBackgroundPath",
    "appearanceTheme",        "lowSpaceAlertsEnabled", "agentToolsSnippetAllowsCleanup",
    "iCloudCleanupSecurityScopedBookmark", "overviewAccessoryEnabled", "sorvi.language.preference"};

// Presence is enough: a stored false or zero still shows that an earlier release ran here.
bool hasEarlierReleaseKey(const platform::SettingsStore& defaults) {
    for (const LegacySettingRow& row : legacySettingRows()) {
        if (defaults.value(row.legacyKey)) return true;
    }
    for (std::string_view key : kEarlierReleaseKeys) {
        if (defaults.value(key)) return true;
    }
    return false;
}

// Missing and zero both count as not used.
bool positiveNumber(const platform::SettingsStore& defaults, std::string_view key) {
    return defaults.doubleValue(key).value_or(0) > 0;
}

}  // namespace

InstallBootstrap bootstrapInstalledPlugins(platform::SettingsStore& defaults, const std::set<std::string>& recommended,
                                           const std::vector<std::string>& marketOrder, const HistoryTraces& traces) {
    if (const std::optional<std::int64_t> version = storedOnboardingVersion(defaults)) {
        const std::vector<std::string> stored = defaults.stringArrayValue(kInstalledPluginsKey).value_or(std::vector<std::string>{});
        std::vector<std::string> installed;
        // Lists older than version 2 are put into market order, later ones keep their stored
        // order. If the market has clean before purge, a stored purge, clean becomes clean, purge
        // under version 1 and stays as it is under version 2. Both loops drop ids the market does
        // not know, and repeated ones.
        if (*version < 2) {
            for (const std::string& id : marketOrder) {
                if (containsId(stored, id)) installed.push_back(id);
            }
        } else {
            for (const std::string& id : stored) {
                if (containsId(marketOrder, id) && !containsId(installed, id)) installed.push_back(id);
            }
        }
        // A list at the current version is returned without a write, so ids dropped above stay in
        // the store.
        if (*version < kCurrentOnboardingVersion) {
            // The old switch for the overview becomes an installed plugin, added last and only if
            // it is not already in the list.
            if (defaults.boolValue("overviewAccessoryEnabled").value_or(false) && containsId(marketOrder, "notchOverview") &&
                !containsId(installed, "notchOverview")) {
                installed.push_back("notchOverview");
            }
            // A failed write only means the conversion runs again at the next launch.
            (void)savePluginInstallState(installed, defaults);
        }
        return {InstallBootstrap::Case::Stored, std::move(installed), {}};
    }

    // A callback that is not set counts as having found nothing.
    std::vector<std::string> owners = traces.cleanupEventOwners ? traces.cleanupEventOwners() : std::vector<std::string>{};
    // The snapshots are asked about last, and only when neither a key nor an owner has settled the
    // matter.
    if (!hasEarlierReleaseKey(defaults) && owners.empty() &&
        !(traces.hasStorageSnapshots && traces.hasStorageSnapshots())) {
        // Nothing is stored, so the next launch is a first run again until an install state has
        // been saved.
        return {InstallBootstrap::Case::FirstRun, {}, {}};
    }

    std::set<std::string> kept;
    for (const std::string& id : detectLegacyFeatureUse(defaults, owners)) {
        // Owners come from history and may name something the market does not offer.
        if (containsId(marketOrder, id)) kept.insert(id);
    }
    // Earlier use was found but tied to no known plugin, so the recommended set stands in for an
    // empty list.
    if (kept.empty()) kept = recommended;
    std::vector<std::string> installed;
    // The set is ordered by id, so walking the market gives the saved list its order. That list
    // goes to the store; the caller gets the kept set.
    for (const std::string& id : marketOrder) {
        if (kept.contains(id)) installed.push_back(id);
    }
    // Unsaved, the upgrade is found again at the next launch and the same features kept.
    (void)savePluginInstallState(installed, defaults);
    (void)defaults.setValue(kUpgradeNoticePendingKey, true);
    return {InstallBootstrap::Case::Upgraded, {}, std::move(kept)};
}

// Returns the owners unfiltered together with the plugins whose old keys show use; the caller
// drops ids it does not know.
std::set<std::string> detectLegacyFeatureUse(const platform::SettingsStore& defaults,
                                             const std::vector<std::string>& cleanupEventOwners) {
    std::set<std::string> used(cleanupEventOwners.begin(), cleanupEventOwners.end());
    const std::array<std::pair<std::string_view, std::string_view>, 8> dated{{
        {"clean", "lastCleanDate"},
        {"categoryCleanup", "lastCategoryCleanupScanDate"},
        {"iCloudCleanup", "lastICloudCleanupScanDate"},
        {"uninstall", "lastUninstallDate"},
        {"optimize", "lastOptimizeDate"},
        {"analyze", "lastAnalysisDate"},
        {"purge", "lastPurgeScanDate"},
        {"installer", "lastInstallerScanDate"},
    }};
    for (const auto& [plugin, key] : dated) {
        if (positiveNumber(defaults, key)) used.insert(std::string(plugin));
    }
    if (defaults.value("iCloudCleanupSecurityScopedBookmark")) used.insert("iCloudCleanup");
    // Any stored value counts, even false, since the key shows that the setting was touched. The
    // overview below must be stored as true.
    if (defaults.value("storageHistoryAutoRecord")) used.insert("storageHistory");
    if (defaults.boolValue("overviewAccessoryEnabled").value_or(false)) used.insert("notchOverview");
    return used;
}

// Erases only the old keys. While they remain, migrateLegacySettingsKeys would fill a deleted new
// key from them again.
platform::Status removePluginSettingsKeys(std::string_view plugin, platform::SettingsStore& defaults) {
    return defaults.update([plugin](SettingValue::Dictionary& values) {
        for (const LegacySettingRow& row : legacySettingRows()) {
            // A plugin can own several rows, so the loop runs to the end: purge loses
            // lastPurgeScanDate, lastPurgeCleanedCount and lastPurgeCleanedBytes. A name without
            // rows changes nothing.
            if (row.plugin != plugin) continue;
            const auto found = values.find(row.legacyKey);
            if (found != values.end()) values.erase(found);
        }
    });
}

}  // namespace sorvi::appmodel
