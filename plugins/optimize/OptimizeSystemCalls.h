#pragma once

#include <set>
#include <string>
#include <utility>

#include "core/app-previews/LocalOptimizeResult.h"
#include "core/app-previews/OptimizePreviewReport.h"
#include "plugin-kit/SystemOperation.h"

namespace sorvi::optimize {

using apppreviews::LocalOptimizeResult;
using apppreviews::OptimizePreviewReport;

// The system operation Optimize registers with the host: the maintenance steps of a preview
// run in report order, those in `skipping` left out, answered with the run's
// LocalOptimizeResult. It never fails: each step's failure is in the result.
struct MaintenanceCall {
    OptimizePreviewReport report;
    std::set<std::string> skipping;
};

inline constexpr const char* kRunMaintenance = "optimize.runMaintenance";

[[nodiscard]] inline pluginkit::SystemOperationCall maintenanceCall(OptimizePreviewReport report,
                                                                    std::set<std::string> skipping) {
    return {kRunMaintenance, pluginkit::PluginChange::RunsSystemCommands,
            pluginkit::SystemOperationValue::of(MaintenanceCall{std::move(report), std::move(skipping)})};
}

}  // namespace sorvi::optimize
