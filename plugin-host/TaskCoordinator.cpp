/*
 * Runs the single slot that plugin tasks share. begin() fills it and hands out a token, update()
 * and onCancel() work only while that token is the stored one, and end() empties it, so calls left
 * over from a finished run change nothing. Each change goes to the plugin statuses first and is
 * then announced by runningChanged, so a receiver of the signal finds the statuses already in
 * step.
 */
#include "plugin-host/TaskCoordinator.h"

#include "plugin-host/HostTasks.h"
#include "platform/Random.h"

namespace sorvi::pluginhost {

using pluginkit::PluginID;

TaskCoordinator::TaskCoordinator(TaskTitle taskTitle, OnRefused onRefused, QObject* parent)
    : QObject(parent), m_taskTitle(std::move(taskTitle)), m_onRefused(std::move(onRefused)) {}

TaskCoordinator::~TaskCoordinator() = default;

std::optional<PluginID> TaskCoordinator::runningPlugin() const {
    if (m_running.empty()) return std::nullopt;
    return m_running.begin()->first;
}

QString TaskCoordinator::runningPluginText() const {
    const auto plugin = runningPlugin();
    return plugin ? QString::fromStdString(plugin->rawValue) : QString();
}

bool TaskCoordinator::isBlocked(const PluginID& plugin) const {
    for (const auto& entry : m_running)
        if (entry.first != plugin) return true;
    return false;
}

pluginkit::PluginTaskStatus& TaskCoordinator::status(const PluginID& plugin) {
    auto found = m_statuses.find(plugin);
    if (found != m_statuses.end()) return *found->second;
    auto made = std::make_unique<pluginkit::PluginTaskStatus>();
    // The reference is taken before the pointer moves into the map; the object itself stays where
    // it is, so the reference remains good for later callers too.
    pluginkit::PluginTaskStatus& status = *made;
    m_statuses.emplace(plugin, std::move(made));
    synchronise(plugin, status);
    return status;
}

std::variant<TaskToken, pluginkit::TaskFailure> TaskCoordinator::begin(const PluginID& plugin, scan::TaskState state) {
    // A plugin's own running task refuses it as well, so a second start never replaces a live
    // token.
    if (!m_running.empty()) return pluginkit::TaskFailure::busy();
    TaskToken token{plugin, platform::makeUuid(platform::UuidLetters::Lower)};
    m_tokens[plugin] = token;
    m_running[plugin] = std::move(state);
    synchroniseAll();
    Q_EMIT runningChanged();
    return token;
}

void TaskCoordinator::update(const TaskToken& token, const std::function<void(scan::TaskState&)>& mutation) {
    if (!isCurrent(token)) return;
    auto stored = m_running.find(token.plugin);
    if (stored == m_running.end()) return;
    // The mutation works on a copy, so the old state is still there to compare and a mutation that
    // changes nothing causes no signal.
    scan::TaskState copy = stored->second;
    mutation(copy);
    if (copy == stored->second) return;
    stored->second = std::move(copy);
    synchroniseAll();
    Q_EMIT runningChanged();
}

void TaskCoordinator::onCancel(const TaskToken& token, std::function<void()> handler) {
    if (!isCurrent(token)) return;
    m_cancelHandlers[token] = std::move(handler);
}

void TaskCoordinator::cancel(const PluginID& plugin) {
    auto token = m_tokens.find(plugin);
    if (token == m_tokens.end()) return;
    auto handler = m_cancelHandlers.find(token->second);
    // An empty handler counts as none, since calling an empty std::function throws.
    if (handler == m_cancelHandlers.end() || !handler->second) return;
    // A copy: the handler may end the run and so erase its own entry.
    auto call = handler->second;
    call();
}

void TaskCoordinator::end(const TaskToken& token) {
    if (!isCurrent(token)) return;
    m_tokens.erase(token.plugin);
    m_cancelHandlers.erase(token);
    m_running.erase(token.plugin);
    synchroniseAll();
    Q_EMIT runningChanged();
}

std::shared_ptr<pluginkit::PluginTasks> TaskCoordinator::tasks(const PluginID& plugin) {
    return std::make_shared<HostTasks>(*this, plugin);
}

bool TaskCoordinator::isCurrent(const TaskToken& token) const {
    auto found = m_tokens.find(token.plugin);
    return found != m_tokens.end() && found->second == token;
}

// Shows one plugin the slot from its side. With A running, A's status gets the state and no
// blocker, while B's gets no state, A as blocker and A's title.
void TaskCoordinator::synchronise(const PluginID& plugin, pluginkit::PluginTaskStatus& status) {
    std::optional<scan::TaskState> state;
    if (auto own = m_running.find(plugin); own != m_running.end()) state = own->second;
    std::optional<PluginID> blocker;
    for (const auto& entry : m_running) {
        if (entry.first != plugin) {
            blocker = entry.first;
            break;
        }
    }
    status.setCurrent(std::move(state));  // emits only on a change
    // The title is asked for only when the blocker changes, not at every progress update.
    if (status.blockingPlugin() == blocker) return;
    status.setBlockingPlugin(blocker);
    status.setBlockingTaskTitle(blocker && m_taskTitle ? m_taskTitle(*blocker) : std::nullopt);
}

void TaskCoordinator::synchroniseAll() {
    for (auto& [plugin, status] : m_statuses) synchronise(plugin, *status);
}

}  // namespace sorvi::pluginhost
