#include "plugins/icloud-cleanup/host/ICloudCleanupRegistration.h"

#include "core/app-previews/ICloudAuthorizationStore.h"
#include "core/app-previews/ICloudFileCoordinator.h"
#include "core/app-previews/ICloudTrashCleanup.h"
#include "core/app-previews/LocalICloudCleanup.h"
#include "core/cleanup/CleanupProtectionList.h"
#include "platform/HomeLayout.h"
#include "platform/Paths.h"
#include "plugin-host/HostSettings.h"
#include "plugin-host/HostTrash.h"
#include "plugins/icloud-cleanup/ICloudCleanupPlugin.h"
#include "plugins/icloud-cleanup/host/HostICloudGrants.h"

namespace sorvi::features {

namespace {

using pluginhost::RemovalRouteContext;
using pluginhost::RemovalRouteResult;
using pluginkit::TrashRequest;
using scan::CleanupDestination;

// The listing of the allowed folder. A cancelled scan publishes nothing.
void iCloudCleanupScan(const engine::AppScanRun& run) {
    apppreviews::ICloudScanOptions options;
    options.cancellation = run.token;
    options.onProgress = [&run](const scan::ScanProgress& progress) { run.progress(progress); };
    auto report = apppreviews::LocalICloudCleanup::summary(*run.kind.path(), options);
    if (run.token->isCancelled()) return run.finish(false);
    const bool partial = report.inaccessibleItemCount() > 0;
    run.publish(std::move(report));
    run.finish(partial);
}

// The route's payload is std::string, the folder the request removes from. The folder the user
// allowed comes from the settings; the request's folder must be that very folder, so a plugin
// cannot widen what may be removed. Always into the Trash, whatever destination was asked.
RemovalRouteResult iCloudCleanupRemoval(const TrashRequest& request, CleanupDestination destination,
                                        const RemovalRouteContext& context) {
    const pluginhost::HostTrashEnvironment& environment = context.environment;
    const auto* folder = request.payloadAs<std::string>();
    if (folder == nullptr) return RemovalRouteResult::refusingAll(request, destination, "the request names no iCloud Drive folder");
    // iCloud Drive's place below the home, which the platform's layout does not give it.
    const platform::HomeLayout drive = icloudcleanup::HostICloudGrants::driveLayout(context.layout.home());
    const auto authorization = environment.defaults
                                   ? apppreviews::ICloudAuthorizationStore::resolve(*environment.defaults, drive)
                                   : std::nullopt;
    const auto protection = cleanup::CleanupProtectionList::current(environment.home, context.layout);
    apppreviews::ICloudTrashRequest iCloud;
    iCloud.paths = request.paths;
    iCloud.authorizedRoot = *folder;
    for (const auto& item : request.knownItems)
        if (item) iCloud.knownItems.emplace(item->path(), *item);  // the first item of a path wins
    iCloud.estimatedBytesBefore = request.estimatedBytes;
    iCloud.pluginID = context.plugin;
    const apppreviews::DirectFileCoordinator coordinator;
    const apppreviews::ICloudTrashServices services{authorization,   protection, *environment.planStore,
                                                    *environment.trash, coordinator, drive,
                                                    environment.capacity.get(), nullptr, nullptr};
    return {apppreviews::ICloudTrashCleanup::execute(iCloud, services), std::nullopt};
}

// The grant keeper of a plugin: the application's settings (the store behind the plugin's own
// settings) and this user's home.
std::shared_ptr<icloudcleanup::ICloudFolderGrants> iCloudCleanupGrants(const pluginkit::PluginContext& context) {
    const auto* settings = dynamic_cast<const pluginhost::HostSettings*>(context.settingsObject().get());
    const auto folders = platform::UserFolders::fromEnvironment(platform::processEnvironment());
    return std::make_shared<icloudcleanup::HostICloudGrants>(settings != nullptr ? settings->store() : nullptr,
                                                             folders ? folders.value().home : std::string());
}

}  // namespace

void registerICloudCleanup(pluginhost::FeatureRegistry& registry) {
    registry.plugins.push_back(pluginhost::PluginRegistration{
        icloudcleanup::ICloudCleanupPlugin::metadata(), [](std::shared_ptr<pluginkit::PluginContext> context) {
            auto grants = iCloudCleanupGrants(*context);
            return std::unique_ptr<pluginkit::PluginInstance>(
                std::make_unique<icloudcleanup::ICloudCleanupPlugin>(std::move(context), std::move(grants)));
        }});
    registry.scans.add(engine::ScanKind::Case::ICloud, iCloudCleanupScan);
    pluginhost::RemovalRoute route;
    route.sampledFolders = [](const TrashRequest& request, const pluginhost::HostTrashEnvironment&) {
        const auto* folder = request.payloadAs<std::string>();
        return folder != nullptr ? std::vector<std::string>{*folder} : std::vector<std::string>{};
    };
    route.remove = iCloudCleanupRemoval;
    registry.routes.add(icloudcleanup::ICloudCleanupPlugin::removalRoute, std::move(route));
}

}  // namespace sorvi::features
