#pragma once

#include <memory>
#include <optional>

#include "plugin-kit/PluginContext.h"
#include "plugin-kit/PluginMetadata.h"

namespace sorvi::installers {

class InstallersModel;

// The Installer Cleanup feature as the host sees it: its description, its three settings, its
// page and its primary action. The model is made on the first page or primary-action read and
// lives as long as the plugin. No settings section, no background work, no routes.
class InstallersPlugin final : public pluginkit::PluginInstance {
public:
    explicit InstallersPlugin(std::shared_ptr<pluginkit::PluginContext> context);
    ~InstallersPlugin() override;

    [[nodiscard]] static const pluginkit::PluginMetadata& metadata();
    // The page component's address in the application's resources.
    [[nodiscard]] static QUrl pageComponent();

    [[nodiscard]] pluginkit::PluginPage makeView() override;
    [[nodiscard]] std::optional<pluginkit::PluginAction> primaryAction() const override;

    // The model, made now when it does not exist yet.
    [[nodiscard]] InstallersModel& model() const;
    [[nodiscard]] bool hasModel() const noexcept { return m_model != nullptr; }

private:
    std::shared_ptr<pluginkit::PluginContext> m_context;
    mutable std::unique_ptr<InstallersModel> m_model;
};

}  // namespace sorvi::installers
