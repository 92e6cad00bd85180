#pragma once

#include <QObject>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "core/scan-model/ScanProgress.h"
#include "plugin-kit/PluginTasks.h"

namespace sorvi::pluginhost {

// One run of one plugin's task.
struct TaskToken {
    pluginkit::PluginID plugin;
    std::string id;  // a random UUID, new for every run

    friend bool operator==(const TaskToken&, const TaskToken&) = default;
    friend auto operator<=>(const TaskToken&, const TaskToken&) = default;
};

// Admits at most one plugin task in the whole application, keeps the running task's state, its
// token and cancel handler, and owns one PluginTaskStatus per plugin, kept in step with the
// running task (the plugin's own task, or the plugin whose task blocks it). A start while any
// task runs is refused with kind busy and "Another task is running.". Calls with a token that
// is not the current one are ignored. Main thread only; no locks. Must outlive the task
// services it makes.
class TaskCoordinator : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isIdle READ isIdle NOTIFY runningChanged)
    Q_PROPERTY(QString runningPluginText READ runningPluginText NOTIFY runningChanged)

public:
    // Gives the display name of a plugin, shown while it blocks others.
    using TaskTitle = std::function<std::optional<std::string>(const pluginkit::PluginID&)>;
    // Told of a refused start (the task service calls it, the coordinator never does).
    using OnRefused = std::function<void(const pluginkit::TaskFailure::Kind&)>;

    TaskCoordinator(TaskTitle taskTitle, OnRefused onRefused, QObject* parent = nullptr);
    ~TaskCoordinator() override;

    // The state of the running task keyed by its plugin; at most one entry.
    [[nodiscard]] const std::map<pluginkit::PluginID, scan::TaskState>& running() const noexcept { return m_running; }
    [[nodiscard]] std::optional<pluginkit::PluginID> runningPlugin() const;
    [[nodiscard]] bool isIdle() const noexcept { return m_running.empty(); }
    [[nodiscard]] QString runningPluginText() const;
    // True while another plugin's task runs.
    [[nodiscard]] bool isBlocked(const pluginkit::PluginID& plugin) const;

    // The plugin's status: the same object for the life of the coordinator, made on first use
    // and synchronised at once. Owned by the coordinator.
    [[nodiscard]] pluginkit::PluginTaskStatus& status(const pluginkit::PluginID& plugin);

    [[nodiscard]] std::variant<TaskToken, pluginkit::TaskFailure> begin(const pluginkit::PluginID& plugin,
                                                                         scan::TaskState state);
    void update(const TaskToken& token, const std::function<void(scan::TaskState&)>& mutation);
    // Keeps one handler per run: a later one replaces it; a handler for a stale token is dropped.
    void onCancel(const TaskToken& token, std::function<void()> handler);
    // Calls the running task's cancel handler, synchronously; the run ends only at end().
    void cancel(const pluginkit::PluginID& plugin);
    void end(const TaskToken& token);

    // A new task service for the plugin, bound to this coordinator.
    [[nodiscard]] std::shared_ptr<pluginkit::PluginTasks> tasks(const pluginkit::PluginID& plugin);

    [[nodiscard]] const OnRefused& onRefused() const noexcept { return m_onRefused; }

Q_SIGNALS:
    // After every change of running(); not emitted for an update that changed nothing.
    void runningChanged();

private:
    [[nodiscard]] bool isCurrent(const TaskToken& token) const;
    void synchronise(const pluginkit::PluginID& plugin, pluginkit::PluginTaskStatus& status);
    void synchroniseAll();

    std::map<pluginkit::PluginID, scan::TaskState> m_running;
    std::map<pluginkit::PluginID, TaskToken> m_tokens;
    std::map<TaskToken, std::function<void()>> m_cancelHandlers;
    std::map<pluginkit::PluginID, std::unique_ptr<pluginkit::PluginTaskStatus>> m_statuses;
    TaskTitle m_taskTitle;
    OnRefused m_onRefused;
};

}  // namespace sorvi::pluginhost
