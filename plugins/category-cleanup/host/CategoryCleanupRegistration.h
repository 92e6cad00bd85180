#pragma once

#include "plugin-host/FeatureRegistry.h"

namespace sorvi::features {

// Category Cleanup's plugin and its removal route: the paths of one category checked against
// that category's allowed locations, the rest removed on the host's guarded road.
void registerCategoryCleanup(pluginhost::FeatureRegistry& registry);

}  // namespace sorvi::features
