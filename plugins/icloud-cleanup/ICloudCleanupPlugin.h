#pragma once

#include <memory>
#include <optional>

#include "plugin-kit/PluginContext.h"
#include "plugin-kit/PluginMetadata.h"

namespace sorvi::icloudcleanup {

class ICloudCleanupModel;
class ICloudFolderGrants;

// The iCloud Cleanup feature as the host sees it: its description, its page and its primary
// action. The model is made on the first page or primary-action read and lives as long as the
// plugin. Removing the plugin's data forgets the allowed folder. No settings section, no
// background work, no routes.
class ICloudCleanupPlugin final : public pluginkit::PluginInstance {
public:
    // `grants`: the host's keeper of the allowed folder.
    ICloudCleanupPlugin(std::shared_ptr<pluginkit::PluginContext> context, std::shared_ptr<ICloudFolderGrants> grants);
    ~ICloudCleanupPlugin() override;

    [[nodiscard]] static const pluginkit::PluginMetadata& metadata();
    // The host's removal route for this feature's requests (payload: std::string, the allowed
    // folder the paths lie in).
    static constexpr const char* removalRoute = "icloud";
    [[nodiscard]] static QUrl pageComponent();

    [[nodiscard]] pluginkit::PluginPage makeView() override;
    [[nodiscard]] std::optional<pluginkit::PluginAction> primaryAction() const override;
    std::optional<std::string> deleteStoredData() override;

    // The model, made now when it does not exist yet.
    [[nodiscard]] ICloudCleanupModel& model() const;
    [[nodiscard]] bool hasModel() const noexcept { return m_model != nullptr; }

private:
    std::shared_ptr<pluginkit::PluginContext> m_context;
    std::shared_ptr<ICloudFolderGrants> m_grants;
    mutable std::unique_ptr<ICloudCleanupModel> m_model;
};

}  // namespace sorvi::icloudcleanup
