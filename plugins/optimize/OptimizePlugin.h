#pragma once

#include <memory>
#include <optional>

#include "plugin-kit/PluginContext.h"
#include "plugin-kit/PluginMetadata.h"
#include "plugins/optimize/OptimizeHost.h"

namespace sorvi::optimize {

class OptimizeModel;

// The Optimize feature as the host sees it: its description, its page, its settings section
// and its primary action. The model is made on the first page, settings section or primary
// action read and lives as long as the plugin, so all three share the last report, the
// safeguard state and the last-run figures. No background work, no routes.
class OptimizePlugin final : public pluginkit::PluginInstance {
public:
    OptimizePlugin(std::shared_ptr<pluginkit::PluginContext> context, std::shared_ptr<const OptimizeHost> host);
    ~OptimizePlugin() override;

    [[nodiscard]] static const pluginkit::PluginMetadata& metadata();
    // The page's and the settings section's components in the application's resources.
    [[nodiscard]] static QUrl pageComponent();
    [[nodiscard]] static QUrl settingsComponent();

    [[nodiscard]] pluginkit::PluginPage makeView() override;
    [[nodiscard]] std::optional<pluginkit::PluginPage> makeSettingsSection() override;
    [[nodiscard]] std::optional<pluginkit::PluginAction> primaryAction() const override;
    // Removes the safeguard list; the two last-run settings stay.
    std::optional<std::string> deleteStoredData() override;

    // The model, made now when it does not exist yet.
    [[nodiscard]] OptimizeModel& model() const;
    [[nodiscard]] bool hasModel() const noexcept { return m_model != nullptr; }

private:
    std::shared_ptr<pluginkit::PluginContext> m_context;
    std::shared_ptr<const OptimizeHost> m_host;
    mutable std::unique_ptr<OptimizeModel> m_model;
};

}  // namespace sorvi::optimize
