#pragma once

#include <memory>
#include <optional>

#include "plugin-kit/PluginContext.h"
#include "plugin-kit/PluginMetadata.h"

namespace sorvi::categorycleanup {

class CategoryCleanupModel;

// The Category Cleanup feature as the host sees it: its description, its page and its primary
// action. The model is made on the first page or primary-action read and lives as long as the
// plugin, so the last report, receipt and scan date survive leaving the page. No settings
// section, no background work, no routes.
class CategoryCleanupPlugin final : public pluginkit::PluginInstance {
public:
    explicit CategoryCleanupPlugin(std::shared_ptr<pluginkit::PluginContext> context);
    ~CategoryCleanupPlugin() override;

    [[nodiscard]] static const pluginkit::PluginMetadata& metadata();
    // The host's removal route for this feature's requests (payload: the category).
    static constexpr const char* removalRoute = "category-cleanup";
    // The page component's address in the application's resources.
    [[nodiscard]] static QUrl pageComponent();

    [[nodiscard]] pluginkit::PluginPage makeView() override;
    [[nodiscard]] std::optional<pluginkit::PluginAction> primaryAction() const override;

    // The model, made now when it does not exist yet.
    [[nodiscard]] CategoryCleanupModel& model() const;
    [[nodiscard]] bool hasModel() const noexcept { return m_model != nullptr; }

private:
    std::shared_ptr<pluginkit::PluginContext> m_context;
    mutable std::unique_ptr<CategoryCleanupModel> m_model;
};

}  // namespace sorvi::categorycleanup
