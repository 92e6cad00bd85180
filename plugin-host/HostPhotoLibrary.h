#pragma once

#include <memory>

#include "plugin-host/PhotoLibraryAccess.h"
#include "plugin-kit/PluginServices.h"

namespace sorvi::cleanup {
class CleanupHistoryStore;
}

namespace sorvi::pluginhost {

// Moves photos to the library's Recently Deleted album and records each run that changed the
// library in the cleanup history. No identifiers: (0, 0) at once. Without read-and-write
// access: notAuthorized, the library untouched (always so on this platform). Identifiers that
// match no asset count as requested and skipped. A change the user cancelled: declined; any
// other failure: failed with the library's text; neither writes history. Runs off the
// main thread (pluginkit::runInBackground).
class HostPhotoLibrary final : public pluginkit::PluginPhotoLibrary {
public:
    HostPhotoLibrary(pluginkit::PluginID plugin, std::shared_ptr<const cleanup::CleanupHistoryStore> historyStore,
                     std::shared_ptr<PhotoLibraryAccess> library = std::make_shared<UnavailablePhotoLibrary>());

    [[nodiscard]] pluginkit::PluginFuture<pluginkit::PhotoLibraryDeletionReceipt> moveToRecentlyDeleted(
        std::vector<std::string> localIdentifiers, std::optional<std::int64_t> estimatedBytes) override;

    // The same, on the calling thread.
    [[nodiscard]] pluginkit::PluginResult<pluginkit::PhotoLibraryDeletionReceipt> moveNow(
        const std::vector<std::string>& localIdentifiers, std::optional<std::int64_t> estimatedBytes) const;

private:
    pluginkit::PluginID m_plugin;
    std::shared_ptr<const cleanup::CleanupHistoryStore> m_historyStore;
    std::shared_ptr<PhotoLibraryAccess> m_library;
};

}  // namespace sorvi::pluginhost
