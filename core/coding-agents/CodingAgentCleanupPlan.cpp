/*
 * Turns scanned entries into a plan: paths that can be regenerated, paths for the Trash, and paths
 * skipped with a reason. The state seen by the scan may be outdated, so makeChecked gathers live
 * answers about processes, git, dates and disks into Checks, and make applies them. make first
 * finds disks that do not answer, because the later checks read the files. For history it then
 * works by unit, a path without its extension, so the parts of one session share a verdict.
 */
#include "core/coding-agents/CodingAgentCleanupPlan.h"

#include <algorithm>
#include <map>

#include "core/cleanup/CleanupPlanExecutor.h"
#include "core/coding-agents/CodingAgentCatalog.h"
#include "core/coding-agents/CodingAgentEnvironment.h"
#include "core/coding-agents/CodingAgentGit.h"
#include "core/coding-agents/CodingAgentProcesses.h"
#include "core/coding-agents/FolderMeasure.h"
#include "platform/CommandRunner.h"
#include "platform/TreeWalker.h"

namespace sorvi::codingagents::CodingAgentCleanupPlan {
namespace {

using Kind = CodingAgentEntry::Kind;
using Case = CodingAgentEntry::Handling::Case;

cleanup::CleanupItemReceipt skippedReceipt(const std::string& path, const char* reason) {
    return {path, cleanup::CleanupItemResult::Skipped, std::string(reason)};
}

// A folder's own date does not change when a file deep inside is written, so the newest date found
// within it is preferred. A missing path or a symbolic link gives no date, which make does not
// count as a change.
std::optional<Date> currentModifiedDate(const std::string& path) {
    auto stat = platform::lstatPath(path);
    if (!stat || stat->isSymbolicLink()) return std::nullopt;
    if (stat->isDirectory()) {
        auto measured = FolderMeasure::measureFolder(path, nullptr);
        if (measured.newest) return measured.newest;
    }
    return FolderMeasure::toDate(stat->modified);
}

// Whether any history a clean may take is open in another process. Each look goes through every
// process of this user and its descriptors; asking once for all the sessions keeps a clean of
// a thousand of them on a busy machine from looking a thousand times.
bool anyHistoryOpen(const std::vector<CodingAgentEntry>& entries, std::int64_t retentionDays, Date now,
                    const Checks& checks, const std::map<std::string, std::string>& heldUnits) {
    // Without the combined check nothing can be ruled out, so true sends make on to ask about each
    // session.
    if (!checks.anyOpen) return true;
    std::vector<std::string> paths;
    for (const auto& entry : entries) {
        if (entry.kind() != Kind::History || entry.handling().kind() == Case::Kept) continue;
        for (const auto& member : entry.members(retentionDays, now)) {
            if (!heldUnits.contains(unit(member.path()))) paths.push_back(member.path());
        }
    }
    return !paths.empty() && checks.anyOpen(paths);
}

}  // namespace

// "/s/abc.jsonl" and the folder "/s/abc" both give "/s/abc". Only the last extension goes:
// "a.tar.gz" becomes "a.tar". A dot that starts the name, as in ".env", or one in a parent folder
// leaves the path whole.
std::string unit(const std::string& path) {
    const auto slash = path.rfind('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const auto dot = path.rfind('.');
    if (dot == std::string::npos || dot <= nameStart) return path;
    return path.substr(0, dot);
}

Plan make(const std::vector<CodingAgentEntry>& entries, std::int64_t retentionDays, Date now, const Checks& checks) {
    const Date cutoff = CodingAgentEntry::cutoff(retentionDays, now);
    // Every member's disk first: a session with a member whose disk does not answer is held
    // back whole, and none of the checks below reads it.
    std::map<std::string, std::string> heldUnits;
    if (checks.diskAnswers) {
        for (const auto& entry : entries) {
            if (entry.handling().kind() == Case::Kept) continue;
            for (const auto& member : entry.members(retentionDays, now)) {
                const std::string key = unit(member.path());
                // One failed answer already holds the whole unit, so its other members are not
                // asked about.
                if (heldUnits.contains(key)) continue;
                const platform::PlaceAnswer answer = checks.diskAnswers(member.path());
                if (answer == platform::PlaceAnswer::NotAnswered) heldUnits.emplace(key, kDiskNotAnswering);
                if (answer == platform::PlaceAnswer::Stopped) heldUnits.emplace(key, cleanup::CleanupPlanExecutor::stoppedReason());
            }
        }
    }
    // Must follow the disk pass, whose held units are left out of the question. A false result
    // spares the separate look for each session below.
    const bool askEachSession = checks.isOpen && anyHistoryOpen(entries, retentionDays, now, checks, heldUnits);
    Plan plan;
    for (const auto& entry : entries) {
        const Case handling = entry.handling().kind();
        if (handling == Case::Kept) continue;
        const auto considered = entry.members(retentionDays, now);
        // A running agent rules out the entire entry, so each member gets a receipt and the
        // remaining checks are not made.
        if (entry.requiresAgentStopped() && checks.runningAgents.contains(entry.agentID())) {
            for (const auto& member : considered) plan.skipped.push_back(skippedReceipt(member.path(), kAgentRunning));
            continue;
        }
        std::set<std::string> changedUnits;
        if (entry.kind() == Kind::History) {
            for (const auto& member : considered) {
                if (heldUnits.contains(unit(member.path()))) continue;
                const auto current = checks.modifiedDate ? checks.modifiedDate(member.path()) : std::nullopt;
                // A session used again since the scan is now at or past the cutoff. One such
                // member marks the unit, so its older parts are skipped with it; a date equal to
                // the cutoff counts as changed.
                if (current && !(*current < cutoff)) changedUnits.insert(unit(member.path()));
            }
        }
        std::set<std::string> openUnits;
        if (entry.kind() == Kind::History && askEachSession) {
            for (const auto& member : considered) {
                const std::string key = unit(member.path());
                // The cheap lookups come first, so processes are searched only for units that have
                // no verdict yet.
                if (!heldUnits.contains(key) && !changedUnits.contains(key) && !openUnits.contains(key) &&
                    checks.isOpen(member.path())) {
                    openUnits.insert(key);
                }
            }
        }
        for (const auto& member : considered) {
            const std::string& path = member.path();
            if (const auto held = heldUnits.find(unit(path)); held != heldUnits.end()) {
                plan.skipped.push_back({path, cleanup::CleanupItemResult::Skipped, held->second});
                continue;
            }
            if (changedUnits.contains(unit(path))) {
                plan.skipped.push_back(skippedReceipt(path, kChangedSinceScan));
                continue;
            }
            if (openUnits.contains(unit(path))) {
                plan.skipped.push_back(skippedReceipt(path, kInUse));
                continue;
            }
            if (entry.kind() == Kind::Worktree) {
                // A missing check counts as a failed one here and below: without an answer the
                // worktree is skipped.
                if (!checks.isInUse || checks.isInUse(path)) {
                    plan.skipped.push_back(skippedReceipt(path, kInUse));
                    continue;
                }
                if (!checks.isWorktreeClean || !checks.isWorktreeClean(path)) {
                    plan.skipped.push_back(skippedReceipt(path, kUncommittedChanges));
                    continue;
                }
            }
            // Suggested entries go to the regenerable list; every other case that was not kept
            // goes to the Trash.
            if (handling == Case::Suggested) {
                plan.regenerable.push_back(path);
            } else {
                plan.toTrash.push_back(path);
                // Remembers the main repository of a worktree bound for the Trash, when the entry
                // knows it.
                if (entry.kind() == Kind::Worktree && entry.repositoryPath()) {
                    plan.worktreeRepositories[path] = *entry.repositoryPath();
                }
            }
        }
    }
    return plan;
}

Plan makeChecked(const std::vector<CodingAgentEntry>& entries, std::int64_t retentionDays, Date now,
                 const LiveSystem& system) {
    // Locating git and reading working directories is needed for worktrees alone, so a clean
    // without any avoids both.
    const bool anyWorktree = std::any_of(entries.begin(), entries.end(),
                                         [](const CodingAgentEntry& entry) { return entry.kind() == Kind::Worktree; });
    std::shared_ptr<platform::CommandRunner> runner = system.runner;
    if (!runner) runner = std::make_shared<platform::LinuxCommandRunner>();
    std::optional<std::string> git;
    std::vector<std::string> workingDirectories;
    if (anyWorktree) {
        git = CodingAgentGit::locate(*runner, system.gitLocations.empty() ? CodingAgentGit::defaultLocations()
                                                                          : system.gitLocations);
        workingDirectories = CodingAgentEnvironment::runningWorkingDirectories(system.proc);
    }
    Checks checks;
    std::optional<platform::HomeLayout> layout = system.layout;
    if (!layout) {
        auto machine = platform::HomeLayout::forThisMachine(platform::processEnvironment());
        // Without a usable $HOME: the process names do not depend on the home folder.
        layout = machine ? std::move(machine).value() : platform::HomeLayout::forHome("/");
    }
    checks.runningAgents =
        runningAgents(CodingAgentCatalog::all(), CodingAgentEnvironment::runningProcessPaths(system.proc), *layout);
    checks.modifiedDate = currentModifiedDate;
    // These callbacks refer to local variables, so checks must not outlive this call; make is
    // finished with them before it returns. No git, or a status that cannot be read, counts as not
    // clean.
    checks.isWorktreeClean = [&](const std::string& path) {
        if (!git) return false;
        return CodingAgentGit::isClean(path, *git, *runner).value_or(false);
    };
    checks.isInUse = [&](const std::string& path) { return isPathInUse(path, workingDirectories); };
    checks.isOpen = [](const std::string& path) { return CodingAgentProcesses::hasOpen({path}); };
    checks.anyOpen = [](const std::vector<std::string>& paths) { return CodingAgentProcesses::hasOpen(paths); };
    // One object answers for all members, with the caller's deadline and stop request applied to
    // it.
    const platform::PlaceAnswers answers(system.placeAnswerDeadline, system.stopRequested);
    checks.diskAnswers = [&answers](const std::string& path) { return answers.ask(path); };
    return make(entries, retentionDays, now, checks);
}

}  // namespace sorvi::codingagents::CodingAgentCleanupPlan
