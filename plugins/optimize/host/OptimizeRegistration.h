#pragma once

#include "plugin-host/FeatureRegistry.h"

namespace sorvi::features {

// Optimize's plugin, made with the host over the core library (preview and safeguard list);
// its steps run through the host's system service.
void registerOptimize(pluginhost::FeatureRegistry& registry);

}  // namespace sorvi::features
