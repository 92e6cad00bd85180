/*
 * Turns the optional task state into plain values for property bindings and stores new state for
 * them. The getters keep no copies, so each read reflects the last setter call. Setters assign
 * before they emit, so a directly connected slot already reads the new value.
 */
#include "plugin-kit/PluginTasks.h"

namespace sorvi::pluginkit {

QString PluginTaskStatus::currentTitle() const {
    return m_current ? QString::fromStdString(m_current->title) : QString();
}

QString PluginTaskStatus::currentDetail() const {
    return m_current ? QString::fromStdString(m_current->detail) : QString();
}

double PluginTaskStatus::currentProgress() const {
    return m_current && m_current->progress ? *m_current->progress : -1.0;
}

QVariant PluginTaskStatus::progress() const {
    // Zero counts as known: a task at 0.0 yields 0.0, while the -1.0 from currentProgress() yields
    // an invalid QVariant.
    const double fraction = currentProgress();
    return fraction >= 0 ? QVariant(fraction) : QVariant();
}

QString PluginTaskStatus::blockingPluginText() const {
    return m_blockingPlugin ? QString::fromStdString(m_blockingPlugin->rawValue) : QString();
}

QString PluginTaskStatus::blockingTaskTitleText() const {
    return m_blockingTaskTitle ? QString::fromStdString(*m_blockingTaskTitle) : QString();
}

void PluginTaskStatus::setCurrent(std::optional<TaskState> value) {
    if (value == m_current) return;
    m_current = std::move(value);
    Q_EMIT currentChanged();
}

// Independent of setBlockingTaskTitle(): between the two calls, listeners can see the new plugin
// beside the old title.
void PluginTaskStatus::setBlockingPlugin(std::optional<PluginID> value) {
    if (value == m_blockingPlugin) return;
    m_blockingPlugin = std::move(value);
    Q_EMIT blockingPluginChanged();
}

void PluginTaskStatus::setBlockingTaskTitle(std::optional<std::string> value) {
    if (value == m_blockingTaskTitle) return;
    m_blockingTaskTitle = std::move(value);
    Q_EMIT blockingTaskTitleChanged();
}

// An empty optional clears the problem; clearing twice signals once.
void PluginTaskStatus::setProblem(std::optional<LocalizedText> value) {
    if (value == m_problem) return;
    m_problem = std::move(value);
    Q_EMIT problemChanged();
}

}  // namespace sorvi::pluginkit
