/*
 * Keeps storage history in memory, so load, capture and append can be exercised without a disk.
 * The generation ties the steps together: a caller reads it, captures, and passes it to append,
 * which drops the snapshot if a clear came in between. One mutex guards the instance's state and
 * is released while the capture hook runs.
 */
#include "plugin-kit/fakes/FakeStorageHistory.h"

#include <algorithm>
#include <atomic>

namespace sorvi::pluginkit {

std::vector<StorageHistorySnapshot> FakeStorageHistory::load() {
    std::lock_guard lock(m_mutex);
    ++m_loads;
    return m_snapshots;
}

std::uint64_t FakeStorageHistory::generation() const {
    std::lock_guard lock(m_mutex);
    return m_generation;
}

std::vector<status::StorageHistoryPlace> FakeStorageHistory::places() const {
    std::lock_guard lock(m_mutex);
    return m_places;
}

void FakeStorageHistory::setPlaces(std::vector<status::StorageHistoryPlace> places) {
    std::lock_guard lock(m_mutex);
    m_places = std::move(places);
}

PluginResult<StorageHistorySnapshot> FakeStorageHistory::capture(std::chrono::system_clock::time_point now) {
    std::function<void()> hook;
    {
        std::lock_guard lock(m_mutex);
        ++m_captures;
        // Copied so that it can run unlocked: the hook may block, or call methods such as clear()
        // on this object, without deadlocking.
        hook = m_beforeCapture;
    }
    if (hook) hook();
    std::lock_guard lock(m_mutex);
    // Read after the hook, so an error or a snapshot that the hook sets applies to this same
    // capture.
    if (m_captureError) return PluginError::failed(*m_captureError);
    // Shared by all instances, so snapshots from different fakes get distinct ids too. The offset
    // keeps the last group at twelve digits: the first id ends in 100000000000, the next in
    // 100000000001.
    static std::atomic<int> serial{0};
    StorageHistorySnapshot snapshot = m_captured;
    snapshot.recordedAt = now;
    snapshot.id = "00000000-0000-4000-8000-" + std::to_string(100000000000 + serial.fetch_add(1));
    return snapshot;
}

PluginResult<bool> FakeStorageHistory::append(const StorageHistorySnapshot& snapshot, std::uint64_t generation) {
    std::lock_guard lock(m_mutex);
    // Checked before the primed error, so a stale append returns false even when an error is set.
    // If generation 0 was read and clear() has made it 1, an append with 0 stores nothing.
    if (generation != m_generation) return false;
    if (m_appendError) return PluginError::failed(*m_appendError);
    m_snapshots.push_back(snapshot);
    // Stable, so snapshots with equal times keep the order in which they were appended.
    std::stable_sort(m_snapshots.begin(), m_snapshots.end(),
                     [](const auto& a, const auto& b) { return a.recordedAt < b.recordedAt; });
    m_hasFile = true;
    return true;
}

PluginStatus FakeStorageHistory::clear() {
    std::lock_guard lock(m_mutex);
    if (m_clearError) return PluginError::failed(*m_clearError);
    // Reached only when no error is primed, so a failed clear leaves generations already read
    // valid.
    ++m_generation;
    m_snapshots.clear();
    m_hasFile = false;
    return {};
}

void FakeStorageHistory::setSnapshots(std::vector<StorageHistorySnapshot> snapshots) {
    std::lock_guard lock(m_mutex);
    m_snapshots = std::move(snapshots);
    // An empty list counts as having no file. The generation is left alone, so an append already
    // under way still matches.
    m_hasFile = !m_snapshots.empty();
}

void FakeStorageHistory::setCaptured(StorageHistorySnapshot snapshot) {
    std::lock_guard lock(m_mutex);
    m_captured = std::move(snapshot);
}

void FakeStorageHistory::setCaptureError(std::optional<std::string> message) {
    std::lock_guard lock(m_mutex);
    m_captureError = std::move(message);
}

void FakeStorageHistory::setAppendError(std::optional<std::string> message) {
    std::lock_guard lock(m_mutex);
    m_appendError = std::move(message);
}

void FakeStorageHistory::setClearError(std::optional<std::string> message) {
    std::lock_guard lock(m_mutex);
    m_clearError = std::move(message);
}

void FakeStorageHistory::setBeforeCapture(std::function<void()> hook) {
    std::lock_guard lock(m_mutex);
    m_beforeCapture = std::move(hook);
}

bool FakeStorageHistory::hasFile() const {
    std::lock_guard lock(m_mutex);
    return m_hasFile;
}

int FakeStorageHistory::captureCount() const {
    std::lock_guard lock(m_mutex);
    return m_captures;
}

int FakeStorageHistory::loadCount() const {
    std::lock_guard lock(m_mutex);
    return m_loads;
}

}  // namespace sorvi::pluginkit
