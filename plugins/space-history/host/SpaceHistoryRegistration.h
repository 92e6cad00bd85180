#pragma once

#include "plugin-host/FeatureRegistry.h"

namespace sorvi::features {

// Space History's plugin. It has no scan operation and no removal route: its snapshots reach
// the host through the context's storage-history service.
void registerSpaceHistory(pluginhost::FeatureRegistry& registry);

}  // namespace sorvi::features
