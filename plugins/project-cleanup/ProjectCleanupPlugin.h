#pragma once

#include <memory>
#include <optional>

#include "plugin-kit/PluginContext.h"
#include "plugin-kit/PluginMetadata.h"

namespace sorvi::projectcleanup {

class ProjectCleanupModel;

// The Project Cleanup feature as the host sees it: its description, its page and its primary
// action. The model is made on the first page or primary-action read and lives as long as the
// plugin, so the chosen folder, the last report and the last receipt survive leaving the page.
// No settings section, no background work; routes are ignored.
class ProjectCleanupPlugin final : public pluginkit::PluginInstance {
public:
    explicit ProjectCleanupPlugin(std::shared_ptr<pluginkit::PluginContext> context);
    ~ProjectCleanupPlugin() override;

    [[nodiscard]] static const pluginkit::PluginMetadata& metadata();
    // The host's removal route for this feature's requests (payload: the shown preview's scope).
    static constexpr const char* removalRoute = "project-cleanup";
    // The page component's address in the application's resources.
    [[nodiscard]] static QUrl pageComponent();

    [[nodiscard]] pluginkit::PluginPage makeView() override;
    [[nodiscard]] std::optional<pluginkit::PluginAction> primaryAction() const override;

    // The model, made now when it does not exist yet.
    [[nodiscard]] ProjectCleanupModel& model() const;
    [[nodiscard]] bool hasModel() const noexcept { return m_model != nullptr; }

private:
    std::shared_ptr<pluginkit::PluginContext> m_context;
    mutable std::unique_ptr<ProjectCleanupModel> m_model;
};

}  // namespace sorvi::projectcleanup
