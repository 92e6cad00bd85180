/*
 * Turns the plan for one coding agent, with the measured folder sizes, into an agent record and
 * the list of cleanup entries. A plan with leftover data takes one path and any other plan takes
 * the rule path, where each candidate list is dispatched by its rule type. Regenerable and version
 * rules only collect into shared maps and lists, which become entries after the last rule has been
 * visited; the other rules append their entries directly. The assembly object therefore serves a
 * single build, and a second one would collect the same paths again.
 */
#include "core/coding-agents/AgentEntryBuilder.h"

#include <algorithm>
#include <map>

#include "core/coding-agents/AgentPaths.h"
#include "core/coding-agents/AgentVersions.h"
#include "core/coding-agents/AgentWorktree.h"
#include "core/coding-agents/CodingAgentCleanupPlan.h"
#include "core/coding-agents/CodingAgentEnvironment.h"
#include "core/coding-agents/CodingAgentGit.h"
#include "core/scan-model/ListSeparator.h"
#include "platform/Paths.h"

namespace sorvi::codingagents {
namespace {

using Kind = CodingAgentEntry::Kind;
using Handling = CodingAgentEntry::Handling;
using Member = CodingAgentEntry::Member;

// Gathers the members from regenerable rules of one kind, so that several rules for caches, say,
// end up in a single entry.
struct RegenerableGroup {
    std::vector<Member> members;
    std::string path;  // the first member path of the contribution that created the group
    // One flag for the whole group: a single rule that needs the agent stopped sets it for members
    // from other rules too, and nothing resets it.
    bool requiresStop = false;
};

// A path without a measurement counts as 0, so callers can add and subtract without checking for
// it first.
std::int64_t measuredSize(const FolderMeasure::Sizes& sizes, const std::string& path) {
    const auto found = sizes.find(path);
    return found == sizes.end() ? 0 : found->second;
}

// History members of one session share the newest date of the session: a transcript file and
// the folder of the same name beside it age together.
std::vector<Member> withSessionDates(const std::vector<Member>& members) {
    // First pass: the newest date per unit. If a transcript is dated 1 March and its folder 5
    // March, both leave this function with 5 March. An undated member adds nothing here but still
    // receives the date of its unit in the second pass.
    std::map<std::string, Date> newest;
    for (const auto& member : members) {
        if (!member.modified()) continue;
        const std::string unit = CodingAgentCleanupPlan::unit(member.path());
        auto [it, inserted] = newest.try_emplace(unit, *member.modified());
        if (!inserted && *member.modified() >= it->second) it->second = *member.modified();
    }
    std::vector<Member> result;
    for (const auto& member : members) {
        // The lookup finds nothing only when no member of the unit has a date; the date then stays
        // empty instead of being invented. Size and identity are carried over unchanged.
        const auto found = newest.find(CodingAgentCleanupPlan::unit(member.path()));
        result.emplace_back(member.path(), member.bytes(),
                            found == newest.end() ? std::nullopt : std::optional<Date>(found->second), member.identity());
    }
    return result;
}

class AgentEntryAssembly {
public:
    // Plan, tables, environment and both path lists are held by reference, so they must outlive
    // this object. Only the walk start, the id and the name are copied.
    AgentEntryAssembly(const CodingAgentPlan& plan, const FolderMeasure::Tables& tables,
            const CodingAgentEnvironment& environment, const std::vector<std::string>& processPaths,
            const std::vector<std::string>& workingDirectories, scan::WalkStart walkStart)
        : m_plan(plan),
          m_tables(tables),
          m_sizes(tables.sizes),
          m_environment(environment),
          m_processPaths(processPaths),
          m_workingDirectories(workingDirectories),
          m_walkStart(walkStart),
          m_id(plan.agent.id),
          m_name(plan.agent.name) {}

