#pragma once

#include <vector>

#include "engine/AppScanOperations.h"
#include "plugin-host/HostSystem.h"
#include "plugin-host/PluginRegistration.h"
#include "plugin-host/RemovalRoutes.h"

namespace sorvi::pluginhost {

// What the features add to the application when it is put together: each feature's plugin, the
// scan operations of its scan kinds, its removal routes and its system operations, beside the
// ones the engine and the host serve themselves. Filled once, on the main thread, before anything runs; read-only after.
struct FeatureRegistry {
    std::vector<PluginRegistration> plugins;
    engine::AppScanOperations scans;
    RemovalRoutes routes;
    SystemOperations systemOperations;

    // The engine's and the host's built-in operations and routes, no plugin.
    [[nodiscard]] static FeatureRegistry builtIn();
};

// The built-in registry with every feature of the executable's registration list added (the
// build generates this function from the features that `sorvi_add_feature` registered into
// the list the executable links).
[[nodiscard]] FeatureRegistry registeredFeatures();

}  // namespace sorvi::pluginhost
