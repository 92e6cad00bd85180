#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "plugin-kit/PluginStorageHistory.h"

namespace sorvi::platform {
class HomeLayout;
}

namespace sorvi::pluginhost {

// The storage snapshots of this user: the store's file (in the application's data folder) and
// the sampler over the home folder. One object serves every plugin that asks, so its lock
// serialises this process's writes; the store's file lock covers other processes. A clear takes
// the same lock, so it waits for an append under way and turns away every later append of an
// older generation.
class HostStorageHistory final : public pluginkit::PluginStorageHistory {
public:
    static constexpr const char* kStorageHistoryDomain = "sorvi.storage-history";

    // `layout` is the run's home layout; nothing: the Linux layout of `home` given alone.
    HostStorageHistory(std::string fileLocation, std::string home,
                       std::shared_ptr<const platform::HomeLayout> layout = nullptr);

    [[nodiscard]] std::string fileLocation() const override { return m_fileLocation; }
    [[nodiscard]] std::vector<pluginkit::StorageHistorySnapshot> load() override;
    [[nodiscard]] std::uint64_t generation() const override { return m_generation.load(); }
    [[nodiscard]] std::vector<status::StorageHistoryPlace> places() const override;
    [[nodiscard]] pluginkit::PluginResult<pluginkit::StorageHistorySnapshot> capture(
        std::chrono::system_clock::time_point now) override;
    [[nodiscard]] pluginkit::PluginResult<bool> append(const pluginkit::StorageHistorySnapshot& snapshot,
                                                       std::uint64_t generation) override;
    [[nodiscard]] pluginkit::PluginStatus clear() override;

private:
    std::string m_fileLocation;
    std::string m_home;
    std::shared_ptr<const platform::HomeLayout> m_layout;
    std::mutex m_writing;
    std::atomic<std::uint64_t> m_generation{0};
};

}  // namespace sorvi::pluginhost
