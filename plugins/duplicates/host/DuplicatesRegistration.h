#pragma once

#include "plugin-host/FeatureRegistry.h"

namespace sorvi::features {

// Duplicates' plugin, the scan operation of the duplicate scan kind (the duplicate detector on
// one folder) and its removal route: the deletion guard over the groups the user reviewed,
// right before removal, then the host's guarded road for what it allows.
void registerDuplicates(pluginhost::FeatureRegistry& registry);

}  // namespace sorvi::features
