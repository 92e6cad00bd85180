#pragma once

#include <string>
#include <vector>

#include "core/coding-agents/CodingAgentRule.h"

namespace sorvi::platform {
class HomeLayout;
}

namespace sorvi::codingagents {

// The existing paths one rule stands for under `home`, in the order the rule produces them:
// (at its places in the home layout) the matches of its pattern (regenerable "items", versions, history minus excluded names,
// databases), the entries of each match (regenerable "contents"), the old folders of an
// extensions folder, the state folders of deleted projects, or the matches that are git
// worktrees of a repository. Reads the file system; never fails.
[[nodiscard]] std::vector<std::string> candidatePaths(const CodingAgentRule& rule, const platform::HomeLayout& layout);

}  // namespace sorvi::codingagents
