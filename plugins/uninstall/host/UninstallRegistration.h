#pragma once

#include "plugin-host/FeatureRegistry.h"

namespace sorvi::features {

// Uninstall's plugin, the scan operation of the uninstall scan kind and the uninstall removal
// route.
void registerUninstall(pluginhost::FeatureRegistry& registry);

}  // namespace sorvi::features
