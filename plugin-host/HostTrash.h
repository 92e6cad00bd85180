#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/PlaceAnswers.h"
#include "plugin-host/RemovalRoutes.h"
#include "plugin-kit/TrashRequest.h"

namespace sorvi::platform {
class HomeLayout;
class SettingsStore;
class Trash;
}  // namespace sorvi::platform
namespace sorvi::scan {
class VolumeCapacitySampling;
}
namespace sorvi::cleanup {
class CleanupHistoryStore;
class CleanupPlanStore;
}  // namespace sorvi::cleanup

namespace sorvi::apppreviews {
class FlatpakUninstaller;
}

namespace sorvi::pluginhost {

// What a removal works with on this machine. The application fills it for the current user;
// tests give temporary folders. Without the plan store or the Trash nothing is removed (every
// path fails with its reason); without a sampler no free space is sampled; without settings no
// iCloud Drive folder is granted. Everything is shared with the removals that run (a removal
// holds them until it ends).
struct HostTrashEnvironment {
    std::string home;                                               // the user's home folder
    std::shared_ptr<const cleanup::CleanupPlanStore> planStore;     // where plans are sealed
    std::shared_ptr<platform::Trash> trash;                         // the freedesktop Trash
    std::shared_ptr<const scan::VolumeCapacitySampling> capacity;   // free-space samples
    // The application's settings, where the user's iCloud Drive grant is kept.
    std::shared_ptr<const platform::SettingsStore> defaults;
    // The run's one home layout: where the Smart Clean rows, iCloud Drive and the protection
    // list's counterparts lie. None: the layout of `home` with the XDG folders at their defaults.
    std::shared_ptr<const platform::HomeLayout> layout;
    // The user's Flatpak installation: its application folders are removed with Flatpak's own
    // uninstall, and nothing else inside it is ever moved. None: no Flatpak road.
    std::shared_ptr<const apppreviews::FlatpakUninstaller> flatpak;
    // The removal routes the features registered. None: the host's built-in ones
    // (RemovalRoutes::builtIn).
    std::shared_ptr<const RemovalRoutes> routes;
    // Whether the user may take entries out of a folder, as the listings' pre-check asks it
    // (cleanup::RemovalPreCheck::FolderPermission). None: the system's answer for this process.
    std::function<bool(const std::string& folder)> removalPermission;
    // Whether a move out of a folder finds a Trash for the user on that folder's disk, as the
    // listings' pre-check asks it (cleanup::RemovalPreCheck::TrashPresence). None: the system's
    // answer for this home.
    std::function<bool(const std::string& folder)> trashPresence;
    // How long each requested path waits for its disk to answer before it stays, told "the disk
    // did not answer" (platform::PlaceAnswers). Tests shorten it.
    std::chrono::milliseconds placeAnswerDeadline = platform::kPlaceAnswerDeadline;
};

// The host's trash and deletion service for one plugin. A removal asked for off the main thread
// (a task body) runs on the caller's thread before the call returns; one asked for on the main
// thread runs in the background (the main thread never waits). Every removal is routed: a request naming a removal route to that route
// (see RemovalRoutes; a route nobody registered fails every path); a path inside the user's Flatpak installation to Flatpak's uninstall (an
// application's folder) or a refusal (anything else there); every other request to the guarded road (allowed roots, protected paths, the
// protection list, a sealed plan re-checked before each removal) into the freedesktop Trash or,
// for the permanent destination, through the fd-relative removal layer. Free space is sampled
// before and after; a run with at least one requested item appends one cleanup-history event
// (the store's lock serialises appends of concurrent removals). The successful estimate is
// what the host measured of the removed paths before removing them, never the plugin's own
// figures. Per-path refusals are item receipts, and what the plugin held back itself
// (TrashRequest::heldBack) is told beside them, in the receipt and its history event; the call
// never fails. The request's own
// `afterRecord` runs right after the history event is written, on the removing thread and under
// the same exit hold, so an application that quits meanwhile still gets both records.
// `onRecorded` runs on the main thread after every call: before the receipt is delivered to a
// caller on the main thread; a caller off it (a task body) gets the receipt on its own thread.
// The request's progress is told after each planned item. A request that stops between items at
// a quit (RemovalAtQuit::StopBetweenItems) has its items not begun skipped once the application
// quits, and what was done recorded as usual, so the quit waits for one item, not the whole removal.
// Each requested path's disk is asked first, bounded (HostTrashEnvironment::placeAnswerDeadline):
// a path whose disk does not answer in time (a share that stopped answering) is neither measured,
// sampled nor removed: it stays, skipped "the disk did not answer"; the others go. The request's
// stopRequested (a task's cancel) and a quit ends such a wait at once, as it stops between items.
class HostTrash final : public pluginkit::PluginTrash, public pluginkit::PluginDeletion {
public:
    using PreferredDestination = std::function<scan::CleanupDestination()>;

    HostTrash(pluginkit::PluginID plugin, std::shared_ptr<const cleanup::CleanupHistoryStore> historyStore,
              HostTrashEnvironment environment, PreferredDestination preferredDestination,
              std::function<void()> onRecorded);

    // The application's provider: "trash" in the setting "cleanupDestination" gives the Trash,
    // anything else (or nothing) permanent deletion. Read afresh on every call.
    [[nodiscard]] static PreferredDestination destinationSetting(std::shared_ptr<const platform::SettingsStore> settings);

    using pluginkit::PluginTrash::moveToTrash;
    [[nodiscard]] pluginkit::PluginFuture<pluginkit::CleanupExecutionReceipt> moveToTrash(
        const pluginkit::TrashRequest& request) override;
    // The guarded road's pre-check for the user's home: its Trash roots, the folders'
    // permissions (the environment's removalPermission) and the disks' Trash; its refusals()
    // answer the permanent destination too (the same roots, no Trash question).
    [[nodiscard]] std::optional<cleanup::RemovalPreCheck> listingPreCheck() const override;
    [[nodiscard]] scan::CleanupDestination preferredDestination() const override;
    [[nodiscard]] pluginkit::PluginFuture<pluginkit::CleanupExecutionReceipt> remove(
        const pluginkit::TrashRequest& request, scan::CleanupDestination destination) override;

    // The removal itself, synchronous, on the calling thread (exposed for tests and for callers
    // already off the main thread). Does not call `onRecorded`.
    [[nodiscard]] pluginkit::CleanupExecutionReceipt removeNow(const pluginkit::TrashRequest& request,
                                                               scan::CleanupDestination destination) const;

private:
    pluginkit::PluginID m_plugin;
    std::shared_ptr<const cleanup::CleanupHistoryStore> m_historyStore;
    HostTrashEnvironment m_environment;
    PreferredDestination m_preferred;
    std::function<void()> m_onRecorded;
};

}  // namespace sorvi::pluginhost
