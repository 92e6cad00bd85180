/*
 * Adds the Space History plugin to the host's registry by appending a registration built from its
 * type.
 */
#include "plugins/space-history/host/SpaceHistoryRegistration.h"

#include "plugins/space-history/SpaceHistoryPlugin.h"

namespace sorvi::features {

void registerSpaceHistory(pluginhost::FeatureRegistry& registry) {
    registry.plugins.push_back(pluginhost::PluginRegistration::of<spacehistory::SpaceHistoryPlugin>());
}

}  // namespace sorvi::features
