/*
 * Reads, measures and changes the storage history, building a short-lived store over the same file
 * for each load, append or clear, so no snapshots are kept here between calls. For a clear to turn
 * away a snapshot measured before it, the caller takes generation() before capture and hands that
 * number to append.
 */
#include "plugin-host/HostStorageHistory.h"

#include "core/system-status/StorageHistoryStore.h"
#include "platform/HomeLayout.h"

namespace sorvi::pluginhost {

namespace {

pluginkit::PluginError storageHistoryError(const platform::Error& error) {
    return pluginkit::PluginError::failed(error.describe(), HostStorageHistory::kStorageHistoryDomain, error.code);
}

}  // namespace

HostStorageHistory::HostStorageHistory(std::string fileLocation, std::string home,
                                       std::shared_ptr<const platform::HomeLayout> layout)
    : m_fileLocation(std::move(fileLocation)), m_home(std::move(home)), m_layout(std::move(layout)) {}

std::vector<pluginkit::StorageHistorySnapshot> HostStorageHistory::load() {
    return status::StorageHistoryStore(m_fileLocation).load();
}

std::vector<status::StorageHistoryPlace> HostStorageHistory::places() const {
    // Tested before the layout, so an empty home gives no places even when a layout was supplied.
    if (m_home.empty()) return {};
    if (m_layout) return status::StorageHistoryPlace::tracked(*m_layout);
    return status::StorageHistoryPlace::tracked(platform::HomeLayout::forHome(m_home));
}

pluginkit::PluginResult<pluginkit::StorageHistorySnapshot> HostStorageHistory::capture(
    std::chrono::system_clock::time_point now) {
    if (m_home.empty()) return pluginkit::PluginError::failed("No home folder to measure.", kStorageHistoryDomain);
    if (m_layout) return status::StorageHistorySampler::capture(*m_layout, now);
    return status::StorageHistorySampler::capture(m_home, now);
}

pluginkit::PluginResult<bool> HostStorageHistory::append(const pluginkit::StorageHistorySnapshot& snapshot,
                                                         std::uint64_t generation) {
    std::lock_guard lock(m_writing);
    // Compared under the lock, so no clear can slip in between this check and the write. After one
    // clear the counter is 1, and an append carrying 0 returns false, which is not an error.
    if (generation != m_generation.load()) return false;
    if (auto appended = status::StorageHistoryStore(m_fileLocation).append(snapshot); !appended) {
        return storageHistoryError(appended.error());
    }
    return true;
}

pluginkit::PluginStatus HostStorageHistory::clear() {
    std::lock_guard lock(m_writing);
    // Raised before the file is touched and not lowered if clearing fails, so older snapshots are
    // refused even then.
    ++m_generation;
    if (auto cleared = status::StorageHistoryStore(m_fileLocation).clear(); !cleared) {
        return storageHistoryError(cleared.error());
    }
    return {};
}

}  // namespace sorvi::pluginhost
