/*
 * Decides whether a git worktree left by an agent may be offered for review or has to be kept, and
 * says why. entry drives the work: it asks mainRepository for the owning repository, which in turn
 * relies on gitDirectory to read the worktree's ".git" file. The verdict then combines that answer
 * with the working directories, the git path and the isClean callback in the Context. Nothing is
 * changed on disk here, and no state outlives a call apart from one empty constant list.
 */
#include "core/coding-agents/AgentWorktree.h"

#include "core/coding-agents/CodingAgentEnvironment.h"
#include "platform/AtomicFile.h"
#include "platform/Paths.h"
#include "platform/TextFields.h"
#include "platform/TreeWalker.h"

namespace sorvi::codingagents::AgentWorktree {
namespace {

}  // namespace

std::optional<std::string> gitDirectory(const std::string& worktree) {
    const std::string gitFile = worktree + "/.git";
    auto stat = platform::lstatPath(gitFile);
    if (!stat || !stat->isRegularFile()) return std::nullopt;
    auto text = platform::readFileLimited(gitFile, 64 * 1024);
    if (!text || !platform::isValidUtf8(*text)) return std::nullopt;
    std::string_view rest = *text;
    std::string_view line;
    // Leading empty lines are skipped, so "\ngitdir: /r/.git/worktrees/a" still yields its second
    // line. Both std::min calls cover a last line without a newline: find then gives npos, and
    // remove_prefix must not go past the end.
    while (!rest.empty()) {
        const std::size_t end = std::min(rest.find('\n'), rest.size());
        line = rest.substr(0, end);
        rest.remove_prefix(std::min(end + 1, rest.size()));
        if (!line.empty()) break;
    }
    if (line.empty() || !line.starts_with("gitdir:")) return std::nullopt;
    std::string directory(platform::trimmedAscii(line.substr(7), platform::AsciiSpace::SpacesAndTabs));
    // A relative target is resolved against the worktree: "../r/.git/worktrees/a" read in "/w/a"
    // becomes "/w/a/../r/.git/worktrees/a" before it is standardised.
    if (!directory.starts_with("/")) directory = worktree + "/" + directory;
    directory = platform::standardizePath(directory);
    if (directory.empty()) return std::nullopt;
    return directory;
}

std::optional<std::string> mainRepository(const std::string& worktree) {
    auto directory = gitDirectory(worktree);
    if (!directory) return std::nullopt;
    // "/src/app/.git/worktrees/fix" gives "/src/app".
    const std::size_t marker = directory->find("/.git/worktrees/");
    if (marker == std::string::npos) return std::nullopt;
    std::string repository = platform::standardizePath(directory->substr(0, marker));
    if (repository.empty()) return std::nullopt;
    return repository;
}

LocalizedText detail(const std::string& repository) {
    return {"属于 " + repository + "。分支和提交留在主仓库里；被 git 忽略的文件（如 node_modules、.env）随文件夹进回收站。",
            "From " + repository +
                ". Its branch and commits stay in the main repository; files git ignores, such as node_modules and "
                ".env, go to the Trash with the folder."};
}

CodingAgentEntry entry(const std::string& worktree, CodingAgentEntry::Member member, const Context& context) {
    const auto repository = mainRepository(worktree);
    // The last two path components, so "/h/.codex/worktrees/ab12/app" is shown as "ab12/app".
    const std::string name = platform::lastComponent(platform::parentPath(worktree)) + "/" + platform::lastComponent(worktree);
    static const std::vector<std::string> noDirectories;
    const auto& directories = context.workingDirectories ? *context.workingDirectories : noDirectories;

    // The checks run in order and the first that fails supplies the reason shown. Review is
    // reached only after all of them pass.
    auto handling = [&]() -> CodingAgentEntry::Handling {
        using H = CodingAgentEntry::Handling;
        if (isPathInUse(worktree, directories)) {
            return H::kept({"有程序正在这个 worktree 里运行，用完后再清理。",
                            "A program is running in this worktree. Clean it once you're done with it."});
        }
        // An unknown repository passes this test, and the git status below then decides alone.
        if (repository && !platform::pathExistsFollowingLinks(*repository + "/.git")) {
            return H::kept({"它的主仓库已经不在了，无法确认有没有没提交的改动。",
                            "Its main repository is gone, so Sorvi can't tell whether it has uncommitted changes."});
        }
        if (!context.gitURL) {
            return H::kept({"没有找到 git，无法确认有没有没提交的改动。",
                            "git isn't installed, so Sorvi can't tell whether it has uncommitted changes."});
        }
        // A missing callback and an unreadable status both arrive as nullopt, so either one keeps
        // the worktree.
        const std::optional<bool> clean = context.isClean ? context.isClean(worktree, *context.gitURL) : std::nullopt;
        if (!clean) return H::kept({"git 没能读取它的状态。", "git couldn't read its status."});
        if (!*clean) {
            return H::kept({"有没提交或没跟踪的改动，或者有不在任何分支上的提交，Sorvi 不会动它。",
                            "It has uncommitted or untracked changes, or commits on no branch, so Sorvi leaves it alone."});
        }
        return H::review();
    }();

    std::optional<LocalizedText> text;
    if (repository) text = detail(*repository);
    // The full path is part of the identifier, which keeps two worktrees of one agent apart even
    // when their short names are equal.
    return CodingAgentEntry(context.agentID + ".worktree." + worktree, context.agentID, CodingAgentEntry::Kind::Worktree,
                            {"Worktree · " + name, "Worktree · " + name}, std::move(text), {std::move(member)}, worktree,
                            std::move(handling), repository, false);
}

}  // namespace sorvi::codingagents::AgentWorktree
