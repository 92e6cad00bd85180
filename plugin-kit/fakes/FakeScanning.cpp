/*
 * Stands in for a scanner by looking up canned results by scan kind. The priming methods fill two
 * lists and the scan methods search them. One mutex covers both lists and the log of requested
 * kinds, and it is not held while an event handler runs.
 */
#include "plugin-kit/fakes/FakeScanning.h"

#include <algorithm>

#include "plugin-kit/PluginTasks.h"

namespace sorvi::pluginkit {

namespace {
template <typename V>
void primeFakeScanKind(std::vector<std::pair<ScanKind, V>>& list, const ScanKind& kind, V value) {
    // Dropping the old entry first keeps at most one entry per kind, so the order of the list
    // never affects a lookup.
    std::erase_if(list, [&](const auto& entry) { return entry.first == kind; });
    list.emplace_back(kind, std::move(value));
}
}  // namespace

QFuture<EngineScanOutcome> FakeScanning::scan(const ScanKind& kind, TaskControl& task) {
    (void)task.isCancelled();
    std::lock_guard lock(m_mutex);
    m_scans.push_back(kind);
    for (const auto& [primedKind, outcome] : m_outcomes)
        if (primedKind == kind) return QtFuture::makeReadyFuture(outcome);
    // An unprimed kind is no error here: it finishes with a default-constructed outcome.
    return QtFuture::makeReadyFuture(EngineScanOutcome{});
}

PluginStatus FakeScanning::forEachEvent(const ScanKind& kind, TaskControl& task, const EventHandler& onEvent) {
    if (isOnMainThread()) return mainThreadRefusal();
    (void)task.isCancelled();
    // Copying the list lets the handler run unlocked, so it can prime events or call scans()
    // without deadlocking on the non-recursive mutex.
    std::vector<EngineEvent> primed;
    {
        std::lock_guard lock(m_mutex);
        m_scans.push_back(kind);
        for (const auto& [primedKind, list] : m_events)
            if (primedKind == kind) primed = list;
    }
    for (const auto& event : primed) onEvent(event);
    return {};
}

void FakeScanning::setOutcome(EngineScanOutcome outcome, const ScanKind& kind) {
    std::lock_guard lock(m_mutex);
    primeFakeScanKind(m_outcomes, kind, std::move(outcome));
}

void FakeScanning::setEvents(std::vector<EngineEvent> events, const ScanKind& kind) {
    std::lock_guard lock(m_mutex);
    primeFakeScanKind(m_events, kind, std::move(events));
}

std::vector<ScanKind> FakeScanning::scans() const {
    std::lock_guard lock(m_mutex);
    return m_scans;
}

}  // namespace sorvi::pluginkit
