#pragma once

#include <memory>
#include <string>

#include "core/app-previews/LocalOptimizePreview.h"
#include "core/app-previews/OptimizeSystemFacts.h"
#include "plugins/optimize/OptimizeHost.h"

namespace sorvi::features {

// The Optimize plugin's host over the core library: the catalogue, the preview of the given
// machine facts and the safeguard list below the given configuration folder. Stateless.
class LiveOptimizeHost final : public optimize::OptimizeHost {
public:
    struct Options {
        std::string configHome;  // $XDG_CONFIG_HOME (the list is <configHome>/sorvi/whitelist_optimize)
        apppreviews::OptimizeSystemFacts facts;
        apppreviews::OptimizeSizingRoad sizing = apppreviews::OptimizeSizingRoad::PreferWorker;
    };

    explicit LiveOptimizeHost(Options options) : m_options(std::move(options)) {}

    // This process's: the folders of its environment, the machine's facts, and the resolver
    // stand-in of the application's settings file while a test sets one.
    [[nodiscard]] static std::shared_ptr<const LiveOptimizeHost> forThisProcess();

    [[nodiscard]] std::vector<optimize::OptimizeStep> steps() const override;
    [[nodiscard]] pluginkit::PluginResult<optimize::OptimizePreviewReport> snapshot() const override;
    [[nodiscard]] std::string safeguardListPath() const override;
    [[nodiscard]] pluginkit::PluginResult<optimize::OptimizeWhitelistState> loadSafeguards() const override;
    [[nodiscard]] pluginkit::PluginStatus saveSafeguards(const optimize::OptimizeWhitelistState& state) const override;
    [[nodiscard]] pluginkit::PluginStatus deleteSafeguards() const override;

private:
    Options m_options;
};

}  // namespace sorvi::features
