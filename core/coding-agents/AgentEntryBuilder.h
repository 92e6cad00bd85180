#pragma once

#include <string>
#include <vector>

#include "core/coding-agents/CodingAgentPlan.h"
#include "core/coding-agents/FolderMeasure.h"

namespace sorvi::codingagents {

struct CodingAgentEnvironment;

// Turns one agent's plan and the scan's measurements into the agent's record and entries: the
// verdict of every piece of data (suggested, review, or kept with its reason), the grouping of
// regenerable data by kind, identifiers, texts, reveal paths and the order of the entries.
// Reads the file system only for kept releases and worktrees (which may run git).
struct AgentEntryBuilder {
    AgentEntryBuilder() = delete;

    // `tables` are of a measuring that began at `walkStart` (FolderMeasure::member).
    [[nodiscard]] static CodingAgentResult result(const CodingAgentPlan& plan, const FolderMeasure::Tables& tables,
                                                  const CodingAgentEnvironment& environment,
                                                  const std::vector<std::string>& processPaths,
                                                  const std::vector<std::string>& workingDirectories,
                                                  scan::WalkStart walkStart);

    // The title of entries of a kind.
    [[nodiscard]] static LocalizedText kindTitle(CodingAgentEntry::Kind kind);
};

}  // namespace sorvi::codingagents
