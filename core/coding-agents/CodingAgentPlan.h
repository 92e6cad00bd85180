#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "core/coding-agents/AgentLeftovers.h"
#include "core/coding-agents/CodingAgent.h"
#include "core/coding-agents/CodingAgentReport.h"

namespace sorvi::codingagents {

// What one rule of an agent matched.
struct RuleCandidateList {
    std::size_t index = 0;  // the rule's position in the agent's rules, from 0
    CodingAgentRule rule;
    std::vector<std::string> paths;
};

// One agent that has something on disk, as the scanner sees it before measuring.
struct CodingAgentPlan {
    CodingAgent agent;
    std::vector<std::string> roots;  // existing roots, in the order of the agent's roots
    bool running = false;
    bool installed = false;
    std::optional<Date> lastUsed;
    std::vector<RuleCandidateList> candidates;  // one per rule, in rule order
    std::vector<std::string> foreignRoots;      // other agents' roots inside this agent's roots
    // Present exactly when the agent's data is treated as left behind after uninstalling.
    std::optional<AgentLeftovers::Leftover> leftover;
};

struct CodingAgentResult {
    CodingAgentReport::Agent agent;
    std::vector<CodingAgentEntry> entries;
};

}  // namespace sorvi::codingagents
