/*
 * Backs the Optimize plugin with the real machine: the step catalogue, the preview snapshot and
 * the safeguard list on disk. forThisProcess() gathers the system facts and folders once, and the
 * const methods then work from those stored options. Errors of the list store and the file layer
 * are turned into plugin errors carrying their description.
 */
#include "plugins/optimize/host/LiveOptimizeHost.h"

#include <cerrno>

#include "core/app-previews/OptimizePreviewCatalog.h"
#include "core/app-previews/OptimizeWhitelistStore.h"
#include "platform/Paths.h"
#include "platform/SafeFs.h"
#include "platform/Settings.h"

namespace sorvi::features {

using apppreviews::OptimizePreviewCatalog;
using apppreviews::OptimizeWhitelistStore;

std::shared_ptr<const LiveOptimizeHost> LiveOptimizeHost::forThisProcess() {
    // A lookup that fails leaves its part of the options at the default, so a host is returned in
    // any case.
    Options options;
    if (auto facts = apppreviews::OptimizeSystemFacts::current()) options.facts = std::move(facts).value();
    if (auto folders = platform::UserFolders::fromEnvironment(platform::processEnvironment())) {
        options.configHome = folders->configHome;
        // Has to follow the assignment of facts above, which replaces the whole object and would
        // wipe this path.
        options.facts.thumbnailCache = platform::appendComponent(folders->cacheHome, "thumbnails");
        // Read only; the application's own store writes the file.
        const platform::FileSettingsStore settings(platform::FileSettingsStore::defaultPath(folders->configHome));
        options.facts = options.facts.withTestingSettings(settings);
    }
    return std::make_shared<const LiveOptimizeHost>(std::move(options));
}

std::vector<optimize::OptimizeStep> LiveOptimizeHost::steps() const {
    std::vector<optimize::OptimizeStep> steps;
    for (const auto& item : OptimizePreviewCatalog::items()) {
        // Chinese goes before English in each pair, the order LocalizedText is filled in
        // everywhere here.
        steps.push_back({item.id, {item.zhName, item.enName}, {item.zhDescription, item.enDescription}});
    }
    return steps;
}

pluginkit::PluginResult<optimize::OptimizePreviewReport> LiveOptimizeHost::snapshot() const {
    return apppreviews::LocalOptimizePreview::snapshot(m_options.facts, m_options.sizing);
}

std::string LiveOptimizeHost::safeguardListPath() const {
    return OptimizeWhitelistStore::optimizeConfigPath(m_options.configHome);
}

pluginkit::PluginResult<optimize::OptimizeWhitelistState> LiveOptimizeHost::loadSafeguards() const {
    // Without a configuration folder there is no list to read, which counts as a default state and
    // not as an error.
    if (m_options.configHome.empty()) return optimize::OptimizeWhitelistState{};
    auto loaded = OptimizeWhitelistStore::load(m_options.configHome);
    // Passed on as a failure, so the caller can tell an unreadable list from an empty one.
    if (!loaded) return pluginkit::PluginError::failed(loaded.error().describe());
    return std::move(loaded).value();
}

pluginkit::PluginStatus LiveOptimizeHost::saveSafeguards(const optimize::OptimizeWhitelistState& state) const {
    // Unlike loading, saving without a folder fails, since reporting success would lose the
    // changes silently.
    if (m_options.configHome.empty()) return pluginkit::PluginError::failed("no configuration folder");
    const auto saved = OptimizeWhitelistStore::save(state, m_options.configHome);
    if (!saved) return pluginkit::PluginError::failed(saved.error().describe());
    return {};
}

// Opens the parent folder, looks at the entry, then removes it through that folder handle. A
// missing folder or file counts as success, so deleting twice gives no error; other failures at
// either step are reported.
pluginkit::PluginStatus LiveOptimizeHost::deleteSafeguards() const {
    if (m_options.configHome.empty()) return {};
    const std::string path = safeguardListPath();
    auto folder = platform::SafeFs::openRoot(platform::parentPath(path));
    if (!folder) {
        if (folder.error().code == ENOENT) return {};
        return pluginkit::PluginError::failed(folder.error().describe());
    }
    const std::string name(platform::lastPathComponent(path));
    auto stamp = platform::SafeFs::statEntry(folder.value().get(), name);
    if (!stamp) {
        if (stamp.error().code == ENOENT) return {};
        return pluginkit::PluginError::failed(stamp.error().describe());
    }
    // The stamp from the lookup goes along, so the removal is told which entry was just seen under
    // that name.
    auto removed = platform::SafeFs::remove(folder.value().get(), name, stamp.value());
    if (!removed) return pluginkit::PluginError::failed(removed.error().describe());
    // A removal can return without an error and still be incomplete. The first recorded failure is
    // then given as the cause, or a general phrase when none was recorded.
    if (!removed.value().complete()) {
        const std::string cause = removed.value().failures.empty() ? std::string("it could not be removed")
                                                                   : removed.value().failures.front().error.describe();
        return pluginkit::PluginError::failed(path + ": " + cause);
    }
    return {};
}

}  // namespace sorvi::features
