#pragma once

// For tests that link the application's registered features (SorviFeatureRegistrations).
#include <algorithm>
#include <vector>

#include "plugin-host/FeatureRegistry.h"

namespace sorvi::appmodel::testing {

// The application's registered plugins, each with its own metadata and no factory: the model
// knows them (install state, order, market) and never makes an instance. A registration in
// `replacing` takes the place of the one with its identifier (or joins the list).
inline std::vector<pluginhost::PluginRegistration> builtInPlugins(std::vector<pluginhost::PluginRegistration> replacing = {}) {
    std::vector<pluginhost::PluginRegistration> registrations = pluginhost::registeredFeatures().plugins;
    for (auto& registration : registrations) registration.make = nullptr;
    for (auto& replacement : replacing) {
        const auto same = std::find_if(registrations.begin(), registrations.end(), [&replacement](const auto& registration) {
            return registration.metadata.id == replacement.metadata.id;
        });
        if (same == registrations.end()) {
            registrations.push_back(std::move(replacement));
        } else {
            *same = std::move(replacement);
        }
    }
    return registrations;
}

}  // namespace sorvi::appmodel::testing
