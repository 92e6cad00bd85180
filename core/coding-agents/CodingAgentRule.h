#pragma once

#include <array>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>

#include "core/coding-agents/CodingAgentEntry.h"

namespace sorvi::codingagents {

// The sorts of conversation history an agent keeps.
enum class CodingAgentHistory { Sessions, ArchivedSessions, Checkpoints, FileHistory, AgentTranscripts, Conversations, Tasks, Snapshots };

// The databases an agent manages itself; reported, never cleaned.
enum class CodingAgentDatabase { ChatHistory, SessionIndex, AgentData, CodeIndex };

[[nodiscard]] LocalizedText title(CodingAgentHistory history);
// What is lost when such history is removed.
[[nodiscard]] LocalizedText consequence(CodingAgentHistory history);
[[nodiscard]] LocalizedText title(CodingAgentDatabase database);

// One rule of an agent: which of its files may be cleaned, and how. The first payload of every
// case is a path pattern relative to the home folder ("/"-separated; a component holding "*" or
// "?" is matched against folder names, every other component is literal).
struct CodingAgentRule {
    enum class Removal { Items, Contents };
    enum class WhileRunning { Skip, OlderThanADay };

    // Data the agent rebuilds by itself.
    struct Regenerable {
        std::string path;
        CodingAgentEntry::Kind kind;
        Removal removal;
        WhileRunning whileRunning;
    };
    // The current release: the folder a link resolves into, or the newest by version order.
    struct CurrentVersionLink {
        std::string link;
    };
    struct CurrentVersionNewest {};
    using CurrentVersion = std::variant<CurrentVersionLink, CurrentVersionNewest>;
    struct Versions {
        std::string path;
        CurrentVersion current;
    };
    struct ObsoleteExtensions {
        std::string path;
        std::optional<std::string> profiles;
    };
    struct History {
        std::string path;
        CodingAgentHistory history;
        std::set<std::string> excluding;
    };
    struct OrphanedWorkspaces {
        std::string path;
    };
    struct Worktrees {
        std::string path;
    };
    struct Database {
        std::string path;
        CodingAgentDatabase database;
    };

    using Case = std::variant<Regenerable, Versions, ObsoleteExtensions, History, OrphanedWorkspaces, Worktrees, Database>;
    Case value;

    // The rule's path pattern, whatever its case.
    [[nodiscard]] const std::string& path() const;
};

}  // namespace sorvi::codingagents

template <>
struct sorvi::scan::RawValueTraits<sorvi::codingagents::CodingAgentHistory> {
    static constexpr std::string_view typeName = "CodingAgentHistory";
    static constexpr std::array<std::string_view, 8> names{"sessions",         "archivedSessions", "checkpoints",
                                                           "fileHistory",      "agentTranscripts", "conversations",
                                                           "tasks",            "snapshots"};
};

template <>
struct sorvi::scan::RawValueTraits<sorvi::codingagents::CodingAgentDatabase> {
    static constexpr std::string_view typeName = "CodingAgentDatabase";
    static constexpr std::array<std::string_view, 4> names{"chatHistory", "sessionIndex", "agentData", "codeIndex"};
};
