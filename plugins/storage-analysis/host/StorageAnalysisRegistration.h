#pragma once

#include "plugin-host/FeatureRegistry.h"

namespace sorvi::features {

// Adds the Storage Analysis plugin, with the current user's analysis services, to the registry.
void registerStorageAnalysis(pluginhost::FeatureRegistry& registry);

}  // namespace sorvi::features
