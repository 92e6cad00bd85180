/*
 * Assembles the starting registry from the built-in scans and routes, leaving the other members at
 * their defaults.
 */
#include "plugin-host/FeatureRegistry.h"

#include "engine/AppScanRunner.h"

namespace sorvi::pluginhost {

FeatureRegistry FeatureRegistry::builtIn() {
    FeatureRegistry registry;
    registry.scans = engine::AppScanRunner::builtIn();
    registry.routes = RemovalRoutes::builtIn();
    return registry;
}

}  // namespace sorvi::pluginhost
