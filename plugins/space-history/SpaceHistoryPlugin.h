#pragma once

#include <memory>
#include <optional>

#include "plugin-kit/PluginContext.h"
#include "plugin-kit/PluginMetadata.h"
#include "plugin-kit/PluginSubscription.h"

namespace sorvi::spacehistory {

class SpaceHistoryModel;

// The Space History feature as the host sees it: its description (it declares no change), its
// page, the primary action that records a snapshot, and, while started, one subscription to the
// free-space samples that feeds the daily recording. The model is made on the first page,
// primary-action, start or data-removal call and lives as long as the plugin.
class SpaceHistoryPlugin final : public pluginkit::PluginInstance {
public:
    explicit SpaceHistoryPlugin(std::shared_ptr<pluginkit::PluginContext> context);
    ~SpaceHistoryPlugin() override;

    [[nodiscard]] static const pluginkit::PluginMetadata& metadata();
    // The page component's address in the application's resources.
    [[nodiscard]] static QUrl pageComponent();

    [[nodiscard]] pluginkit::PluginPage makeView() override;
    [[nodiscard]] std::optional<pluginkit::PluginAction> primaryAction() const override;
    void start() override;
    void stop() override;
    std::optional<std::string> deleteStoredData() override;

    // The model, made now when it does not exist yet.
    [[nodiscard]] SpaceHistoryModel& model() const;
    [[nodiscard]] bool hasModel() const noexcept { return m_model != nullptr; }
    [[nodiscard]] bool isSubscribed() const noexcept { return m_dailySnapshots != nullptr; }

private:
    std::shared_ptr<pluginkit::PluginContext> m_context;
    mutable std::unique_ptr<SpaceHistoryModel> m_model;
    std::shared_ptr<pluginkit::PluginSubscription> m_dailySnapshots;
};

}  // namespace sorvi::spacehistory
