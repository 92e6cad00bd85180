#pragma once

#include <mutex>
#include <utility>
#include <vector>

#include "plugin-kit/EngineScanOutcome.h"

namespace sorvi::pluginkit {

// Answers scans from outcomes and event lists primed per scan kind; records every kind asked
// for. Each call counts as one cancellation check of the task's handle. `forEachEvent` hands the
// primed events to the handler on the calling thread, in order, and refuses a call on the main
// thread as the host does (recording nothing).
class FakeScanning final : public PluginScanning {
public:
    QFuture<EngineScanOutcome> scan(const ScanKind& kind, TaskControl& task) override;
    PluginStatus forEachEvent(const ScanKind& kind, TaskControl& task, const EventHandler& onEvent) override;

    // Priming a kind again replaces what it had.
    void setOutcome(EngineScanOutcome outcome, const ScanKind& kind);
    void setEvents(std::vector<EngineEvent> events, const ScanKind& kind);
    [[nodiscard]] std::vector<ScanKind> scans() const;

private:
    mutable std::mutex m_mutex;
    std::vector<std::pair<ScanKind, EngineScanOutcome>> m_outcomes;
    std::vector<ScanKind> m_scans;
    std::vector<std::pair<ScanKind, std::vector<EngineEvent>>> m_events;
};

}  // namespace sorvi::pluginkit
