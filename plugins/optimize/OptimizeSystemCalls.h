#pragma once

#include <set>
#include <string>
#include <utility>

#include "plugin-kit/PluginServices.h"

namespace sorvi::optimize {

// The system operation Optimize registers with the host: the maintenance steps of a preview
// run in report order, those in `skipping` left out, answered with the run's
// pluginkit::LocalOptimizeResult. It never fails: each step's failure is in the result.
struct MaintenanceCall {
    pluginkit::OptimizePreviewReport report;
    std::set<std::string> skipping;
};

inline constexpr const char* kRunMaintenance = "optimize.runMaintenance";

[[nodiscard]] inline pluginkit::SystemOperationCall maintenanceCall(pluginkit::OptimizePreviewReport report,
                                                                    std::set<std::string> skipping) {
    return {kRunMaintenance, pluginkit::PluginChange::RunsSystemCommands,
            pluginkit::SystemOperationValue::of(MaintenanceCall{std::move(report), std::move(skipping)})};
}

}  // namespace sorvi::optimize
