/*
 * Moves photos named by identifier through the photo library and records the outcome in the
 * cleanup history. The work is one background job that checks access, looks the assets up, deletes
 * them and then writes the event, stopping at the first step that cannot go on. Only a deletion
 * that went through is recorded.
 */
#include "plugin-host/HostPhotoLibrary.h"

#include "core/cleanup/CleanupHistory.h"
#include "platform/Random.h"
#include "plugin-kit/Background.h"

namespace sorvi::pluginhost {

using pluginkit::PhotoLibraryDeletionError;
using pluginkit::PhotoLibraryDeletionReceipt;

HostPhotoLibrary::HostPhotoLibrary(pluginkit::PluginID plugin,
                                   std::shared_ptr<const cleanup::CleanupHistoryStore> historyStore,
                                   std::shared_ptr<PhotoLibraryAccess> library)
    : m_plugin(std::move(plugin)), m_historyStore(std::move(historyStore)), m_library(std::move(library)) {}

pluginkit::PluginFuture<PhotoLibraryDeletionReceipt> HostPhotoLibrary::moveToRecentlyDeleted(
    std::vector<std::string> localIdentifiers, std::optional<std::int64_t> estimatedBytes) {
    // The job works on a copy of this object, so it does not depend on how long the original
    // lives.
    return pluginkit::runInBackground(
        [self = *this, ids = std::move(localIdentifiers), estimatedBytes] { return self.moveNow(ids, estimatedBytes); });
}

pluginkit::PluginResult<PhotoLibraryDeletionReceipt> HostPhotoLibrary::moveNow(
    const std::vector<std::string>& localIdentifiers, std::optional<std::int64_t> estimatedBytes) const {
    const auto requested = static_cast<std::int64_t>(localIdentifiers.size());
    // Answered before access is checked, so an empty request succeeds even without permission.
    if (requested == 0) return PhotoLibraryDeletionReceipt{0, 0};
    const auto access = m_library->authorization();
    if (access != PhotoLibraryAccess::Authorization::Authorized && access != PhotoLibraryAccess::Authorization::Limited)
        return PhotoLibraryDeletionError{PhotoLibraryDeletionError::Case::NotAuthorized, {}}.toPluginError();

    const std::vector<std::string> assets = m_library->fetchAssets(localIdentifiers);
    const auto found = static_cast<std::int64_t>(assets.size());
    // Identifiers that match nothing are not an error: five unknown ones give a receipt of 5
    // requested and 0 moved, with no history event.
    if (found == 0) return PhotoLibraryDeletionReceipt{requested, 0};

    if (const auto failure = m_library->deleteAssets(assets)) {
        // A refusal by the user gets its own case without text, so callers can tell it from a real
        // failure, which carries the library's description.
        if (failure->code == PhotoLibraryAccess::kUserCancelledCode)
            return PhotoLibraryDeletionError{PhotoLibraryDeletionError::Case::Declined, {}}.toPluginError();
        return PhotoLibraryDeletionError{PhotoLibraryDeletionError::Case::Failed, failure->description}.toPluginError();
    }

    // With 5 requested and 3 found, the event counts 3 succeeded, 0 failed and 2 skipped. The
    // caller's estimate is not reduced for the skipped ones, so it is recorded as an upper bound.
    const auto event = cleanup::CleanupHistoryEvent::withFields(
        platform::makeUuid(platform::UuidLetters::Upper), cleanup::historyTimeNow(), m_plugin.rawValue, found, 0,
        requested - found,
        estimatedBytes ? scan::AggregateReclaimable::upperBound(*estimatedBytes) : scan::AggregateReclaimable::unavailable(),
        std::nullopt, std::nullopt, scan::CleanupDestination::Trash, m_plugin.rawValue, cleanup::CleanupHistoryKind::Cleanup,
        std::nullopt, cleanup::CleanupHistoryRecovery::PhotosRecentlyDeleted);
    (void)m_historyStore->append(event);  // the photos are moved either way
    return PhotoLibraryDeletionReceipt{requested, found};
}

}  // namespace sorvi::pluginhost
