#pragma once

#include "plugin-host/FeatureRegistry.h"

namespace sorvi::features {

// Optimize's plugin, made with the host over the core library (preview and safeguard list),
// and its maintenance operation (optimize::kRunMaintenance), which the host's system service
// runs: this machine's steps, the thumbnail cache of the call's cache folder, and the resolver
// stand-in of the application's settings while a test sets one.
void registerOptimize(pluginhost::FeatureRegistry& registry);

}  // namespace sorvi::features
