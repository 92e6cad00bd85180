#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/coding-agents/CodingAgentEntry.h"

// The data an uninstalled agent left behind: when it was last used, which of its folders may
// be offered (members) and which are the user's own settings, sign-ins and skills (personal,
// shown and never cleaned). Synchronous; reads the file system only.
namespace sorvi::codingagents::AgentLeftovers {

struct Leftover {
    std::vector<std::string> members;
    std::vector<std::string> personal;
    friend bool operator==(const Leftover&, const Leftover&) = default;
};

// The newest modification date of the regular files under the roots (".DS_Store", the insides
// of node_modules, .git and each extension folder not counted). The walk ends at the first
// file changed within the last day before `now`.
[[nodiscard]] std::optional<Date> lastUsed(const std::vector<std::string>& roots, Date now);

// Splits `items` (root folders, none inside another) into members and personal paths. Items at
// or inside one of `configFolders` (the agent's own configuration folders) are personal whole;
// elsewhere personal names are looked for two levels deep and a folder holding one is split;
// paths in `excluding` are neither offered nor shown, and a folder holding one is split to cut
// it out.
[[nodiscard]] Leftover split(const std::vector<std::string>& items, const std::vector<std::string>& configFolders,
                             const std::set<std::string>& excluding);

// Whether the name of `path` marks it as personal at `depth` (1 for a root's entries).
[[nodiscard]] bool isPersonal(const std::string& path, int depth);

// The kept entry that shows the personal paths.
[[nodiscard]] CodingAgentEntry personalEntry(std::vector<CodingAgentEntry::Member> members, const std::string& agentID);

}  // namespace sorvi::codingagents::AgentLeftovers
