#pragma once

#include "plugin-kit/PluginContext.h"
#include "plugin-kit/PluginMetadata.h"

namespace sorvi::featureprobe {

// A feature with a page and nothing else: what the registration test needs of a plugin.
class ProbePlugin final : public pluginkit::PluginInstance {
public:
    static constexpr const char* removalRoute = "feature-probe";

    explicit ProbePlugin(std::shared_ptr<pluginkit::PluginContext> context);

    [[nodiscard]] static const pluginkit::PluginMetadata& metadata();
    [[nodiscard]] pluginkit::PluginPage makeView() override;

private:
    std::shared_ptr<pluginkit::PluginContext> m_context;
};

}  // namespace sorvi::featureprobe
