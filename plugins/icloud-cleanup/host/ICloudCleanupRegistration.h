#pragma once

#include "plugin-host/FeatureRegistry.h"

namespace sorvi::features {

// iCloud Cleanup's plugin (with the host's keeper of the allowed folder), the scan of the
// iCloud scan kind and the "icloud" removal route: paths inside the folder the user allowed,
// moved to the Trash through a coordinated deletion.
void registerICloudCleanup(pluginhost::FeatureRegistry& registry);

}  // namespace sorvi::features
