/*
 * Passes refresh requests to the installed action, if there is one, and published samples to the
 * subscribers.
 */
#include "plugin-host/DiskSpaceMonitor.h"

namespace sorvi::pluginhost {

void DiskSpaceMonitor::refresh() {
    if (m_onRefresh) m_onRefresh();
}

std::shared_ptr<pluginkit::PluginSubscription> DiskSpaceMonitor::subscribe(
    std::function<void(const pluginkit::DiskSpaceSample&)> handler) {
    return m_subscribers.subscribe(std::move(handler));
}

void DiskSpaceMonitor::publish(const pluginkit::DiskSpaceSample& sample) {
    // Stored first, so a handler that calls latest() already gets this sample.
    m_latest = sample;
    m_subscribers.send(sample);
}

}  // namespace sorvi::pluginhost