    CodingAgentResult build() {
        // A leftover plan skips the rules: of its candidates, only worktrees are still read.
        std::vector<CodingAgentEntry> entries = m_plan.leftover ? leftoverEntries() : ruleEntries();
        // Drops entries that ended up with nothing to act on, whichever path produced them.
        std::erase_if(entries, [](const CodingAgentEntry& entry) { return entry.members().empty(); });
        return {agentRecord(), std::move(entries)};
    }

private:
    Member member(const std::string& path) const { return FolderMeasure::member(path, m_tables, m_walkStart); }

    std::vector<Member> members(const std::vector<std::string>& paths) const {
        std::vector<Member> result;
        for (const auto& path : paths) result.push_back(member(path));
        return result;
    }

    CodingAgentReport::Agent agentRecord() const {
        using State = CodingAgentReport::Agent::State;
        // Running is tested first, so an agent that runs counts as running even when the plan did
        // not find it installed.
        const State state = m_plan.running ? State::Running : m_plan.installed ? State::Installed : State::NotInstalled;
        std::int64_t total = 0;
        // Only outermost roots are summed, because the size of a root already covers the roots
        // nested in it.
        const auto outer = AgentPaths::outermost(m_plan.roots);
        if (!m_plan.leftover) {
            for (const auto& root : outer) total += measuredSize(m_sizes, root);
            // Takes out folders below the roots that belong elsewhere: a root of 500 bytes with a
            // foreign folder of 120 gives 380. This holds only while the foreign bytes are part of
            // a root counted above.
            for (const auto& foreign : m_plan.foreignRoots) total -= measuredSize(m_sizes, foreign);
        } else {
            // For leftovers the total is built from the listed members and the personal files, not
            // from whole roots, so other content of a root does not show up in it.
            for (const auto& path : m_plan.leftover->members) total += member(path).bytes();
            for (const auto& path : m_plan.leftover->personal) total += member(path).bytes();
            for (const auto& path : worktreePaths()) {
                // Worktrees outside the agent's roots still get an entry of their own but are left
                // out of its total. The total can therefore be smaller than the sum of the
                // entries.
                const bool inside = std::any_of(outer.begin(), outer.end(), [&](const std::string& root) {
                    return AgentPaths::isStrictlyInside(path, root);
                });
                if (inside) total += member(path).bytes();
            }
        }
        return CodingAgentReport::Agent(m_id, m_name, state, total, m_plan.lastUsed);
    }

    std::vector<std::string> worktreePaths() const {
        std::vector<std::string> paths;
        for (const auto& candidates : m_plan.candidates) {
            if (std::holds_alternative<CodingAgentRule::Worktrees>(candidates.rule.value)) {
                paths.insert(paths.end(), candidates.paths.begin(), candidates.paths.end());
            }
        }
        return paths;
    }

    CodingAgentEntry worktreeEntry(const std::string& path) const {
        AgentWorktree::Context context;
        context.agentID = m_id;
        context.gitURL = m_environment.gitURL;
        context.workingDirectories = &m_workingDirectories;
        // Without a runner git can't be asked, and the empty result says "unknown", which is
        // distinct from both clean and not clean.
        context.isClean = [this](const std::string& worktree, const std::string& git) -> std::optional<bool> {
            if (!m_environment.runner) return std::nullopt;
            return CodingAgentGit::isClean(worktree, git, *m_environment.runner);
        };
        return AgentWorktree::entry(path, member(path), context);
    }

