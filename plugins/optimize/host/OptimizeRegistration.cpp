/*
 * Connects Optimize to the application's registry in two halves: a factory that builds the plugin
 * over its preview host, and an operation that runs the steps. The operation gathers its own
 * machine facts on each call, so the two share no facts object; the report and the skip set travel
 * inside the call.
 */
#include "plugins/optimize/host/OptimizeRegistration.h"

#include "core/app-previews/LocalOptimizeExecutor.h"
#include "core/app-previews/OptimizeSystemFacts.h"
#include "platform/CommandRunner.h"
#include "platform/Paths.h"
#include "plugins/optimize/OptimizePlugin.h"
#include "plugins/optimize/OptimizeSystemCalls.h"
#include "plugins/optimize/host/LiveOptimizeHost.h"

namespace sorvi::features {

namespace {

pluginkit::PluginResult<pluginkit::SystemOperationValue> runMaintenance(const pluginkit::SystemOperationValue& input,
                                                                        const pluginhost::SystemOperationContext& context) {
    const auto* call = input.as<optimize::MaintenanceCall>();
    if (call == nullptr) return pluginkit::PluginError::failed("The call names no maintenance.");
    apppreviews::OptimizeSystemFacts facts;
    // If the facts cannot be read, the default-constructed ones stay in use and the call goes on.
    if (auto current = apppreviews::OptimizeSystemFacts::current()) facts = std::move(current).value();
    // Assigned after the facts are read, so the cache folder of the call's context wins over the
    // path current() gave.
    facts.thumbnailCache = platform::appendComponent(context.folders.cacheHome, "thumbnails");
    if (context.settings != nullptr) facts = facts.withTestingSettings(*context.settings);
    platform::LinuxCommandRunner runner;
    const apppreviews::LocalOptimizeExecutor executor(apppreviews::LocalOptimizeExecutor::linuxCommandTable(facts), runner);
    return pluginkit::SystemOperationValue::of(executor.run(call->report, call->skipping));
}

}  // namespace

void registerOptimize(pluginhost::FeatureRegistry& registry) {
    registry.plugins.push_back(
        {optimize::OptimizePlugin::metadata(), [](std::shared_ptr<pluginkit::PluginContext> context) {
             return std::unique_ptr<pluginkit::PluginInstance>(
                 std::make_unique<optimize::OptimizePlugin>(std::move(context), LiveOptimizeHost::forThisProcess()));
         }});
    registry.systemOperations.add(optimize::kRunMaintenance,
                                  {pluginkit::PluginChange::RunsSystemCommands, runMaintenance});
}

}  // namespace sorvi::features
