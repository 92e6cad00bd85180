#pragma once

#include "plugin-host/FeatureRegistry.h"

namespace sorvi::features {

// Project Cleanup's plugin, the engine's project scan and its removal route: only entries of
// the preview the user saw, each skipped when what the scan saw in it was replaced since, the
// rest removed on the host's guarded road.
void registerProjectCleanup(pluginhost::FeatureRegistry& registry);

}  // namespace sorvi::features
