#pragma once

#include <memory>
#include <optional>

#include "plugin-kit/PluginContext.h"
#include "plugin-kit/PluginMetadata.h"

namespace sorvi::duplicates {

class DuplicatesModel;

// The Duplicates feature as the host sees it: its description, its page and its primary action.
// The model is made on the first page or primary-action read and lives as long as the plugin.
// No settings, no stored data, no background work, no routes.
class DuplicatesPlugin final : public pluginkit::PluginInstance {
public:
    explicit DuplicatesPlugin(std::shared_ptr<pluginkit::PluginContext> context);
    ~DuplicatesPlugin() override;

    [[nodiscard]] static const pluginkit::PluginMetadata& metadata();
    // The host's removal route for this feature's requests; payload: the report's groups
    // (std::vector<apppreviews::DuplicateGroup>) as the page showed them.
    static constexpr const char* removalRoute = "duplicates";
    [[nodiscard]] static QUrl pageComponent();

    [[nodiscard]] pluginkit::PluginPage makeView() override;
    [[nodiscard]] std::optional<pluginkit::PluginAction> primaryAction() const override;

    [[nodiscard]] DuplicatesModel& model() const;
    [[nodiscard]] bool hasModel() const noexcept { return m_model != nullptr; }

private:
    std::shared_ptr<pluginkit::PluginContext> m_context;
    mutable std::unique_ptr<DuplicatesModel> m_model;
};

}  // namespace sorvi::duplicates
