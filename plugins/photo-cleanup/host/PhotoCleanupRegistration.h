#pragma once

#include "plugin-host/FeatureRegistry.h"

namespace sorvi::features {

// Photo Cleanup's plugin: folders of this machine (the photo library has no counterpart here),
// removals on the host's guarded Trash road.
void registerPhotoCleanup(pluginhost::FeatureRegistry& registry);

}  // namespace sorvi::features
