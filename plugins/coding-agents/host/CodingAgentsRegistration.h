#pragma once

#include "plugin-host/FeatureRegistry.h"
#include "plugins/coding-agents/CodingAgentsModel.h"

namespace sorvi::features {

// The live checks of a Coding Agents clean: the checked plan over the process table, the file
// system and git, and git's forgetting of a removed worktree.
[[nodiscard]] codingagentsfeature::CleanChecks codingAgentsLiveChecks();

// The readers of session transcripts and the grouping of skipped paths by reason.
[[nodiscard]] codingagentsfeature::SessionReaders codingAgentsSessionReaders();

// The Coding Agents plugin, made with the live checks.
void registerCodingAgents(pluginhost::FeatureRegistry& registry);

}  // namespace sorvi::features
