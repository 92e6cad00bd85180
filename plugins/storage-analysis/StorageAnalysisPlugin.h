#pragma once

#include <memory>
#include <optional>
#include <string>

#include "plugin-kit/PluginContext.h"
#include "plugin-kit/PluginMetadata.h"
#include "plugins/storage-analysis/AnalysisServices.h"

namespace sorvi::storageanalysis {

class StorageAnalysisModel;

// The Storage Analysis feature as the host sees it: its description, its page, its primary
// action, its routes (a folder to show) and the removal of its stored data (the analysis
// index). The model is made on the first page, primary-action read or route and lives as long
// as the plugin. No settings section, no background work.
class StorageAnalysisPlugin final : public pluginkit::PluginInstance {
public:
    StorageAnalysisPlugin(std::shared_ptr<pluginkit::PluginContext> context, std::shared_ptr<AnalysisServices> services);
    ~StorageAnalysisPlugin() override;

    [[nodiscard]] static const pluginkit::PluginMetadata& metadata();
    [[nodiscard]] static QUrl pageComponent();

    [[nodiscard]] pluginkit::PluginPage makeView() override;
    [[nodiscard]] std::optional<pluginkit::PluginAction> primaryAction() const override;
    std::optional<std::string> deleteStoredData() override;
    void open(const std::string& route) override;

    [[nodiscard]] StorageAnalysisModel& model() const;
    [[nodiscard]] bool hasModel() const noexcept { return m_model != nullptr; }

private:
    std::shared_ptr<pluginkit::PluginContext> m_context;
    std::shared_ptr<AnalysisServices> m_services;
    mutable std::unique_ptr<StorageAnalysisModel> m_model;
};

}  // namespace sorvi::storageanalysis
