/*
 * Describes the feature to its host and hands out one lazily made model. Both the page and the
 * primary action go through model(), so whichever is asked for first creates it and the two then
 * share it. The context and checks are held from construction until that moment. Metadata is
 * static and can be read without an instance, which registration relies on.
 */
#include "plugins/coding-agents/CodingAgentsPlugin.h"

#include <QPointer>

#include "plugins/coding-agents/CodingAgentsTexts.h"

namespace sorvi::codingagentsfeature {

CodingAgentsPlugin::CodingAgentsPlugin(std::shared_ptr<pluginkit::PluginContext> context, CleanChecks checks)
    : m_context(std::move(context)), m_checks(std::move(checks)) {}

CodingAgentsPlugin::~CodingAgentsPlugin() = default;

const pluginkit::PluginMetadata& CodingAgentsPlugin::metadata() {
    // The lambda runs once, on the first call; later calls return a reference to the same object.
    static const pluginkit::PluginMetadata value = [] {
        pluginkit::PluginMetadata m;
        m.id = "codingAgents";
        m.name = {"编程助手清理", "Coding Agents"};
        m.summary = {"清理 Claude Code、Codex、Cursor 等编程助手的缓存、日志、旧版本和旧对话。",
                     "Clean caches, logs, old versions and old chats that coding agents leave behind."};
        m.icon = "terminal";
        m.category = pluginkit::PluginCategory::Clean;
        m.recommended = false;
        m.hasPage = true;
        // The keys are the model's own constants, so the declared schema and the model name the
        // same settings.
        m.settingsSchema = {
            std::make_shared<pluginkit::PluginSettingKey<std::int64_t>>(CodingAgentsModel::retentionDaysKey),
            std::make_shared<pluginkit::PluginSettingKey<double>>(CodingAgentsModel::lastCleanDateKey),
            std::make_shared<pluginkit::PluginSettingKey<std::int64_t>>(CodingAgentsModel::lastCleanedBytesKey)};
        m.disclosure.reads = {
            {"编程助手在主目录里的数据文件夹", "The data folders coding agents keep in your home folder"},
            {"它们创建的 git worktree 的状态（用 git 读取）", "The status of git worktrees they created, read with git"},
            {"你打开查看时，Cursor 聊天记录里的对话标题和内容",
             "Conversation titles and messages in Cursor's chats, when you look inside"}};
        m.disclosure.changes = {pluginkit::PluginChange::MovesToTrash, pluginkit::PluginChange::DeletesPermanently};
        m.disclosure.storedData = LocalizedText{
            "Cursor 聊天记录里每个对话的大小统计；删除没做完时，要删的对话编号",
            "How much each of Cursor's conversations takes; the ids of conversations being deleted, until deleting "
            "finishes"};
        return m;
    }();
    return value;
}

CodingAgentsModel& CodingAgentsPlugin::model() const {
    // The member is mutable because the const primaryAction() may be what creates the model.
    if (!m_model) m_model = std::make_unique<CodingAgentsModel>(m_context, m_checks);
    return *m_model;
}

pluginkit::PluginPage CodingAgentsPlugin::makeView() {
    // The page gets a plain pointer while the plugin keeps ownership, so the page must not use it
    // after the plugin is destroyed.
    return {QUrl(QStringLiteral("qrc:/qt/qml/Sorvi/CodingAgents/CodingAgentsView.qml")), &model()};
}

std::optional<pluginkit::PluginAction> CodingAgentsPlugin::primaryAction() const {
    CodingAgentsModel& current = model();
    pluginkit::PluginAction action;
    action.title = CodingAgentsTexts::primaryActionTitle(current.hasReport());
    action.systemImage = "magnifyingglass";
    action.isEnabled = true;
    // The action can outlive the plugin and its model. QPointer turns null when the model is
    // destroyed, so a late perform does nothing.
    QPointer<CodingAgentsModel> target(&current);
    action.perform = [target] {
        if (target) target->scan();
    };
    return action;
}

}  // namespace sorvi::codingagentsfeature
