#pragma once

#include <memory>
#include <optional>

#include "plugin-kit/PluginContext.h"
#include "plugin-kit/PluginMetadata.h"

namespace sorvi::uninstall {

class UninstallModel;

// The Uninstall feature as the host sees it: its description, its page and its primary action.
// The model is made on the first page or primary-action read and lives as long as the plugin.
// No settings section, no background work, no routes, no files of its own: the archive of
// disabled login agents belongs to the host's system service and stays with the user.
class UninstallPlugin final : public pluginkit::PluginInstance {
public:
    explicit UninstallPlugin(std::shared_ptr<pluginkit::PluginContext> context);
    ~UninstallPlugin() override;

    // The removal route the feature registers: the host's own road, then the preview's cache
    // dropped.
    static constexpr const char* removalRoute = "uninstall";

    [[nodiscard]] static const pluginkit::PluginMetadata& metadata();
    [[nodiscard]] static QUrl pageComponent();

    [[nodiscard]] pluginkit::PluginPage makeView() override;
    [[nodiscard]] std::optional<pluginkit::PluginAction> primaryAction() const override;

    [[nodiscard]] UninstallModel& model() const;
    [[nodiscard]] bool hasModel() const noexcept { return m_model != nullptr; }

private:
    std::shared_ptr<pluginkit::PluginContext> m_context;
    mutable std::unique_ptr<UninstallModel> m_model;
};

}  // namespace sorvi::uninstall
