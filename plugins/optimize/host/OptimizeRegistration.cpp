#include "plugins/optimize/host/OptimizeRegistration.h"

#include "plugins/optimize/OptimizePlugin.h"
#include "plugins/optimize/host/LiveOptimizeHost.h"

namespace sorvi::features {

void registerOptimize(pluginhost::FeatureRegistry& registry) {
    registry.plugins.push_back(
        {optimize::OptimizePlugin::metadata(), [](std::shared_ptr<pluginkit::PluginContext> context) {
             return std::unique_ptr<pluginkit::PluginInstance>(
                 std::make_unique<optimize::OptimizePlugin>(std::move(context), LiveOptimizeHost::forThisProcess()));
         }});
}

}  // namespace sorvi::features