    // Works in two steps: visit all candidate lists, then emit the collected groups. Emitting
    // during the visit would split a kind over several entries and repeat their ids.
    std::vector<CodingAgentEntry> ruleEntries() {
        std::vector<CodingAgentEntry> entries;
        for (const auto& candidates : m_plan.candidates) {
            // The addRule overloads call front() on the paths or on the members made from them, so
            // an empty list must not reach them.
            if (candidates.paths.empty()) continue;
            std::visit([&](const auto& rule) { addRule(rule, candidates, entries); }, candidates.rule.value);
        }
        std::vector<CodingAgentEntry> front;
        // This list fixes the display order and also decides which groups are emitted. A
        // regenerable rule with a kind that is absent here would be collected but never shown.
        for (const Kind kind : {Kind::Cache, Kind::Log, Kind::Temporary, Kind::Download}) {
            const std::string raw(scan::rawValue(kind));
            if (auto group = m_suggested.find(kind); group != m_suggested.end()) {
                front.emplace_back(m_id + "." + raw, m_id, kind, AgentEntryBuilder::kindTitle(kind), std::nullopt,
                                   group->second.members, platform::parentPath(group->second.path),
                                   Handling::suggested(), std::nullopt, group->second.requiresStop);
            }
            // A kind can have both groups while the agent runs, one from rules that skip a running
            // agent and one from the rest. The suffix keeps the two ids apart.
            if (auto group = m_inUse.find(kind); group != m_inUse.end()) {
                front.emplace_back(m_id + "." + raw + ".inUse", m_id, kind, AgentEntryBuilder::kindTitle(kind),
                                   std::nullopt, group->second.members, platform::parentPath(group->second.path),
                                   Handling::kept({m_name.zh + " 正在运行，还在用这些文件。退出 " + m_name.zh + " 后再清理。",
                                                   m_name.en + " is running and still uses these files. Quit " +
                                                       m_name.en + ", then clean them."}),
                                   std::nullopt, true);
            }
        }
        if (!m_oldVersions.empty()) {
            // Sorts the names for display only, as text, so "1.10.0" comes before "1.9.0". From
            // here on a name no longer matches the member at the same index.
            std::sort(m_versionNames.begin(), m_versionNames.end());
            front.emplace_back(m_id + ".oldVersion", m_id, Kind::OldVersion, AgentEntryBuilder::kindTitle(Kind::OldVersion),
                               scan::joinedListText(m_versionNames), m_oldVersions,
                               platform::parentPath(m_oldVersions.front().path()), Handling::suggested(), std::nullopt,
                               false);
        }
        // Regenerable groups and old versions come first; the entries added directly follow in
        // plan order.
        front.insert(front.end(), std::make_move_iterator(entries.begin()), std::make_move_iterator(entries.end()));
        return front;
    }

