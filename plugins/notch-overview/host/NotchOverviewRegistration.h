#pragma once

#include "plugin-host/FeatureRegistry.h"

namespace sorvi::features {

// The Notch Overview's plugin. It has no scan operation and no removal route: it reads the
// status samples the host publishes through the context's system-status service.
void registerNotchOverview(pluginhost::FeatureRegistry& registry);

}  // namespace sorvi::features
