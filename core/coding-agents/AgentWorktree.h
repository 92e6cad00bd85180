#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/coding-agents/CodingAgentEntry.h"

// Git worktrees that coding agents leave behind: recognising one, finding its main repository,
// and its entry with the verdict. Synchronous; reads the file system and may run git.
namespace sorvi::codingagents::AgentWorktree {

// The worktree's administrative folder as its ".git" file names it ("gitdir: …", relative
// paths taken from the worktree), standardised. Nothing when ".git" is not a regular file or
// cannot be read as UTF-8 text, or its first non-empty line does not begin with "gitdir:".
[[nodiscard]] std::optional<std::string> gitDirectory(const std::string& worktree);

// The working folder of the repository the worktree belongs to: the text of its git directory
// before the first "/.git/worktrees/". Nothing when there is no such text (a bare repository)
// or no git directory.
[[nodiscard]] std::optional<std::string> mainRepository(const std::string& worktree);

// "From <repository>. …" in both languages.
[[nodiscard]] LocalizedText detail(const std::string& repository);

struct Context {
    std::string agentID;
    std::optional<std::string> gitURL;
    const std::vector<std::string>* workingDirectories = nullptr;
    std::function<std::optional<bool>(const std::string& worktree, const std::string& git)> isClean;
};

// The worktree's entry: review only when no program works inside it, its repository is still
// there, git is present and says it is clean; otherwise kept with the reason.
[[nodiscard]] CodingAgentEntry entry(const std::string& worktree, CodingAgentEntry::Member member, const Context& context);

}  // namespace sorvi::codingagents::AgentWorktree
