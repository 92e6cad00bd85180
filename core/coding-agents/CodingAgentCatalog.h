#pragma once

#include <vector>

#include "core/coding-agents/CodingAgent.h"

namespace sorvi::codingagents {

// The fixed list of the coding-agent tools the system knows, in catalogue order (the scanner
// walks agents and their rules in this order). Built once on first use, thread-safely;
// immutable afterwards.
struct CodingAgentCatalog {
    CodingAgentCatalog() = delete;
    [[nodiscard]] static const std::vector<CodingAgent>& all();
};

}  // namespace sorvi::codingagents
