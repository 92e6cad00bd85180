/*
 * Finds a git executable, judges with it whether a linked worktree can go, and afterwards has the
 * repository drop its record. Whether worktree and repository belong together is settled by
 * reading files; git itself starts only once that check has passed. The order of calls matters:
 * locate gives the path the others take as `git`, isClean needs the folder still on disk, and
 * forget refuses until it is gone.
 */
#include "core/coding-agents/CodingAgentGit.h"

#include "core/coding-agents/AgentWorktree.h"
#include "core/coding-agents/CodingAgentProcesses.h"
#include "platform/CommandRunner.h"
#include "platform/AtomicFile.h"
#include "platform/Paths.h"
#include "platform/SafeFs.h"
#include "platform/TextFields.h"
#include "platform/TreeWalker.h"

namespace sorvi::codingagents::CodingAgentGit {
namespace {

using CodingAgentProcesses::ExitStatus;
using CodingAgentProcesses::runCommand;

// The worktree path an administrative folder's "gitdir" file points back at (its ".git"
// file's folder), resolved; nothing when the file is missing or malformed.
std::optional<std::string> pointedWorktree(const std::string& adminFolder) {
    auto text = platform::readFileLimited(adminFolder + "/gitdir", 64 * 1024);
    if (!text) return std::nullopt;
    std::string target(platform::trimmedAscii(*text));
    // A relative target counts from the administrative folder: "../../../wt/.git" read in
    // /r/.git/worktrees/a becomes /r/wt/.git once standardised.
    if (!target.starts_with("/")) target = adminFolder + "/" + target;
    target = platform::standardizePath(target);
    if (target.empty() || platform::lastComponent(target) != ".git") return std::nullopt;
    // Callers compare this with a resolved worktree path, so both sides must go through
    // resolvedPath or a symlinked parent would break the match.
    return platform::SafeFs::resolvedPath(platform::parentPath(target));
}

}  // namespace

std::vector<std::string> defaultLocations() {
    return {"/opt/homebrew/bin/git", "/usr/local/bin/git", "/Library/Developer/CommandLineTools/usr/bin/git",
            "/usr/bin/git"};
}

std::optional<std::string> locate(platform::CommandRunner& runner, const std::vector<std::string>& locations) {
    for (const auto& location : locations) {
        if (platform::isExecutableFile(location)) return location;
    }
    // Reached only when no listed location is executable; where the tool cannot run, the search
    // ends with nothing.
    auto developer = runCommand(runner, "/usr/bin/xcode-select", {"-p"}, ExitStatus::MustBeZero);
    if (!developer) return std::nullopt;
    const std::string_view folder = platform::trimmedAscii(*developer);
    if (folder.empty()) return std::nullopt;
    std::string candidate = std::string(folder) + "/usr/bin/git";
    if (!platform::isExecutableFile(candidate)) return std::nullopt;
    return candidate;
}

std::optional<std::string> verifiedRepository(const std::string& worktree) {
    auto adminFolder = AgentWorktree::gitDirectory(worktree);
    auto repository = AgentWorktree::mainRepository(worktree);
    if (!adminFolder || !repository) return std::nullopt;
    auto pointed = pointedWorktree(*adminFolder);
    // A copied folder carries the same ".git" file as its source. If /w/b is a copy of /w/a, the
    // entry still names /w/a, so the comparison turns /w/b down.
    if (!pointed || *pointed != platform::SafeFs::resolvedPath(worktree)) return std::nullopt;
    return repository;
}

std::optional<bool> isClean(const std::string& worktree, const std::string& git, platform::CommandRunner& runner) {
    if (!verifiedRepository(worktree)) return std::nullopt;
    auto status = runCommand(runner, git,
                             {"-C", worktree, "-c", "core.fsmonitor=false", "status", "--porcelain=v1",
                              "--untracked-files=normal"},
                             ExitStatus::MustBeZero);
    if (!status) return std::nullopt;
    // The porcelain format prints a line per change and nothing for an unchanged tree, so any text
    // left after trimming means there is work to lose.
    if (!platform::trimmedAscii(*status).empty()) return false;
    // symbolic-ref succeeds only when HEAD names a branch, which keeps the commits reachable
    // without the worktree. Any failure, a timeout included, falls through to the stricter
    // question below.
    if (runCommand(runner, git, {"-C", worktree, "symbolic-ref", "-q", "HEAD"}, ExitStatus::MustBeZero)) return true;
    auto containing = runCommand(runner, git,
                                 {"-C", worktree, "for-each-ref", "--count=1", "--contains", "HEAD",
                                  "--format=%(refname)", "refs/heads", "refs/remotes", "refs/tags"},
                                 ExitStatus::MustBeZero);
    if (!containing) return std::nullopt;
    // With a detached HEAD, one containing ref is enough, hence the count of 1. Empty output with
    // status 0 means no ref holds the commit, so removal would lose it.
    return !platform::trimmedAscii(*containing).empty();
}

bool forget(const std::string& worktree, const std::string& repository, const std::string& git,
            platform::CommandRunner& runner) {
    // lstat does not follow links, so even a dangling symlink at the path counts as something
    // still there.
    if (platform::lstatPath(worktree)) return false;
    // The repository must still hold an entry that names exactly this worktree: another
    // worktree's record is never removed.
    const std::string entries = repository + "/.git/worktrees";
    auto names = platform::listDirectoryNames(entries);
    if (!names) return false;
    const std::string expected = platform::SafeFs::resolvedPath(worktree);
    bool named = false;
    for (const auto& name : *names) {
        auto pointed = pointedWorktree(entries + "/" + name);
        if (pointed && *pointed == expected) named = true;
    }
    if (!named) return false;
    // The repository's hooks and file monitor are its owner's programs: none of them runs here.
    return runCommand(runner, git,
                      {"-C", repository, "-c", "core.hooksPath=/dev/null", "-c", "core.fsmonitor=false", "worktree",
                       "remove", "--force", worktree},
                      ExitStatus::MustBeZero)
        .has_value();
}

}  // namespace sorvi::codingagents::CodingAgentGit
