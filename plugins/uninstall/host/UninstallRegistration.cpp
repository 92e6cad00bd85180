/*
 * Connects the uninstall plugin to the host: its scan, its removal route and the two operations
 * that disable and restore a login item. A removal runs in two passes over one shared receipt. The
 * applications go first, through Flatpak or the guarded removal, and the receipt then tells which
 * of them are gone. That decides for the second pass whether the parts listed with an application
 * are removed or skipped. Successful removals and login item changes drop the cached preview, so
 * that a later scan does not show the old state.
 */
#include "plugins/uninstall/host/UninstallRegistration.h"

#include <cerrno>
#include <set>

#include "core/app-previews/FlatpakUninstaller.h"
#include "core/app-previews/LaunchAgentManager.h"
#include "core/app-previews/UninstallPreview.h"
#include "platform/Paths.h"
#include "platform/TreeWalker.h"
#include "plugin-host/HostTrash.h"
#include "plugins/uninstall/UninstallPlugin.h"
#include "plugins/uninstall/UninstallSystemCalls.h"

namespace sorvi::features {

namespace {

using pluginhost::RemovalRouteContext;
using pluginhost::RemovalRouteResult;
using pluginkit::TrashRequest;
using scan::CleanupDestination;

// The uninstall preview of the current user's home, the scanning worker preferred.
void uninstallScan(const engine::AppScanRun& run) {
    const auto progress = [&run](const scan::ScanProgress& value) { run.progress(value); };
    auto report = apppreviews::UninstallPreviewService::snapshot(run.token, progress);
    // The token is checked again after the snapshot returns: a cancelled run drops its report and
    // publishes nothing, but still has to finish.
    if (run.token->isCancelled()) return run.finish(false);
    run.publish(std::move(report));
    run.finish(false);
}

// Records the outcome of one path that this route settles itself, without a removal call. The
// counters and the item list must move together, because the second pass of uninstallRoutes reads
// the items and uninstallRemoval reads succeededCount.
void answer(cleanup::CleanupExecutionReceipt& receipt, const std::string& path, cleanup::CleanupItemResult result,
            std::optional<std::string> reason) {
    ++receipt.requestedCount;
    if (result == cleanup::CleanupItemResult::Succeeded) ++receipt.succeededCount;
    if (result == cleanup::CleanupItemResult::Skipped) ++receipt.skippedCount;
    if (result == cleanup::CleanupItemResult::Failed) ++receipt.failedCount;
    receipt.itemReceipts.push_back({path, result, std::move(reason)});
}

// Flatpak's uninstall of one application folder, answered with the route's own reasons.
void uninstallFlatpak(const apppreviews::FlatpakUninstaller& flatpak, const std::string& path,
                      cleanup::CleanupExecutionReceipt& receipt) {
    // A path inside the installation that yields no application id is not something Flatpak can
    // uninstall by name, so it is skipped with its own reason and nothing is run.
    const auto id = flatpak.applicationId(path);
    if (!id) {
        answer(receipt, path, cleanup::CleanupItemResult::Skipped, uninstall::kReasonFlatpakPart);
        return;
    }
    // A missing command is turned into an ENOENT error here, so it passes through the same switch
    // as a failed run and gets the reason for a missing Flatpak.
    const platform::Status done = flatpak.isAvailable() ? flatpak.uninstall(*id)
                                                        : platform::Status(platform::Error{ENOENT, "flatpak", *id, ""});
    if (done) {
        answer(receipt, path, cleanup::CleanupItemResult::Succeeded, std::nullopt);
        return;
    }
    const platform::Error& error = done.error();
    std::string reason;
    switch (error.code) {
        case ENOENT: reason = uninstall::kReasonFlatpakMissing; break;
        case ETIMEDOUT: reason = uninstall::kReasonFlatpakTimedOut; break;
        case ESRCH: reason = uninstall::kReasonFlatpakNotInstalled; break;
        case EACCES: reason = uninstall::kReasonFlatpakNotPermitted; break;
        case EBUSY: reason = uninstall::kReasonFlatpakRunning; break;
        // An unlisted code keeps the error's message after a fixed prefix, which lets
        // UninstallTexts::receiptReason translate the lead and quote the rest.
        default: reason = std::string(uninstall::kReasonFlatpakFailedPrefix) + error.message; break;
    }
    answer(receipt, path, cleanup::CleanupItemResult::Failed, std::move(reason));
}

// Narrows a request to some of its paths and keeps its other fields. The payload is cleared
// because it describes the whole uninstall, not this share of it.
TrashRequest withPaths(const TrashRequest& request, std::vector<std::string> paths) {
    TrashRequest part = request;
    part.paths = std::move(paths);
    part.payload.reset();
    return part;
}

// An uninstall of the request's applications, then of what goes with them (see
// UninstallRemoval). Without the payload, every path goes as an unrouted request's would.
RemovalRouteResult uninstallRoutes(const TrashRequest& request, CleanupDestination destination,
                                   const RemovalRouteContext& context) {
    const auto* removal = request.payloadAs<uninstall::UninstallRemoval>();
    if (removal == nullptr) return pluginhost::unroutedRemoval(request, destination, context);
    const std::set<std::string> requested(request.paths.begin(), request.paths.end());
    const auto* flatpak = context.environment.flatpak.get();

    RemovalRouteResult routed;
    cleanup::CleanupExecutionReceipt& receipt = routed.receipt;
    receipt.destination = destination;
    receipt.estimatedBytesBefore = request.estimatedBytes;

    // The applications themselves.
    std::vector<std::string> links;
    std::vector<std::string> files;
    std::set<std::string> applications;
    for (const auto& app : removal->apps) {
        // An application counts only when the request names its path too, and a second payload
        // entry with the same path is not removed twice. From here on, `applications` holds just
        // the ones this request handles.
        if (!requested.contains(app.path) || !applications.insert(app.path).second) continue;
        if (flatpak != nullptr && flatpak->isWithinInstallation(app.path)) {
            // Flatpak applications are uninstalled at once, inside the loop, so their receipts
            // come before those of the links and files batched below.
            uninstallFlatpak(*flatpak, app.path, receipt);
        } else if (const auto status = platform::lstatPath(app.path); status && status->isSymbolicLink()) {
            links.push_back(app.path);  // an AppImage link: the link goes, never what it leads to
        } else {
            // A path whose status can't be read also lands here, so the guarded removal still
            // gives it an answer in the receipt.
            files.push_back(app.path);
        }
    }
    // Links and files need separate calls because the last argument, which has the link itself
    // removed, holds for a whole batch.
    if (!links.empty()) receipt.join(pluginhost::guardedRemoval(withPaths(request, links), destination, context, true).receipt);
    if (!files.empty()) receipt.join(pluginhost::guardedRemoval(withPaths(request, files), destination, context).receipt);
    // This must be read before any part is answered, while the receipt holds only applications.
    // Paths are compared as exact strings, so a failed or skipped application is simply absent
    // from the set.
    std::set<std::string> gone;
    for (const auto& item : receipt.itemReceipts) {
        if (item.result == cleanup::CleanupItemResult::Succeeded) gone.insert(item.path);
    }

    // Then the parts of each application that is gone; an application that stayed keeps all of
    // its parts. A part that is a link (a desktop entry the user linked in) goes as the link.
    std::set<std::string> kept;
    // A part shared by two applications can be in both sets. If A is gone and B stayed, and both
    // list ~/.config/krita, the path is in `parts` and in `kept`; the loop below asks `kept`
    // first, so B does not lose it.
    std::set<std::string> parts;
    for (const auto& app : removal->apps) {
        if (!applications.contains(app.path)) continue;
        (gone.contains(app.path) ? parts : kept).insert(app.parts.begin(), app.parts.end());
    }
    // Only paths of the request are walked, so a part that the payload lists but the request
    // leaves out is not touched.
    std::vector<std::string> linkedParts;
    std::vector<std::string> rest;
    for (const auto& path : request.paths) {
        if (applications.contains(path)) continue;
        const auto status = platform::lstatPath(path);
        if (kept.contains(path)) {
            // A part already gone is told as gone, as the road tells it: nothing of it was kept.
            const bool missing = !status && status.error().code == ENOENT;
            // Example: a running Flatpak application with two existing parts gives three
            // requested, one failed (the application) and two skipped (its parts).
            answer(receipt, path, cleanup::CleanupItemResult::Skipped,
                   missing ? scan::ReceiptReasons::stored(scan::ReceiptReason::Missing) : uninstall::kReasonAppStayed);
        } else if (parts.contains(path) && status && status->isSymbolicLink()) {
            linkedParts.push_back(path);
        } else {
            // Takes the ordinary parts of removed applications, and also paths that belong to no
            // handled application; those are treated as in an unrouted request, even when they are
            // links.
            rest.push_back(path);
        }
    }
    if (!linkedParts.empty()) {
        receipt.join(pluginhost::guardedRemoval(withPaths(request, linkedParts), destination, context, true).receipt);
    }
    if (!rest.empty()) receipt.join(pluginhost::unroutedRemoval(withPaths(request, rest), destination, context).receipt);
    return routed;
}

// What moved no longer lies where the cached preview saw it.
RemovalRouteResult uninstallRemoval(const TrashRequest& request, CleanupDestination destination,
                                    const RemovalRouteContext& context) {
    RemovalRouteResult routed = uninstallRoutes(request, destination, context);
    // One success is enough, even when other paths failed or were skipped. With none, the cached
    // preview is kept.
    if (routed.receipt.succeededCount > 0) apppreviews::LocalUninstallPreview::invalidateCache();
    return routed;
}

using LoginItemChange = apppreviews::AppLaunchAgentResult (apppreviews::AppLaunchAgentManager::*)(
    std::string_view, std::string_view) const;

// Builds the operation for both disabling and restoring: `change` is the manager method to call,
// so the checks and error handling are shared. The manager is made anew on each call, from the
// context of that call.
pluginhost::SystemOperation loginItemOperation(LaunchAgentManagerFor managerFor, LoginItemChange change) {
    pluginhost::SystemOperation operation;
    operation.change = pluginkit::PluginChange::ModifiesSystemConfiguration;
    operation.perform = [managerFor = std::move(managerFor), change](const pluginkit::SystemOperationValue& input,
                                                                     const pluginhost::SystemOperationContext& context)
        -> pluginkit::PluginResult<pluginkit::SystemOperationValue> {
        const auto* call = input.as<uninstall::LoginItemCall>();
        if (call == nullptr) return pluginkit::PluginError::failed("The call names no login item.", uninstall::kLoginItemDomain);
        const apppreviews::AppLaunchAgentManager manager = managerFor(context);
        const apppreviews::AppLaunchAgentResult result = (manager.*change)(call->label, call->path);
        // A failed change returns before the cache is dropped, and the error's kind travels on as
        // the numeric code.
        if (!result.ok()) {
            return pluginkit::PluginError::failed(result.error().errorDescription(), uninstall::kLoginItemDomain,
                                                  static_cast<int>(result.error().kind));
        }
        // The item no longer lies where the cached uninstall preview saw it.
        apppreviews::LocalUninstallPreview::invalidateCache();
        return pluginkit::SystemOperationValue::of(result.value());
    };
    return operation;
}

}  // namespace

void addLoginItemOperations(pluginhost::SystemOperations& operations, LaunchAgentManagerFor managerFor) {
    operations.add(uninstall::kDisableLoginItem,
                   loginItemOperation(managerFor, &apppreviews::AppLaunchAgentManager::disable));
    // The factory is moved only in this last use; the operation above needed its own copy.
    operations.add(uninstall::kRestoreLoginItem,
                   loginItemOperation(std::move(managerFor), &apppreviews::AppLaunchAgentManager::restore));
}

void registerUninstall(pluginhost::FeatureRegistry& registry) {
    addLoginItemOperations(registry.systemOperations, [](const pluginhost::SystemOperationContext& context) {
        // The same system autostart folders the scan reads: an entry overriding one of them is
        // kept in place, hidden, when disabled.
        return apppreviews::AppLaunchAgentManager(
            apppreviews::UninstallHomeLayout::linuxDesktop(context.folders)
                .withSystemAutostartFolders(
                    apppreviews::UninstallHomeLayout::systemAutostartFoldersOf(platform::processEnvironment())),
            std::nullopt);
    });
    registry.plugins.push_back(pluginhost::PluginRegistration::of<uninstall::UninstallPlugin>());
    registry.scans.add(engine::ScanKind::Case::Uninstall, uninstallScan);
    pluginhost::RemovalRoute route;
    // Gives one parent folder per requested path, in request order, so two paths in the same
    // folder list it twice. Paths are standardized before the parent is taken.
    route.sampledFolders = [](const TrashRequest& request, const pluginhost::HostTrashEnvironment&) {
        std::vector<std::string> folders;
        for (const auto& path : request.paths) folders.push_back(platform::parentPath(platform::standardizePath(path)));
        return folders;
    };
    route.remove = uninstallRemoval;
    registry.routes.add(uninstall::UninstallPlugin::removalRoute, std::move(route));
}

}  // namespace sorvi::features
