#pragma once

#include <QFuture>

#include <functional>
#include <memory>
#include <optional>

#include "plugin-kit/PluginServices.h"
#include "plugin-kit/PluginSubscribers.h"

namespace sorvi::pluginhost {

// The system status shown on the overview, as plugins see it. Takes no samples itself: the
// application publishes them and installs the asynchronous refresh action. A sample equal to
// `latest` (same report, same low-space flag) is skipped; any other is kept and handed to every
// live subscriber. Main thread only (cancelling a subscription: any thread).
class SystemStatusMonitor final : public pluginkit::PluginSystemStatus {
public:
    [[nodiscard]] std::optional<pluginkit::SystemStatusSample> latest() const override { return m_latest; }
    // Finishes when the refresh action current at the call has finished.
    [[nodiscard]] QFuture<void> refresh() override;
    [[nodiscard]] std::shared_ptr<pluginkit::PluginSubscription> subscribe(
        std::function<void(const pluginkit::SystemStatusSample&)> handler) override;

    void publish(const pluginkit::SystemStatusSample& sample);
    [[nodiscard]] int subscriberCount() const { return m_subscribers.count(); }
    void setOnRefresh(std::function<QFuture<void>()> action) { m_onRefresh = std::move(action); }

private:
    std::optional<pluginkit::SystemStatusSample> m_latest;
    pluginkit::PluginSubscribers<pluginkit::SystemStatusSample> m_subscribers;
    std::function<QFuture<void>()> m_onRefresh;
};

}  // namespace sorvi::pluginhost
