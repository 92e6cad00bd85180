/*
 * Carries one plugin's history calls to the shared store as background jobs. Each job captures the
 * store pointer by value and nothing of this object, so it can outlive it. Recording builds a full
 * event from the plugin's counts, while the other calls hand back what the store returns, with
 * failures of clear and export turned into plugin errors.
 */
#include "plugin-host/HostHistory.h"

#include "core/cleanup/CleanupHistory.h"
#include "platform/Random.h"
#include "plugin-kit/Background.h"

namespace sorvi::pluginhost {

namespace {

pluginkit::PluginError hostHistoryError(const platform::Error& error) {
    return pluginkit::PluginError::failed(error.describe(), HostHistory::kHistoryDomain, error.code);
}

}  // namespace

HostHistory::HostHistory(pluginkit::PluginID plugin, std::shared_ptr<const cleanup::CleanupHistoryStore> store)
    : m_plugin(std::move(plugin)), m_store(std::move(store)) {}

QFuture<void> HostHistory::record(pluginkit::PluginHistoryEntry entry) {
    return pluginkit::runInBackground([store = m_store, plugin = m_plugin.rawValue, entry] {
        // The id and time are made inside the job, so the time is that of the write, not of the
        // call. The size is marked unavailable, which is not the same as zero bytes.
        const auto event = cleanup::CleanupHistoryEvent::withFields(
            platform::makeUuid(platform::UuidLetters::Upper), cleanup::historyTimeNow(), plugin, entry.succeededCount,
            entry.failedCount, entry.skippedCount, scan::AggregateReclaimable::unavailable(), std::nullopt, std::nullopt,
            scan::CleanupDestination::Trash, plugin, cleanup::CleanupHistoryKind::System, std::nullopt,
            cleanup::CleanupHistoryRecovery::None);
        (void)store->append(event);  // a record the store cannot keep is dropped
    });
}

QFuture<std::vector<pluginkit::CleanupHistoryEvent>> HostHistory::entries() {
    return pluginkit::runInBackground(
        [store = m_store]() -> std::vector<pluginkit::CleanupHistoryEvent> { return store->load(); });
}

pluginkit::PluginFuture<bool> HostHistory::clear() {
    // The return type is spelled out because the two returns, an error and a bool, have different
    // types and could not be deduced.
    return pluginkit::runInBackground([store = m_store]() -> pluginkit::PluginResult<bool> {
        if (auto cleared = store->clear(); !cleared) return hostHistoryError(cleared.error());
        return true;
    });
}

pluginkit::PluginFuture<std::vector<std::uint8_t>> HostHistory::exportData() {
    return pluginkit::runInBackground(
        [store = m_store]() -> pluginkit::PluginResult<std::vector<std::uint8_t>> {
            auto exported = store->exportData();
            if (!exported) return hostHistoryError(exported.error());
            return std::vector<std::uint8_t>(exported.value().begin(), exported.value().end());
        });
}

}  // namespace sorvi::pluginhost
