/*
 * Adds one entry to the plugin registry: the plugin's metadata and a factory that builds an
 * instance with its services. Registering creates no services; that waits until the factory is
 * called.
 */
#include "plugins/storage-analysis/host/StorageAnalysisRegistration.h"

#include "plugins/storage-analysis/StorageAnalysisPlugin.h"
#include "plugins/storage-analysis/host/LiveAnalysisServices.h"

namespace sorvi::features {

void registerStorageAnalysis(pluginhost::FeatureRegistry& registry) {
    // The services are made with the first instance, from the environment the application runs in.
    registry.plugins.push_back(pluginhost::PluginRegistration{
        storageanalysis::StorageAnalysisPlugin::metadata(),
        [](std::shared_ptr<pluginkit::PluginContext> context) -> std::unique_ptr<pluginkit::PluginInstance> {
            // Each call of the factory makes its own services object, which the plugin instance
            // then shares.
            std::shared_ptr<storageanalysis::AnalysisServices> services = LiveAnalysisServices::forThisUser();
            if (!services) {
                // forThisUser gives null when the user folders can't be determined. The plugin
                // still needs services, so it then gets "/" as its home and no folder layout.
                services = std::make_shared<LiveAnalysisServices>("/", workerclient::AnalysisIndexStore::live(),
                                                                  std::nullopt, true);
            }
            return std::make_unique<storageanalysis::StorageAnalysisPlugin>(std::move(context), std::move(services));
        }});
}

}  // namespace sorvi::features
