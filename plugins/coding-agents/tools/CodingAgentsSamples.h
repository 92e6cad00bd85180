/*
 * Supplies the Coding Agents page with a ready-made scan report and with the checks that turn
 * chosen entries into a clean plan, all in memory. Entries refer to agents by a plain id string,
 * so the ids in the entries and in the agent list have to agree. The plan is worked out from
 * whatever entries the caller passes, by their handling and their members, so it needs no
 * knowledge of the sample report. Snapshot states pick entries and files by the literal ids and
 * paths written here, which makes those strings part of what the snapshots rely on.
 */
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "core/coding-agents/CodingAgentReport.h"
#include "plugins/coding-agents/CodingAgentsModel.h"

namespace sorvi::codingagentsfeature::samples {

using codingagents::CodingAgentEntry;
using codingagents::CodingAgentReport;
using codingagents::Date;
using scan::LocalizedText;

// A report as a scan of a developer's home folder under /home/you might give: four agents (one
// running, one not installed), every bucket filled. Nothing on disk is read.
inline CodingAgentReport sampleReport(Date now) {
    using Kind = CodingAgentEntry::Kind;
    using Handling = CodingAgentEntry::Handling;
    using Member = CodingAgentEntry::Member;
    using State = CodingAgentReport::Agent::State;
    // All dates derive from the caller's now, which is also the report's own date, so ages do not
    // drift between the two.
    const auto daysAgo = [now](int days) { return now - std::chrono::hours(24 * days); };
    // For entries made of a single path; the member has no date.
    const auto one = [](std::string path, std::int64_t bytes) { return std::vector<Member>{Member(path, bytes, std::nullopt)}; };
    const auto make = [](std::string id, std::string agent, Kind kind, LocalizedText title,
                         std::optional<LocalizedText> detail, std::vector<Member> members, Handling handling) {
        // Copied out before the call below, which moves members away; reading the first path there
        // would depend on the order in which the arguments are evaluated. An entry without members
        // reveals the home folder.
        const std::string reveal = members.empty() ? "/home/you" : members.front().path();
        return CodingAgentEntry(std::move(id), std::move(agent), kind, std::move(title), std::move(detail),
                                std::move(members), reveal, std::move(handling), std::nullopt, false);
    };
    std::vector<Member> sessions;
    // Splits the sessions by age: 0 to 4 are 45 to 49 days old, 5 to 11 are 7 to 13 days old.
    // Sizes climb from 18'000'000 to 29'000'000 bytes, 282'000'000 in all.
    for (int i = 0; i < 12; ++i) {
        // The snapshot tool names session-0 and session-1 by full path to hold one back or lock
        // it; both are among the old ones. Under another name they would no longer match, without
        // any error.
        sessions.emplace_back("/home/you/.claude/projects/app/session-" + std::to_string(i) + ".jsonl",
                              18'000'000 + i * 1'000'000, daysAgo(i < 5 ? 45 + i : 2 + i));
    }
    std::vector<Member> codexSessions;
    for (int i = 0; i < 4; ++i) {
        // The fixed "0" gives two-digit folders, 01 to 04 here; it would stop doing so from the
        // tenth session on.
        codexSessions.emplace_back("/home/you/.codex/sessions/2026/0" + std::to_string(i + 1) + "/rollout.jsonl",
                                   6'000'000, daysAgo(3 + i));
    }
    // Both session lists are moved into their entries here, so they have to be complete before
    // this point and are not to be read after it.
    std::vector<CodingAgentEntry> entries{
        make("claude-cache", "claude", Kind::Cache, {"缓存", "Cache"}, std::nullopt,
             one("/home/you/.cache/claude-cli-nodejs", 412'000'000), Handling::suggested()),
        make("claude-logs", "claude", Kind::Log, {"日志", "Logs"}, std::nullopt,
             one("/home/you/.claude/logs", 38'400'000), Handling::suggested()),
        make("claude-versions", "claude", Kind::OldVersion, {"旧版本", "Old versions"},
             LocalizedText{"2 个旧版本", "2 old versions"},
             one("/home/you/.local/share/claude/versions/1.0.88", 236'000'000), Handling::suggested()),
        make("claude-history", "claude", Kind::History, {"对话记录", "Conversation history"}, std::nullopt,
             std::move(sessions), Handling::review()),
        make("claude-settings", "claude", Kind::Personal, {"设置和记忆", "Settings and memory"}, std::nullopt,
             one("/home/you/.claude/settings.json", 24'000), Handling::kept({"设置和记忆文件", "settings and memory files"})),
        make("codex-cache", "codex", Kind::Cache, {"缓存", "Cache"}, std::nullopt,
             one("/home/you/.codex/cache", 96'000'000), Handling::suggested()),
        make("codex-history", "codex", Kind::History, {"对话记录", "Conversation history"}, std::nullopt,
             std::move(codexSessions), Handling::review()),
        make("codex-auth", "codex", Kind::Personal, {"登录信息", "Sign-in"}, std::nullopt,
             one("/home/you/.codex/auth.json", 4'000), Handling::kept({"登录信息", "sign-in details"})),
        make("cursor-extensions", "cursor", Kind::OldExtensions, {"旧扩展", "Old extensions"},
             LocalizedText{"5 个被新版本替换的扩展", "5 extensions replaced by newer versions"},
             one("/home/you/.cursor/extensions/ms-python.python-2025.1", 180'000'000), Handling::suggested()),
        make("cursor-worktree", "cursor", Kind::Worktree, {"worktree：feature-login", "Worktree: feature-login"},
             LocalizedText{"没有未提交的改动", "No uncommitted changes"},
             one("/home/you/.cursor/worktrees/app/feature-login", 64'000'000), Handling::review()),
        make("cursor-state", "cursor", Kind::Database, {"编辑器数据库", "Editor database"}, std::nullopt,
             one("/home/you/.config/Cursor/User/globalStorage/state.vscdb", 310'000'000),
             Handling::kept({"聊天记录在里面", "holds the chats"})),
        make("aider-leftover", "aider", Kind::Leftover, {"残留数据", "Leftovers"},
             LocalizedText{"卸载后留下的", "Left after uninstalling"}, one("/home/you/.aider", 22'000'000),
             Handling::review()),
    };
    // The byte figures are literals, not sums over the entries: codex has 96'000'000 of cache and
    // four sessions of 6'000'000, which makes the 120'000'000 written here. An entry whose size
    // changes needs its agent's figure changed by hand.
    return CodingAgentReport({CodingAgentReport::Agent("claude", {"Claude Code", "Claude Code"}, State::Running,
                                                       1'100'000'000, daysAgo(0)),
                              CodingAgentReport::Agent("cursor", {"Cursor", "Cursor"}, State::Installed, 560'000'000,
                                                       daysAgo(1)),
                              CodingAgentReport::Agent("codex", {"Codex", "Codex"}, State::Installed, 120'000'000,
                                                       daysAgo(3)),
                              CodingAgentReport::Agent("aider", {"Aider", "Aider"}, State::NotInstalled, 22'000'000,
                                                       daysAgo(60))},
                             std::move(entries), now, true);
}

// The plan the live checks would make when nothing stands in the way.
inline CleanChecks sampleChecks() {
    CleanChecks checks;
    // Ignores the stop argument and always runs to the end. It leaves the skipped list alone, so a
    // caller that wants a file held back wraps this function and edits the plan it returns.
    checks.plan = [](const std::vector<CodingAgentEntry>& entries, std::int64_t retentionDays, Date now,
                     const codingagentsfeature::CleanStop&) {
        CleanPlan plan;
        for (const CodingAgentEntry& entry : entries) {
            // Kept entries are dropped even when the caller passes them in.
            if (entry.handling().isKept()) continue;
            // The entry decides between Trash and plain removal for all its members together,
            // while the retention days and the date are handed to the entry, which answers with
            // the members to take.
            for (const auto& member : entry.members(retentionDays, now)) {
                (entry.goesToTrash() ? plan.toTrash : plan.regenerable).push_back(member.path());
            }
        }
        return plan;
    };
    // Gives back an empty function. Calling one throws std::bad_function_call, so whoever asks for
    // it has to test it first.
    checks.forgetter = [] { return std::function<void(const std::string&, const std::string&)>(); };
    return checks;
}

}  // namespace sorvi::codingagentsfeature::samples
