/*
 * Disk space and system status monitors driven by hand: send() stores a sample and passes it to
 * the subscribers, while refresh() only counts the request and yields no sample. Neither class
 * locks its latest sample or counter, so calls from several threads need ordering by the caller.
 */
#pragma once

#include <memory>

#include "plugin-kit/PluginServices.h"
#include "plugin-kit/PluginSubscribers.h"

namespace sorvi::pluginkit {

class FakeDiskSpace final : public PluginDiskSpace {
public:
    std::optional<DiskSpaceSample> latest() const override { return m_latest; }
    void refresh() override { ++m_refreshRequests; }
    std::shared_ptr<PluginSubscription> subscribe(std::function<void(const DiskSpaceSample&)> handler) override {
        return m_subscribers.subscribe(std::move(handler));
    }
    void send(const DiskSpaceSample& sample) {
        // Stored before the handlers are told, so one that reads latest() finds this sample and
        // not the previous one.
        m_latest = sample;
        m_subscribers.send(sample);
    }
    [[nodiscard]] int refreshRequests() const noexcept { return m_refreshRequests; }
    [[nodiscard]] int subscriberCount() const { return m_subscribers.count(); }

private:
    std::optional<DiskSpaceSample> m_latest;
    int m_refreshRequests = 0;
    PluginSubscribers<DiskSpaceSample> m_subscribers;
};

class FakeSystemStatus final : public PluginSystemStatus {
public:
    std::optional<SystemStatusSample> latest() const override { return m_latest; }
    // The future is already finished, yet latest() is unchanged until send() is called.
    QFuture<void> refresh() override {
        ++m_refreshRequests;
        return QtFuture::makeReadyFuture();
    }
    std::shared_ptr<PluginSubscription> subscribe(std::function<void(const SystemStatusSample&)> handler) override {
        return m_subscribers.subscribe(std::move(handler));
    }
    void send(const SystemStatusSample& sample) {
        m_latest = sample;
        m_subscribers.send(sample);
    }
    [[nodiscard]] int refreshRequests() const noexcept { return m_refreshRequests; }
    [[nodiscard]] int subscriberCount() const { return m_subscribers.count(); }

private:
    std::optional<SystemStatusSample> m_latest;
    int m_refreshRequests = 0;
    PluginSubscribers<SystemStatusSample> m_subscribers;
};

}  // namespace sorvi::pluginkit
