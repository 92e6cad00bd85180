#pragma once

#include <memory>

#include "plugin-kit/PluginServices.h"

namespace sorvi::cleanup {
class CleanupHistoryStore;
}

namespace sorvi::pluginhost {

// The application's cleanup history as one plugin reaches it. Every call runs off the main
// thread (pluginkit::runInBackground). `record` appends an event of kind system for the plugin and drops a store error;
// `entries`, `clear` and `exportData` act on the whole history (every feature's events); the
// store's errors of clear and export pass through. Appends of concurrent callers are
// serialised by the store's lock.
class HostHistory final : public pluginkit::PluginHistory {
public:
    static constexpr const char* kHistoryDomain = "sorvi.history";

    HostHistory(pluginkit::PluginID plugin, std::shared_ptr<const cleanup::CleanupHistoryStore> store);

    [[nodiscard]] QFuture<void> record(pluginkit::PluginHistoryEntry entry) override;
    [[nodiscard]] QFuture<std::vector<pluginkit::CleanupHistoryEvent>> entries() override;
    [[nodiscard]] pluginkit::PluginFuture<bool> clear() override;
    [[nodiscard]] pluginkit::PluginFuture<std::vector<std::uint8_t>> exportData() override;

private:
    pluginkit::PluginID m_plugin;
    std::shared_ptr<const cleanup::CleanupHistoryStore> m_store;
};

}  // namespace sorvi::pluginhost
