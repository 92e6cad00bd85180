#pragma once

#include <QCoreApplication>

#include <atomic>
#include <map>
#include <memory>

#include "plugin-kit/PluginServices.h"

namespace sorvi::pluginkit {

// The subscriber list of an in-memory monitor. Main thread only. Cancelling a subscription
// stops delivery at once (a per-entry flag, safe from any thread); the entry itself is
// removed by a task queued to the main thread, which does nothing once the list is gone.
template <typename Sample>
class FakeSubscribers {
public:
    std::shared_ptr<PluginSubscription> subscribe(std::function<void(const Sample&)> handler) {
        const int id = m_state->nextId++;
        auto live = std::make_shared<std::atomic<bool>>(true);
        m_state->handlers.emplace(id, Entry{std::move(handler), live});
        std::weak_ptr<State> weak = m_state;
        return std::make_shared<PluginSubscription>([weak, id, live] {
            live->store(false);
            QMetaObject::invokeMethod(QCoreApplication::instance(), [weak, id] {
                if (auto state = weak.lock()) state->handlers.erase(id);
            }, Qt::QueuedConnection);
        });
    }

    void send(const Sample& sample) {
        // A handler may cancel any subscription while we deliver: iterate over a copy.
        auto handlers = m_state->handlers;
        for (auto& [id, entry] : handlers)
            if (entry.live->load()) entry.handler(sample);
    }

    [[nodiscard]] int count() const { return static_cast<int>(m_state->handlers.size()); }

private:
    struct Entry {
        std::function<void(const Sample&)> handler;
        std::shared_ptr<std::atomic<bool>> live;
    };
    struct State {
        int nextId = 0;
        std::map<int, Entry> handlers;
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

class FakeDiskSpace final : public PluginDiskSpace {
public:
    std::optional<DiskSpaceSample> latest() const override { return m_latest; }
    void refresh() override { ++m_refreshRequests; }
    std::shared_ptr<PluginSubscription> subscribe(std::function<void(const DiskSpaceSample&)> handler) override {
        return m_subscribers.subscribe(std::move(handler));
    }
    void send(const DiskSpaceSample& sample) {
        m_latest = sample;
        m_subscribers.send(sample);
    }
    [[nodiscard]] int refreshRequests() const noexcept { return m_refreshRequests; }
    [[nodiscard]] int subscriberCount() const { return m_subscribers.count(); }

private:
    std::optional<DiskSpaceSample> m_latest;
    int m_refreshRequests = 0;
    FakeSubscribers<DiskSpaceSample> m_subscribers;
};

class FakeSystemStatus final : public PluginSystemStatus {
public:
    std::optional<SystemStatusSample> latest() const override { return m_latest; }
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
    FakeSubscribers<SystemStatusSample> m_subscribers;
};

}  // namespace sorvi::pluginkit
