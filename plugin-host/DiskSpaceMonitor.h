#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "plugin-kit/PluginServices.h"
#include "plugin-kit/PluginSubscribers.h"

namespace sorvi::pluginhost {

// The home volume's free space as plugins see it. Takes no samples itself: the application
// publishes them and installs the refresh action. Every publish sets `latest` and calls every
// live subscriber, equal samples included. A new subscriber is called from the next publish
// on; a cancelled one never again. Main thread only (cancelling a subscription: any thread).
class DiskSpaceMonitor final : public pluginkit::PluginDiskSpace {
public:
    [[nodiscard]] std::optional<pluginkit::DiskSpaceSample> latest() const override { return m_latest; }
    // Calls the current refresh action; a resulting sample arrives later through publish().
    void refresh() override;
    [[nodiscard]] std::shared_ptr<pluginkit::PluginSubscription> subscribe(
        std::function<void(const pluginkit::DiskSpaceSample&)> handler) override;

    void publish(const pluginkit::DiskSpaceSample& sample);
    [[nodiscard]] int subscriberCount() const { return m_subscribers.count(); }
    void setOnRefresh(std::function<void()> action) { m_onRefresh = std::move(action); }

private:
    std::optional<pluginkit::DiskSpaceSample> m_latest;
    pluginkit::PluginSubscribers<pluginkit::DiskSpaceSample> m_subscribers;
    std::function<void()> m_onRefresh;
};

}  // namespace sorvi::pluginhost
