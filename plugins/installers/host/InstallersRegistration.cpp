#include "plugins/installers/host/InstallersRegistration.h"

#include "core/app-previews/LocalInstallerPreview.h"
#include "platform/Paths.h"
#include "plugins/installers/InstallersModel.h"
#include "plugins/installers/InstallersPlugin.h"

namespace sorvi::features {

namespace {

// The installer preview of the run's home, in the run's home layout when it has one (the one
// every other scan of the run sees), worker first. A cancelled scan publishes nothing.
void installerScan(const engine::AppScanRun& run) {
    apppreviews::InstallerScanRequest request;
    request.home = run.home;
    request.cancellation = run.token;
    request.onProgress = [&run](std::int64_t count) { run.progressCount(count); };
    if (run.places.layout) request.layout = *run.places.layout;
    auto report = apppreviews::LocalInstallerPreview::snapshot(request);
    if (run.token->isCancelled()) return run.finish(false);
    const bool partial = report.inaccessibleItemCount() != 0;
    run.publish(std::move(report));
    run.finish(partial);
}

// The places of the current user's home, as the scan of that home searches them.
installers::InstallersModel::ScanContract installerScanContract() {
    installers::InstallersModel::ScanContract contract;
    contract.extensions = apppreviews::LocalInstallerPreview::scannedFileExtensions();
    const auto folders = platform::UserFolders::fromEnvironment(platform::processEnvironment());
    if (!folders) return contract;
    apppreviews::InstallerScanRequest request;
    request.home = folders->home;
    for (auto& place : apppreviews::LocalInstallerPreview::scanPlaces(request)) {
        contract.places.push_back({std::move(place.source), place.exists});
    }
    return contract;
}

}  // namespace

void registerInstallers(pluginhost::FeatureRegistry& registry) {
    registry.plugins.push_back(pluginhost::PluginRegistration::of<installers::InstallersPlugin>());
    registry.scans.add(engine::ScanKind::Case::Installers, installerScan);
    installers::InstallersModel::setScanContract(installerScanContract);
}

}  // namespace sorvi::features
