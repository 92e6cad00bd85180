#pragma once

#include <memory>
#include <optional>

#include "plugin-kit/PluginContext.h"
#include "plugin-kit/PluginMetadata.h"

namespace sorvi::smartclean {

class SmartCleanModel;

// The Smart Clean feature as the host sees it: its description, its page and its primary
// action. The model is made on the first page or primary-action read and lives as long as the
// plugin, so the last report and receipt survive leaving the page. No settings section, no
// background work, no routes.
class SmartCleanPlugin final : public pluginkit::PluginInstance {
public:
    explicit SmartCleanPlugin(std::shared_ptr<pluginkit::PluginContext> context);
    ~SmartCleanPlugin() override;

    // The removal route the feature registers; its requests carry the reviewed preview report.
    static constexpr const char* removalRoute = "smart-clean";

    [[nodiscard]] static const pluginkit::PluginMetadata& metadata();
    // The page component's address in the application's resources.
    [[nodiscard]] static QUrl pageComponent();

    [[nodiscard]] pluginkit::PluginPage makeView() override;
    [[nodiscard]] std::optional<pluginkit::PluginAction> primaryAction() const override;

    // The model, made now when it does not exist yet.
    [[nodiscard]] SmartCleanModel& model() const;
    [[nodiscard]] bool hasModel() const noexcept { return m_model != nullptr; }

private:
    std::shared_ptr<pluginkit::PluginContext> m_context;
    mutable std::unique_ptr<SmartCleanModel> m_model;
};

}  // namespace sorvi::smartclean
