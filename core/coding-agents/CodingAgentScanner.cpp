/*
 * Scans in three stages: plan every agent, measure the paths of all plans through one sizer call,
 * then build each agent's record and entries from the shared tables. The order matters, because a
 * plan needs the roots of the other agents, and the measuring needs to know from the plans which
 * paths are items, which need a date and which are roots. Measuring asks the worker first when the
 * environment says so and falls back to walking in process when no usable answer comes.
 * Cancellation is polled between steps, so tables and report may be partial but are still
 * returned.
 */
#include "core/coding-agents/CodingAgentScanner.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "core/coding-agents/AgentEntryBuilder.h"
#include "core/coding-agents/AgentPaths.h"
#include "core/coding-agents/RuleCandidates.h"
#include "core/scan-model/ScanCancellationToken.h"
#include "core/scan-model/ScanProgress.h"
#include "core/worker-client/NativeWorkerClient.h"
#include "core/worker-client/NativeWorkerSnapshotBridge.h"
#include "core/worker-client/WorkerPayloads.h"
#include "platform/CommandRunner.h"
#include "platform/Paths.h"
#include "platform/Saturating.h"
#include "platform/TreeWalker.h"

namespace sorvi::codingagents {
namespace {

// Item ceiling sent with both kinds of worker request, the partitioned root sizes and the folder
// summaries.
constexpr std::int64_t kWorkerItemLimit = 50'000'000;

// A null token means the scan cannot be cancelled.
bool scanIsCancelled(const CodingAgentScanner::Token& token) { return token && token->isCancelled(); }

// One sign is enough: an app, an install marker in the home folder, or an executable command in
// one of the command folders. A true result keeps plan from ever offering the agent's data as left
// behind.
bool agentCountsAsInstalled(const CodingAgent& agent, const CodingAgentEnvironment& environment) {
    // An agent that names nothing to look for cannot be shown to be absent, so it counts as
    // installed.
    if (agent.appBundleIDs.empty() && agent.appNames.empty() && agent.commands.empty() && agent.installMarkers.empty()) {
        return true;
    }
    // The app lookup is an optional callback; when it is unset, markers and commands alone decide.
    if (environment.isAppInstalled && environment.isAppInstalled(agent.appBundleIDs, agent.appNames)) return true;
    for (const auto& marker : agent.installMarkers) {
        if (!AgentPaths::expandInHome(marker, environment.layout).empty()) return true;
    }
    for (const auto& command : agent.commands) {
        for (const auto& folder : environment.commandFolders) {
            if (platform::isExecutableFile(folder + "/" + command)) return true;
        }
    }
    return false;
}

// Root sizes measured with partitioning: each byte only under the deepest requested path.
FolderMeasure::Sizes partitionedRootSizes(const std::vector<std::string>& rootPaths,
                                          CodingAgentEnvironment::Sizing sizing, const CodingAgentScanner::Token& token,
                                          const CodingAgentScanner::ProgressHandler& onProgress) {
    namespace bridge = workerclient::NativeWorkerSnapshotBridge;
    // Any failure in this branch, be it no payload or one that does not decode, falls through to
    // the in-process measuring at the end.
    if (sizing == CodingAgentEnvironment::Sizing::Worker && !rootPaths.empty()) {
        const nlohmann::json operation = {
            {"kind", "summaries"}, {"paths", rootPaths}, {"itemLimit", kWorkerItemLimit}, {"partition", true}};
        bridge::ProgressHandler progress;
        if (onProgress) {
            // Holds onProgress by reference, so this handler must not be kept beyond the current
            // call.
            progress = [&onProgress](std::int64_t scanned) {
                onProgress(scan::ScanProgress(std::max<std::int64_t>(scanned, 0), 0, 0, 0, false, false));
            };
        }
        auto payload = bridge::runOperation(operation, "summaries", workerclient::currentEnvironment(),
                                            workerclient::cancellationProbe(token), progress);
        if (payload) {
            if (auto report = workerclient::decodeSummaryReport(*payload)) {
                FolderMeasure::Sizes sizes;
                // Every requested path starts at 0, so a root the worker leaves out still has an
                // entry, and the lookup below drops summaries for paths that were not requested.
                for (const auto& path : rootPaths) sizes[path] = 0;
                for (const auto& summary : report->summaries) {
                    if (sizes.contains(summary.path)) sizes[summary.path] = std::max<std::int64_t>(summary.bytes, 0);
                }
                return sizes;
            }
        }
    }
    return FolderMeasure::allocatedSizes(rootPaths, token.get());
}

}  // namespace

std::optional<CodingAgentPlan> CodingAgentScanner::plan(const CodingAgent& agent,
                                                        const CodingAgentEnvironment& environment,
                                                        const std::vector<std::string>& processPaths,
                                                        const std::vector<std::string>& foreignRoots) {
    CodingAgentPlan result{agent, AgentPaths::existingRoots(agent, environment.layout), false, false, std::nullopt, {}, {},
                           std::nullopt};
    // Keeps only those roots of other agents that lie within a root of this one. They are later
    // held out of the leftovers and measured as roots of their own.
    for (const auto& foreign : foreignRoots) {
        const bool inside = std::any_of(result.roots.begin(), result.roots.end(), [&](const std::string& root) {
            return AgentPaths::isStrictlyInside(foreign, root);
        });
        if (inside) result.foreignRoots.push_back(foreign);
    }
    bool anyCandidate = false;
    // A rule that matches nothing still gets its list, so the candidates stay in step with
    // agent.rules and index names the same rule in both.
    for (std::size_t index = 0; index < agent.rules.size(); ++index) {
        RuleCandidateList candidates{index, agent.rules[index], candidatePaths(agent.rules[index], environment.layout)};
        anyCandidate = anyCandidate || !candidates.paths.empty();
        result.candidates.push_back(std::move(candidates));
    }
    if (result.roots.empty() && !anyCandidate) return std::nullopt;

    result.installed = agentCountsAsInstalled(agent, environment);
    result.running = isAgentRunning(agent, processPaths, environment.layout);
    // From here on the plan is about leftovers. Returning early leaves `leftover` empty, which
    // makes scan measure the rule candidates and the roots instead.
    if (result.installed || result.running || result.roots.empty() || !agent.leftoversAllowed) return result;

    result.lastUsed = AgentLeftovers::lastUsed(result.roots, environment.now);
    // Data used exactly leftoverAge ago (2,592,000 seconds, or 30 days) still counts as recent, as
    // does a date later than now. Without any date the data goes on to be split.
    if (result.lastUsed && environment.now - *result.lastUsed <= leftoverAge) return result;
    // Other agents' roots and this agent's worktrees are kept out of the split; scan adds the
    // worktrees to the measured items separately.
    std::set<std::string> excluded(result.foreignRoots.begin(), result.foreignRoots.end());
    for (const auto& candidates : result.candidates) {
        if (std::holds_alternative<CodingAgentRule::Worktrees>(candidates.rule.value)) {
            excluded.insert(candidates.paths.begin(), candidates.paths.end());
        }
    }
    // The agent's own configuration folders (designed below ".config") hold only settings, so
    // they are shown whole and never offered. The designed name decides, not where the layout
    // puts it: on Linux much application data lives below ~/.config too.
    std::vector<std::string> configFolders;
    for (const auto& root : agent.roots) {
        // Matches ".config" itself and names such as ".config/tool", but not ".configs"; the slash
        // in the prefix makes the difference.
        if (root == ".config" || root.starts_with(".config/")) {
            for (auto& path : AgentPaths::locatePaths(environment.layout, root)) configFolders.push_back(std::move(path));
        }
    }
    result.leftover = AgentLeftovers::split(AgentPaths::outermost(result.roots), configFolders, excluded);
    return result;
}

// Works in two passes over one size table: roots are added up first, then items are assigned. A
// path that is both therefore ends with the value from the item pass if that pass measures it.
FolderMeasure::Tables CodingAgentScanner::measure(
    const std::vector<std::string>& roots, const std::vector<std::string>& items, const std::set<std::string>& datedPaths,
    CodingAgentEnvironment::Sizing sizing, const Token& cancellation, const ProgressHandler& onProgress) {
    std::set<std::string> rootSet;
    // Standardising before the set merges different spellings of one root, and the parent climb
    // below relies on the same spelling to find enclosing roots.
    for (const auto& root : roots) rootSet.insert(platform::standardizePath(root));
    rootSet.erase(std::string());
    const std::vector<std::string> rootPaths(rootSet.begin(), rootSet.end());

    FolderMeasure::Tables tables;
    FolderMeasure::Sizes& sizes = tables.sizes;
    FolderMeasure::Dates& dates = tables.dates;
    for (const auto& [path, size] : partitionedRootSizes(rootPaths, sizing, cancellation, onProgress)) {
        // A root without bytes of its own gets no entry here, unless a root nested in it adds
        // some.
        if (size <= 0) continue;
        sizes[path] += size;
        // Undoes the partitioning by adding each root's bytes to every requested root above it. If
        // /h/a holds 10 of its own and /h/a/b holds 4, the result is 14 and 4. Adding instead of
        // assigning makes the order of the paths irrelevant, since a parent may already hold its
        // child's bytes.
        for (std::string folder = platform::parentPath(path); folder.size() > 1; folder = platform::parentPath(folder)) {
            if (rootSet.contains(folder)) sizes[folder] += size;
        }
    }

    std::set<std::string> itemSet;
    for (const auto& item : items) itemSet.insert(platform::standardizePath(item));
    itemSet.erase(std::string());
    std::vector<std::string> pending;
    // Records the size in any case, but a walked entry only when the walk yields one.
    const auto measuredFolder = [&](const std::string& path) {
        FolderMeasure::FolderMeasurement measured = FolderMeasure::measureFolder(path, cancellation.get());
        sizes[path] = measured.bytes;
        if (measured.walked) tables.walked.insert_or_assign(path, *measured.walked);
        return measured;
    };
    for (const auto& path : itemSet) {
        // Folders already put in `pending` stay unmeasured when the scan stops here.
        if (scanIsCancelled(cancellation)) return tables;
        auto stat = platform::lstatPath(path);
        // A missing item or a symbolic link gets no entry in any table.
        if (!stat || stat->isSymbolicLink()) continue;
        if (!stat->isDirectory()) {
            // This status is the measuring of the file.
            sizes[path] = stat->allocatedBytes;
            dates[path] = FolderMeasure::toDate(stat->modified);
            // Other kinds of file, such as sockets, get a size and a date but no walked entry.
            if (stat->isRegularFile()) {
                tables.walked.insert_or_assign(
                    path, scan::WalkedObject(scan::walkedIdentityOf(*stat), false, stat->allocatedBytes));
            }
        } else if (datedPaths.contains(path)) {
            // A folder whose date matters is walked here even in worker mode. Its date is the
            // newest one the walk found, or the folder's own modification time if there was none.
            const auto measured = measuredFolder(path);
            dates[path] = measured.newest.value_or(FolderMeasure::toDate(stat->modified));
        } else {
            // Undated folders are gathered so that the worker can take them in a single request;
            // they get no date.
            pending.push_back(path);
        }
    }
    if (pending.empty()) return tables;
    if (sizing == CodingAgentEnvironment::Sizing::Worker) {
        auto summaries = workerclient::NativeWorkerSnapshotBridge::directorySummaries(
            pending, kWorkerItemLimit, workerclient::currentEnvironment(), workerclient::cancellationProbe(cancellation));
        if (summaries) {
            for (const auto& path : pending) {
                const auto found = summaries->find(path);
                // A folder missing from the answer is recorded as 0 and gets no walked entry; a
                // byte count too large for the signed type is capped.
                sizes[path] =
                    found == summaries->end() ? 0 : platform::saturatingCast<std::int64_t>(found->second.bytes);
                // The folder as the worker's walk read it.
                if (found != summaries->end()) {
                    tables.walked.insert_or_assign(path, scan::WalkedObject(found->second.walkedAs, true, std::nullopt));
                }
            }
            return tables;
        }
    }
    // Reached in in-process mode or when the worker gave no summaries.
    for (const auto& path : pending) (void)measuredFolder(path);
    return tables;
}

CodingAgentReport CodingAgentScanner::scan(const std::vector<CodingAgent>& catalog,
                                           const CodingAgentEnvironment& environment, const Token& cancellation,
                                           const ProgressHandler& onProgress) {
    return scan(catalog, environment, cancellation, onProgress, &CodingAgentScanner::measure);
}

CodingAgentReport CodingAgentScanner::scan(const std::vector<CodingAgent>& catalog,
                                           const CodingAgentEnvironment& environment, const Token& cancellation,
                                           const ProgressHandler& onProgress, const Sizer& sizer) {
    // Read once for the whole scan, so all agents are judged against the same list of processes
    // and working folders. An unset callback gives an empty list.
    const std::vector<std::string> processPaths =
        environment.processPaths ? environment.processPaths() : std::vector<std::string>{};
    const std::vector<std::string> workingDirectories =
        environment.workingDirectories ? environment.workingDirectories() : std::vector<std::string>{};

    // Collected for the whole catalogue before the first plan, because each plan needs the roots
    // of agents that come after it too.
    std::vector<std::pair<std::string, std::vector<std::string>>> allRoots;
    for (const auto& agent : catalog) allRoots.emplace_back(agent.id, AgentPaths::existingRoots(agent, environment.layout));

    std::vector<CodingAgentPlan> plans;
    for (const auto& agent : catalog) {
        std::vector<std::string> foreign;
        for (const auto& [id, roots] : allRoots) {
            // Compared by id, so catalogue entries sharing an id are not foreign to each other.
            if (id != agent.id) foreign.insert(foreign.end(), roots.begin(), roots.end());
        }
        // An agent without a plan is left out of the report altogether.
        if (auto planned = plan(agent, environment, processPaths, foreign)) plans.push_back(std::move(*planned));
    }

    std::vector<std::string> items;
    std::set<std::string> dated;
    std::vector<std::string> rootList;
    for (const auto& planned : plans) {
        for (const auto& candidates : planned.candidates) {
            const auto* regenerable = std::get_if<CodingAgentRule::Regenerable>(&candidates.rule.value);
            // Only history and data that must be a day old while the agent runs need a date;
            // dating a folder costs an in-process walk.
            const bool needsDate =
                std::holds_alternative<CodingAgentRule::History>(candidates.rule.value) ||
                (regenerable && regenerable->whileRunning == CodingAgentRule::WhileRunning::OlderThanADay);
            // Paths of a leftover plan are added too, though they may not become items; measure
            // consults this set only for items it was given.
            if (needsDate) dated.insert(candidates.paths.begin(), candidates.paths.end());
            if (!planned.leftover) items.insert(items.end(), candidates.paths.begin(), candidates.paths.end());
        }
        // Leftovers are measured by member, personal path and worktree, so the agent's roots are
        // not measured as a whole.
        if (planned.leftover) {
            items.insert(items.end(), planned.leftover->members.begin(), planned.leftover->members.end());
            items.insert(items.end(), planned.leftover->personal.begin(), planned.leftover->personal.end());
            for (const auto& candidates : planned.candidates) {
                if (std::holds_alternative<CodingAgentRule::Worktrees>(candidates.rule.value)) {
                    items.insert(items.end(), candidates.paths.begin(), candidates.paths.end());
                }
            }
        } else {
            rootList.insert(rootList.end(), planned.roots.begin(), planned.roots.end());
        }
    }
    for (const auto& planned : plans) rootList.insert(rootList.end(), planned.foreignRoots.begin(), planned.foreignRoots.end());

    // Before anything is measured: the identities of the members, read after, are held to it.
    const scan::WalkStart walkStart = scan::WalkStart::now();
    const FolderMeasure::Tables tables = sizer(rootList, items, dated, environment.sizing, cancellation, onProgress);

    std::vector<CodingAgentReport::Agent> agents;
    std::vector<CodingAgentEntry> entries;
    for (const auto& planned : plans) {
        // Agents finished before the cancellation stay in the report; the rest are dropped.
        if (scanIsCancelled(cancellation)) break;
        auto result =
            AgentEntryBuilder::result(planned, tables, environment, processPaths, workingDirectories, walkStart);
        agents.push_back(std::move(result.agent));
        entries.insert(entries.end(), std::make_move_iterator(result.entries.begin()),
                       std::make_move_iterator(result.entries.end()));
    }
    // Read once so that the two closing flags of the final progress cannot contradict each other.
    const bool cancelled = scanIsCancelled(cancellation);
    if (onProgress) {
        onProgress(scan::ScanProgress(0, static_cast<std::int64_t>(entries.size()), 0, 0, !cancelled, cancelled));
    }
    return CodingAgentReport(std::move(agents), std::move(entries), environment.now, environment.gitURL.has_value());
}

}  // namespace sorvi::codingagents
