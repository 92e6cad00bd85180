#pragma once

#include <QObject>

#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "plugin-kit/PluginTasks.h"

namespace sorvi::pluginkit {

// The in-memory task handle: records items, progress and details; cancels itself at a primed
// cancellation check. A handler registered before cancellation is dropped.
class FakeTaskHandle final : public TaskControl {
public:
    explicit FakeTaskHandle(std::optional<int> cancelAtCheck) : m_cancelAtCheck(cancelAtCheck) {}

    bool isCancelled() override;
    void progress(std::int64_t done, std::int64_t total) override;
    void detail(LocalizedText text) override;
    void onCancel(std::function<void()> handler) override;
    void emitAny(std::any item) override;

    void cancel();
    // Read without counting a cancellation check.
    [[nodiscard]] bool cancelledFlag() const;

    struct Recorded {
        std::vector<std::any> items;
        std::vector<std::pair<std::int64_t, std::int64_t>> progress;
        std::vector<LocalizedText> details;
    };
    [[nodiscard]] Recorded recorded() const;

private:
    mutable std::mutex m_mutex;
    const std::optional<int> m_cancelAtCheck;
    int m_checks = 0;
    bool m_cancelled = false;
    Recorded m_recorded;
};

// The in-memory task service. Main thread only; bodies run on background threads
// (runInBackground).
class FakeTasks final : public PluginTasks {
public:
    FakeTasks();
    ~FakeTasks() override;

    PluginTaskStatus& status() override { return *m_status; }
    QFuture<TaskOutcome<std::any>> runErased(TaskSpec spec, ErasedItemHandler onItem, ErasedBody body) override;
    void cancel() override;

    [[nodiscard]] bool primedBlocked() const noexcept { return m_isBlocked; }
    // While true every run is refused as busy; the status names "otherPlugin" as the blocker.
    void setBlocked(bool blocked);
    [[nodiscard]] std::optional<int> cancelAtCheck() const noexcept { return m_cancelAtCheck; }
    void setCancelAtCheck(std::optional<int> check) { m_cancelAtCheck = check; }
    [[nodiscard]] const std::vector<TaskSpec>& startedSpecs() const noexcept { return m_startedSpecs; }
    [[nodiscard]] const std::vector<std::pair<std::int64_t, std::int64_t>>& progressEvents() const noexcept { return m_progressEvents; }
    [[nodiscard]] const std::vector<LocalizedText>& detailUpdates() const noexcept { return m_detailUpdates; }

private:
    std::unique_ptr<PluginTaskStatus> m_status;
    std::unique_ptr<QObject> m_mainThreadContext;  // receives the end of each run on the main thread
    bool m_isBlocked = false;
    std::optional<int> m_cancelAtCheck;
    std::vector<TaskSpec> m_startedSpecs;
    std::vector<std::pair<std::int64_t, std::int64_t>> m_progressEvents;
    std::vector<LocalizedText> m_detailUpdates;
    std::shared_ptr<FakeTaskHandle> m_running;
};

}  // namespace sorvi::pluginkit
