/*
 * Appends the notch overview plugin to the registry's plugin list; a second call would append it
 * again.
 */
#include "plugins/notch-overview/host/NotchOverviewRegistration.h"

#include "plugins/notch-overview/NotchOverviewPlugin.h"

namespace sorvi::features {

void registerNotchOverview(pluginhost::FeatureRegistry& registry) {
    registry.plugins.push_back(pluginhost::PluginRegistration::of<notch::NotchOverviewPlugin>());
}

}  // namespace sorvi::features
