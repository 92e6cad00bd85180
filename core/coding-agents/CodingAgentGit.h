#pragma once

#include <optional>
#include <string>
#include <vector>

namespace sorvi::platform {
class CommandRunner;
}

// The only place that runs git, always through CodingAgentProcesses::runCommand (fixed
// environment, time limit, status must be 0). Keeps no state; every call blocks until its
// children have gone and may run on several threads at once.
namespace sorvi::codingagents::CodingAgentGit {

// Where git is looked for, in order: the designed locations and Linux's own /usr/bin/git.
[[nodiscard]] std::vector<std::string> defaultLocations();

// The first executable of `locations`; otherwise the folder `/usr/bin/xcode-select -p` prints
// followed by "/usr/bin/git" when that is executable; otherwise nothing.
[[nodiscard]] std::optional<std::string> locate(platform::CommandRunner& runner, const std::vector<std::string>& locations);

// The main repository of `worktree` when its link is intact both ways: its ".git" file points
// into "<repository>/.git/worktrees/<name>", and that entry's "gitdir" file points back at this
// worktree's ".git". Nothing otherwise (a copied or moved folder, a pruned entry, a bare
// repository, an unreadable file).
[[nodiscard]] std::optional<std::string> verifiedRepository(const std::string& worktree);

// true: nothing would be lost by removing the worktree (no staged, unstaged or untracked
// change, and HEAD is a branch or a commit some ref contains); false: something would be lost;
// nothing: git could not tell, git was killed or timed out, or the worktree's link is not
// intact both ways.
[[nodiscard]] std::optional<bool> isClean(const std::string& worktree, const std::string& git,
                                          platform::CommandRunner& runner);

// After the worktree folder is gone, asks the repository to forget it. Runs nothing and gives
// false while anything exists at the worktree path, or when the repository holds no entry whose
// "gitdir" names this worktree.
[[nodiscard]] bool forget(const std::string& worktree, const std::string& repository, const std::string& git,
                          platform::CommandRunner& runner);

}  // namespace sorvi::codingagents::CodingAgentGit
