#include "plugins/coding-agents/host/CodingAgentsRegistration.h"

#include <memory>
#include <utility>

#include "core/coding-agents/CodingAgentCleanupPlan.h"
#include "core/coding-agents/CodingAgentGit.h"
#include "platform/CommandRunner.h"
#include "plugins/coding-agents/CodingAgentsPlugin.h"
#include "plugins/editor-chats/host/CursorChatsLive.h"

namespace sorvi::features {

using codingagentsfeature::CleanChecks;
using codingagentsfeature::CleanPlan;

CleanChecks codingAgentsLiveChecks() {
    CleanChecks checks;
    checks.plan = [](const std::vector<codingagents::CodingAgentEntry>& entries, std::int64_t retentionDays,
                     codingagents::Date now) {
        codingagents::CodingAgentCleanupPlan::Plan checked =
            codingagents::CodingAgentCleanupPlan::makeChecked(entries, retentionDays, now);
        return CleanPlan{std::move(checked.regenerable), std::move(checked.toTrash),
                         std::move(checked.worktreeRepositories), std::move(checked.skipped)};
    };
    // Git is looked for when a clean runs; without it removed worktrees stay registered.
    checks.forgetter = []() -> std::function<void(const std::string&, const std::string&)> {
        auto runner = std::make_shared<platform::LinuxCommandRunner>();
        auto git = codingagents::CodingAgentGit::locate(*runner, codingagents::CodingAgentGit::defaultLocations());
        if (!git) return {};
        return [runner, git = *git](const std::string& worktree, const std::string& repository) {
            (void)codingagents::CodingAgentGit::forget(worktree, repository, git, *runner);
        };
    };
    checks.chats = &editorchats::liveCursorChatsInputs;
    return checks;
}

void registerCodingAgents(pluginhost::FeatureRegistry& registry) {
    registry.plugins.push_back(pluginhost::PluginRegistration{
        codingagentsfeature::CodingAgentsPlugin::metadata(), [](std::shared_ptr<pluginkit::PluginContext> context) {
            return std::unique_ptr<pluginkit::PluginInstance>(
                std::make_unique<codingagentsfeature::CodingAgentsPlugin>(std::move(context), codingAgentsLiveChecks()));
        }});
}

}  // namespace sorvi::features
