#pragma once

#include <string>
#include <vector>

#include "core/coding-agents/CodingAgentRule.h"

namespace sorvi::codingagents {

// One coding-agent tool and the rules that say which of its files may be cleaned. Every path
// of `installMarkers`, `roots` and the rules is relative to the home folder. An agent with no
// bundle identifiers, application names, commands and install markers counts as installed.
struct CodingAgent {
    std::string id;    // stable, lower camel case; the prefix of every entry identifier
    LocalizedText name;
    std::vector<std::string> appBundleIDs;
    std::vector<std::string> appNames;        // application bundle names ("Cursor.app")
    std::vector<std::string> commands;        // looked for in the command folders
    std::vector<std::string> installMarkers;  // path patterns
    std::vector<std::string> processNames;    // executable names of its processes
    std::vector<std::string> roots;           // folders that hold its data
    bool leftoversAllowed = false;
    std::vector<CodingAgentRule> rules;       // evaluated in order; entry ids carry the index
};

}  // namespace sorvi::codingagents