    void addRule(const CodingAgentRule::Regenerable& rule, const RuleCandidateList& candidates,
                 std::vector<CodingAgentEntry>&) {
        std::vector<Member> found = members(candidates.paths);
        if (rule.whileRunning == CodingAgentRule::WhileRunning::OlderThanADay) {
            const Date limit = m_environment.now - std::chrono::seconds(86'400);
            // Applies whether or not the agent runs. A file modified exactly 86,400 seconds ago is
            // dropped and one a second older stays. Members without a date stay as well.
            std::erase_if(found, [&](const Member& m) { return m.modified() && !(*m.modified() < limit); });
            if (found.empty()) return;
        }
        const bool skip = rule.whileRunning == CodingAgentRule::WhileRunning::Skip;
        // Both operands are maps of the same type, so this binds to the member map itself and the
        // insertions below are kept.
        auto& groups = skip && m_plan.running ? m_inUse : m_suggested;
        auto [group, created] = groups.try_emplace(rule.kind);
        if (created) group->second.path = found.front().path();
        group->second.members.insert(group->second.members.end(), found.begin(), found.end());
        // Reached when the agent is not running now, since otherwise a skip rule lands in the
        // other map. The entry still records that the agent has to be stopped.
        if (&groups == &m_suggested && skip) group->second.requiresStop = true;
    }

    void addRule(const CodingAgentRule::Versions& rule, const RuleCandidateList& candidates,
                 std::vector<CodingAgentEntry>&) {
        // The kept set is worked out from the whole candidate list at once, together with the
        // current version and the process paths, before any path is offered.
        const auto kept = AgentVersions::keptVersions(candidates.paths, rule.current, m_environment.layout, m_processPaths);
        for (const auto& path : candidates.paths) {
            if (kept.contains(path)) continue;
            m_oldVersions.push_back(member(path));
            m_versionNames.push_back(platform::lastComponent(path));
        }
    }

    void addRule(const CodingAgentRule::ObsoleteExtensions&, const RuleCandidateList& candidates,
                 std::vector<CodingAgentEntry>& entries) const {
        const std::string n = std::to_string(candidates.paths.size());
        // The index of the candidate list is part of the id, so two rules of this type in one plan
        // give different ids.
        entries.emplace_back(m_id + ".extensions." + std::to_string(candidates.index), m_id, Kind::OldExtensions,
                             AgentEntryBuilder::kindTitle(Kind::OldExtensions),
                             LocalizedText{n + " 个扩展的旧版本，编辑器已经不用了。",
                                           "Old versions of " + n + " extensions that the editor no longer uses."},
                             members(candidates.paths), platform::parentPath(candidates.paths.front()),
                             Handling::suggested(), std::nullopt, false);
    }

    // History is offered for review, not suggested. Its paths may lie in different folders, so the
    // location shown is their common folder instead of the parent of the first.
    void addRule(const CodingAgentRule::History& rule, const RuleCandidateList& candidates,
                 std::vector<CodingAgentEntry>& entries) const {
        entries.emplace_back(m_id + ".history." + std::to_string(candidates.index), m_id, Kind::History,
                             title(rule.history), consequence(rule.history), withSessionDates(members(candidates.paths)),
                             AgentPaths::commonFolder(candidates.paths), Handling::review(), std::nullopt, false);
    }

    void addRule(const CodingAgentRule::OrphanedWorkspaces&, const RuleCandidateList& candidates,
                 std::vector<CodingAgentEntry>& entries) const {
        const std::string n = std::to_string(candidates.paths.size());
        entries.emplace_back(m_id + ".workspaces." + std::to_string(candidates.index), m_id, Kind::WorkspaceState,
                             AgentEntryBuilder::kindTitle(Kind::WorkspaceState),
                             LocalizedText{n + " 个项目文件夹已经不在了，编辑器还留着它们的状态。",
                                           "The editor still keeps state for " + n + " project folders that no longer exist."},
                             members(candidates.paths), platform::parentPath(candidates.paths.front()), Handling::review(),
                             std::nullopt, false);
    }

    void addRule(const CodingAgentRule::Worktrees&, const RuleCandidateList& candidates,
                 std::vector<CodingAgentEntry>& entries) const {
        // Each worktree gets its own entry, because its git state and use are judged separately.
        for (const auto& path : candidates.paths) entries.push_back(worktreeEntry(path));
    }

    void addRule(const CodingAgentRule::Database& rule, const RuleCandidateList& candidates,
                 std::vector<CodingAgentEntry>& entries) const {
        // The members are listed so that the size is visible, while the kept handling stops the
        // database file from being offered for removal.
        entries.emplace_back(m_id + ".database." + std::to_string(candidates.index), m_id, Kind::Database,
                             title(rule.database), std::nullopt, members(candidates.paths),
                             platform::parentPath(candidates.paths.front()),
                             Handling::kept({m_name.zh + " 的对话存在这个数据库里，所以数据库文件本身不会被移走。可以在 " +
                                                 m_name.zh + " 里删除不需要的对话；这一行有“查看内容”时，也可以在那里选出要删除的对话。",
                                             m_name.en + " keeps its conversations in this database, so the database file "
                                                 "itself is never moved. Delete conversations you don't need in " +
                                                 m_name.en + ", or choose them under Look Inside when this row offers it."}),
                             std::nullopt, false);
    }

    // Requires a plan with leftover data, since the optional is dereferenced unchecked; build()
    // tests it first.
    std::vector<CodingAgentEntry> leftoverEntries() const {
        const auto& leftover = *m_plan.leftover;
        std::vector<CodingAgentEntry> entries;
        const std::vector<Member> offered = members(leftover.members);
        const std::vector<Member> personal = members(leftover.personal);
        // When all offered members measure 0 bytes there is no leftover entry, but personal files
        // and worktrees are still listed below.
        const bool anyBytes = std::any_of(offered.begin(), offered.end(), [](const Member& m) { return m.bytes() > 0; });
        if (anyBytes) {
            const auto outer = AgentPaths::outermost(m_plan.roots);
            std::string reveal;
            // Starting at -1 lets a root of 0 bytes win over no root at all. The comparison is
            // strict, so with sizes 0, 300 and 300 the second root is revealed.
            std::int64_t largest = -1;
            for (const auto& root : outer) {
                if (measuredSize(m_sizes, root) > largest) {
                    largest = measuredSize(m_sizes, root);
                    reveal = root;
                }
            }
            std::string zh = "没有找到 " + m_name.zh + "，这些数据 30 天以上没用过。移到回收站后还能找回。";
            std::string en = m_name.en + " isn't installed and this data hasn't been used for over 30 days. You can restore it from the Trash.";
            // The sentence about what stays is added only if personal files were found, so the
            // text doesn't promise to keep things that aren't there.
            if (!personal.empty()) {
                zh += "设置、登录信息和技能会留着。";
                en += " Settings, sign-ins and skills stay.";
            }
            entries.emplace_back(m_id + ".leftover", m_id, Kind::Leftover, AgentEntryBuilder::kindTitle(Kind::Leftover),
                                 LocalizedText{zh, en}, offered, reveal, Handling::review(), std::nullopt, true);
        }
        if (!personal.empty()) entries.push_back(AgentLeftovers::personalEntry(personal, m_id));
        for (const auto& path : worktreePaths()) entries.push_back(worktreeEntry(path));
        return entries;
    }

    const CodingAgentPlan& m_plan;
    const FolderMeasure::Tables& m_tables;
    const FolderMeasure::Sizes& m_sizes;
    const CodingAgentEnvironment& m_environment;
    const std::vector<std::string>& m_processPaths;
    const std::vector<std::string>& m_workingDirectories;
    scan::WalkStart m_walkStart;
    std::string m_id;
    LocalizedText m_name;
    // Filled by the regenerable rules and read once all rules have been visited; a kind appears at
    // most once in each map.
    std::map<Kind, RegenerableGroup> m_suggested;
    std::map<Kind, RegenerableGroup> m_inUse;
    // Shared by all version rules of the plan, which together give one entry. Names are appended
    // in step with the members.
    std::vector<Member> m_oldVersions;
    std::vector<std::string> m_versionNames;
};

}  // namespace

// The assembly is a temporary that lives only for this call, which keeps its references to the
// arguments valid.
CodingAgentResult AgentEntryBuilder::result(const CodingAgentPlan& plan, const FolderMeasure::Tables& tables,
                                            const CodingAgentEnvironment& environment,
                                            const std::vector<std::string>& processPaths,
                                            const std::vector<std::string>& workingDirectories,
                                            scan::WalkStart walkStart) {
    return AgentEntryAssembly(plan, tables, environment, processPaths, workingDirectories, walkStart).build();
}

LocalizedText AgentEntryBuilder::kindTitle(CodingAgentEntry::Kind kind) {
    // There is no default case, so a compiler that warns about switches can point out a kind
    // without a title. A value outside the enumerators falls through to the empty text.
    switch (kind) {
        case Kind::Cache: return {"缓存", "Caches"};
        case Kind::Log: return {"日志", "Logs"};
        case Kind::Temporary: return {"临时文件", "Temporary files"};
        case Kind::Download: return {"下载的组件", "Downloaded components"};
        case Kind::OldVersion: return {"旧版本", "Old versions"};
        case Kind::OldExtensions: return {"扩展的旧版本", "Old extension versions"};
        case Kind::History: return {"历史记录", "History"};
        case Kind::WorkspaceState: return {"已删除项目的工作区状态", "State for deleted projects"};
        case Kind::Worktree: return {"worktree", "Worktree"};
        case Kind::Leftover: return {"卸载后留下的数据", "Left after uninstalling"};
        case Kind::Personal: return {"设置、登录信息和技能", "Settings, sign-ins and skills"};
        case Kind::Database: return {"数据库", "Database"};
    }
    return {};
}

}  // namespace sorvi::codingagents
