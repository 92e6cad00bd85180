#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "plugin-kit/PluginContext.h"
#include "plugin-kit/PluginMetadata.h"

namespace sorvi::platform {
class PhotoLibrary;
}

namespace sorvi::photocleanup {

class PhotoCleanupModel;

// The Photo Cleanup feature as the host sees it: its description, its page and the primary
// action that starts a scan. The model is made on the first page or primary-action read and
// lives as long as the plugin. No settings section, no background work, no routes.
class PhotoCleanupPlugin final : public pluginkit::PluginInstance {
public:
    // `library` null: the platform has no photo library. `defaultFolders`: the folders offered
    // while none is stored.
    PhotoCleanupPlugin(std::shared_ptr<pluginkit::PluginContext> context,
                       std::shared_ptr<const platform::PhotoLibrary> library, std::vector<std::string> defaultFolders);
    ~PhotoCleanupPlugin() override;

    [[nodiscard]] static const pluginkit::PluginMetadata& metadata();
    [[nodiscard]] static QUrl pageComponent();

    [[nodiscard]] pluginkit::PluginPage makeView() override;
    [[nodiscard]] std::optional<pluginkit::PluginAction> primaryAction() const override;

    [[nodiscard]] PhotoCleanupModel& model() const;
    [[nodiscard]] bool hasModel() const noexcept { return m_model != nullptr; }

private:
    std::shared_ptr<pluginkit::PluginContext> m_context;
    std::shared_ptr<const platform::PhotoLibrary> m_library;
    std::vector<std::string> m_defaultFolders;
    mutable std::unique_ptr<PhotoCleanupModel> m_model;
};

}  // namespace sorvi::photocleanup
