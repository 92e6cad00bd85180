#pragma once

#include <memory>
#include <optional>

#include "plugin-kit/PluginContext.h"
#include "plugin-kit/PluginMetadata.h"
#include "plugins/coding-agents/CodingAgentsModel.h"

namespace sorvi::codingagentsfeature {

// The Coding Agents feature as the host sees it: its description, its page model and its
// primary action (a scan). The model is made on the first page or primary-action read and lives
// as long as the plugin. No settings section, no background work, no routes.
class CodingAgentsPlugin final : public pluginkit::PluginInstance {
public:
    CodingAgentsPlugin(std::shared_ptr<pluginkit::PluginContext> context, CleanChecks checks);
    ~CodingAgentsPlugin() override;

    [[nodiscard]] static const pluginkit::PluginMetadata& metadata();

    [[nodiscard]] pluginkit::PluginPage makeView() override;
    [[nodiscard]] std::optional<pluginkit::PluginAction> primaryAction() const override;

    // The model, made now when it does not exist yet.
    [[nodiscard]] CodingAgentsModel& model() const;
    [[nodiscard]] bool hasModel() const noexcept { return m_model != nullptr; }

private:
    std::shared_ptr<pluginkit::PluginContext> m_context;
    CleanChecks m_checks;
    mutable std::unique_ptr<CodingAgentsModel> m_model;
};

}  // namespace sorvi::codingagentsfeature
