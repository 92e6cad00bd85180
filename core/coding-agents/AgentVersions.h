#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/coding-agents/CodingAgentRule.h"

namespace sorvi::platform {
class HomeLayout;
}

// Which release folders of an agent must stay: the current one (named by a link or the newest
// by version order), every one a running process lives in, and all of them when the current
// one cannot be told. Synchronous; reads only link targets.
namespace sorvi::codingagents::AgentVersions {

// The candidate paths (as given, unresolved) that stay.
[[nodiscard]] std::set<std::string> keptVersions(const std::vector<std::string>& candidates,
                                                 const CodingAgentRule::CurrentVersion& current,
                                                 const platform::HomeLayout& layout,
                                                 const std::vector<std::string>& processPaths);

// True when name `a` is an older version than name `b`, by digit runs, then count, then text.
[[nodiscard]] bool versionPrecedes(std::string_view a, std::string_view b);
// The leading run of digits and dots, split at dots ("2.0.14-arm64" -> 2, 0, 14).
[[nodiscard]] std::vector<std::int64_t> numericVersion(std::string_view name);
// Every run of digits ("2.0.14-arm64" -> 2, 0, 14, 64).
[[nodiscard]] std::vector<std::int64_t> digitRuns(std::string_view name);

}  // namespace sorvi::codingagents::AgentVersions
