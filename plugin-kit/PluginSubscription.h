#pragma once

#include <functional>
#include <mutex>

namespace sorvi::pluginkit {

// A registration that ends when cancelled or destroyed. The ending handler runs at most
// once, outside the lock, on the thread that ends it.
class PluginSubscription {
public:
    explicit PluginSubscription(std::function<void()> onCancel) : m_onCancel(std::move(onCancel)) {}
    PluginSubscription(const PluginSubscription&) = delete;
    PluginSubscription& operator=(const PluginSubscription&) = delete;
    ~PluginSubscription() { cancel(); }

    void cancel() {
        std::function<void()> handler;
        {
            std::lock_guard lock(m_mutex);
            handler = std::move(m_onCancel);
            m_onCancel = nullptr;
        }
        if (handler) handler();
    }

private:
    std::mutex m_mutex;
    std::function<void()> m_onCancel;
};

}  // namespace sorvi::pluginkit
