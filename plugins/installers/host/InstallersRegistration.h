#pragma once

#include "plugin-host/FeatureRegistry.h"

namespace sorvi::features {

// Installer Cleanup's plugin, the scan operation of the installer scan kind (the installer
// preview of the run's home and layout) and what the page's scan explanation lists. Its
// removals take the host's guarded road with the scan's items.
void registerInstallers(pluginhost::FeatureRegistry& registry);

}  // namespace sorvi::features
