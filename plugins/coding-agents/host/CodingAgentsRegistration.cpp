/*
 * Connects the Coding Agents plugin to the real system: the cleanup planner, git, Cursor's chats
 * and session transcripts. Registration stores the metadata with a factory, and the live checks
 * are built only when that factory runs. The checks are callbacks, so the planning and git work
 * waits until one is called. The session readers are bundled into the same checks and can also be
 * obtained on their own.
 */
#include "plugins/coding-agents/host/CodingAgentsRegistration.h"

#include <memory>
#include <utility>

#include "core/coding-agents/CodingAgentCleanupPlan.h"
#include "core/cleanup/SkipReasonClassifier.h"
#include "core/coding-agents/CodingAgentGit.h"
#include "core/coding-agents/CodingAgentSessions.h"
#include "platform/CommandRunner.h"
#include "plugins/coding-agents/CodingAgentsPlugin.h"
#include "plugins/editor-chats/host/CursorChatsLive.h"

namespace sorvi::features {

using codingagentsfeature::CleanChecks;
using codingagentsfeature::CleanPlan;

CleanChecks codingAgentsLiveChecks() {
    CleanChecks checks;
    checks.plan = [](const std::vector<codingagents::CodingAgentEntry>& entries, std::int64_t retentionDays,
                     codingagents::Date now, const codingagentsfeature::CleanStop& stop) {
        codingagents::CodingAgentCleanupPlan::LiveSystem system;
        // Hands the caller's stop callback to the planner, so a stop can be noticed while the
        // entries are still being checked.
        system.stopRequested = stop;
        codingagents::CodingAgentCleanupPlan::Plan checked =
            codingagents::CodingAgentCleanupPlan::makeChecked(entries, retentionDays, now, system);
        // The planner's result is moved field by field into the feature's own plan type; the order
        // here must match the order of CleanPlan's members.
        return CleanPlan{std::move(checked.regenerable), std::move(checked.toTrash),
                         std::move(checked.worktreeRepositories), std::move(checked.skipped)};
    };
    // Git is looked for when a clean runs; without it removed worktrees stay registered.
    checks.forgetter = []() -> std::function<void(const std::string&, const std::string&)> {
        // Shared ownership keeps the runner alive inside the returned function, which is called
        // after this lambda has returned.
        auto runner = std::make_shared<platform::LinuxCommandRunner>();
        auto git = codingagents::CodingAgentGit::locate(*runner, codingagents::CodingAgentGit::defaultLocations());
        // An empty function means git was not found. The caller must test it first, as calling an
        // empty std::function throws.
        if (!git) return {};
        return [runner, git = *git](const std::string& worktree, const std::string& repository) {
            // The worktree's folder is gone either way; one git still lists is pruned by git itself.
            (void)codingagents::CodingAgentGit::forget(worktree, repository, git, *runner);
        };
    };
    checks.chats = &editorchats::liveCursorChatsInputs;
    checks.sessions = codingAgentsSessionReaders();
    return checks;
}

codingagentsfeature::SessionReaders codingAgentsSessionReaders() {
    codingagentsfeature::SessionReaders readers;
    readers.summary = [](const std::string& path) { return codingagents::CodingAgentSessions::summary(path); };
    readers.messages = [](const std::string& path, std::int64_t limit) {
        return codingagents::CodingAgentSessions::messages(path, limit);
    };
    readers.skipReasons = [](const std::vector<cleanup::CleanupItemReceipt>& skipped) {
        // The classifier takes a whole receipt, so one is put together around the skipped items
        // alone. With three skipped items the count fields read 3, 0, 3, 0.
        const auto count = static_cast<std::int64_t>(skipped.size());
        const cleanup::CleanupExecutionReceipt receipt{count, 0, count, 0, scan::AggregateReclaimable(), skipped,
                                                       scan::CleanupDestination::Trash};
        std::vector<std::pair<std::string, std::int64_t>> reasons;
        // Each group becomes a title and count pair, kept in the order the classifier returns.
        for (const cleanup::CleanupSkipGroup& group : cleanup::CleanupSkipClassifier::groups(receipt)) {
            reasons.emplace_back(group.title(), group.count);
        }
        return reasons;
    };
    return readers;
}

void registerCodingAgents(pluginhost::FeatureRegistry& registry) {
    // The metadata is taken now, but each call of the factory makes a new plugin with its own set
    // of live checks.
    registry.plugins.push_back(pluginhost::PluginRegistration{
        codingagentsfeature::CodingAgentsPlugin::metadata(), [](std::shared_ptr<pluginkit::PluginContext> context) {
            return std::unique_ptr<pluginkit::PluginInstance>(
                std::make_unique<codingagentsfeature::CodingAgentsPlugin>(std::move(context), codingAgentsLiveChecks()));
        }});
}

}  // namespace sorvi::features
