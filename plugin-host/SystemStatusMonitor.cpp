/*
 * Passes published samples on to subscribers, dropping one equal to the last, and answers a
 * refresh as already finished when no action is installed.
 */
#include "plugin-host/SystemStatusMonitor.h"

namespace sorvi::pluginhost {

QFuture<void> SystemStatusMonitor::refresh() {
    if (!m_onRefresh) return QtFuture::makeReadyFuture();
    return m_onRefresh();
}

std::shared_ptr<pluginkit::PluginSubscription> SystemStatusMonitor::subscribe(
    std::function<void(const pluginkit::SystemStatusSample&)> handler) {
    return m_subscribers.subscribe(std::move(handler));
}

void SystemStatusMonitor::publish(const pluginkit::SystemStatusSample& sample) {
    if (m_latest && *m_latest == sample) return;
    // Stored first, so a handler calling latest() gets this sample.
    m_latest = sample;
    m_subscribers.send(sample);
}

}  // namespace sorvi::pluginhost
