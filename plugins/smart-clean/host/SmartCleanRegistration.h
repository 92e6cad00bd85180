#pragma once

#include "plugin-host/FeatureRegistry.h"

namespace sorvi::features {

// Smart Clean's plugin, the scan operation of the Smart Clean scan kind and the Smart Clean
// removal route.
void registerSmartClean(pluginhost::FeatureRegistry& registry);

}  // namespace sorvi::features
