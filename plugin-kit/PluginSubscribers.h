#pragma once

#include <QCoreApplication>

#include <atomic>
#include <functional>
#include <map>
#include <memory>

#include "plugin-kit/PluginSubscription.h"

namespace sorvi::pluginkit {

// The subscriber list of a monitor (the host's and the in-memory ones). Main thread only.
// Cancelling a subscription stops delivery at once (a per-entry flag, safe from any thread);
// the entry itself is removed by a task queued to the main thread, which does nothing once the
// list is gone. A handler subscribed during a delivery is not called by it.
template <typename Sample>
class PluginSubscribers {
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

}  // namespace sorvi::pluginkit
