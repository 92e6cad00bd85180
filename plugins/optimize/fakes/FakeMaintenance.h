#pragma once

#include <set>
#include <string>
#include <utility>

#include "plugin-kit/fakes/FakeServices.h"
#include "plugins/optimize/OptimizeSystemCalls.h"

namespace sorvi::optimize {

// Answers the maintenance operation of `system` as the executor would without running
// anything: skipped entries by the call's set; an entry that is not safe is unavailable; an
// entry named in `failing` failed; every other entry completed.
inline void answerMaintenance(pluginkit::FakeSystem& system, std::set<std::string> failing = {}) {
    system.answer(kRunMaintenance, [failing = std::move(failing)](const pluginkit::SystemOperationCall& call)
                                       -> pluginkit::PluginResult<pluginkit::SystemOperationValue> {
        const auto* input = call.input.as<MaintenanceCall>();
        if (input == nullptr) return pluginkit::PluginError::failed("The call names no maintenance.");
        LocalOptimizeResult result;
        for (const auto& entry : input->report.entries) {
            if (input->skipping.contains(entry.id)) result.skipped.push_back(entry);
            else if (!entry.safe) result.unavailable.push_back(entry);
            else if (failing.contains(entry.id)) result.failed.push_back(entry);
            else result.completed.push_back(entry);
        }
        return pluginkit::SystemOperationValue::of(std::move(result));
    });
}

}  // namespace sorvi::optimize
