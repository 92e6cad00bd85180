#pragma once

#include <functional>
#include <memory>
#include <utility>

#include "plugin-kit/PluginContext.h"
#include "plugin-kit/PluginMetadata.h"

namespace sorvi::pluginhost {

// A catalogue entry: a plugin's metadata and the main-thread action that makes an instance of
// it from the context the host built for it. The instance owns the context from then on.
struct PluginRegistration {
    using Make = std::function<std::unique_ptr<pluginkit::PluginInstance>(std::shared_ptr<pluginkit::PluginContext>)>;

    pluginkit::PluginMetadata metadata;
    Make make;

    // The registration of a plugin type with a static `metadata()` and a constructor that
    // takes the context.
    template <typename Plugin>
    [[nodiscard]] static PluginRegistration of() {
        return {Plugin::metadata(), [](std::shared_ptr<pluginkit::PluginContext> context) {
                    return std::unique_ptr<pluginkit::PluginInstance>(std::make_unique<Plugin>(std::move(context)));
                }};
    }
};

}  // namespace sorvi::pluginhost
