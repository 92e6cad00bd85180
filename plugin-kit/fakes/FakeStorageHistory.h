#pragma once

#include <functional>
#include <mutex>
#include <optional>

#include "plugin-kit/PluginStorageHistory.h"

namespace sorvi::pluginkit {

// The snapshots in memory. capture() returns the primed snapshot dated at the time asked for
// (after running `beforeCapture`, which a test may use to hold a capture in flight); primed
// errors make capture or append fail. "Has a file" is true from the first append to a clear.
class FakeStorageHistory final : public PluginStorageHistory {
public:
    std::string fileLocation() const override { return "/memory/storage-history.json"; }
    std::vector<StorageHistorySnapshot> load() override;
    std::uint64_t generation() const override;
    std::vector<status::StorageHistoryPlace> places() const override;
    PluginResult<StorageHistorySnapshot> capture(std::chrono::system_clock::time_point now) override;
    PluginResult<bool> append(const StorageHistorySnapshot& snapshot, std::uint64_t generation) override;
    PluginStatus clear() override;

    void setSnapshots(std::vector<StorageHistorySnapshot> snapshots);
    void setCaptured(StorageHistorySnapshot snapshot);
    // What places() answers (none at first).
    void setPlaces(std::vector<status::StorageHistoryPlace> places);
    void setCaptureError(std::optional<std::string> message);
    void setAppendError(std::optional<std::string> message);
    void setClearError(std::optional<std::string> message);
    // Runs on the capturing thread before each capture returns.
    void setBeforeCapture(std::function<void()> hook);

    [[nodiscard]] bool hasFile() const;
    [[nodiscard]] int captureCount() const;
    [[nodiscard]] int loadCount() const;

private:
    mutable std::mutex m_mutex;
    std::vector<StorageHistorySnapshot> m_snapshots;
    StorageHistorySnapshot m_captured;
    std::vector<status::StorageHistoryPlace> m_places;
    std::optional<std::string> m_captureError;
    std::optional<std::string> m_appendError;
    std::optional<std::string> m_clearError;
    std::function<void()> m_beforeCapture;
    std::uint64_t m_generation = 0;
    bool m_hasFile = false;
    int m_captures = 0;
    int m_loads = 0;
};

}  // namespace sorvi::pluginkit
