/*
 * Describes the Uninstall feature to the host and hands out its page and primary action. Both of
 * these go through model(), which builds the single UninstallModel on first use, so the page and
 * the action work on the same report. The metadata and page address are static and need no model.
 */
#include "plugins/uninstall/UninstallPlugin.h"

#include <QPointer>

#include "plugins/uninstall/UninstallModel.h"
#include "plugins/uninstall/UninstallTexts.h"

namespace sorvi::uninstall {

UninstallPlugin::UninstallPlugin(std::shared_ptr<pluginkit::PluginContext> context) : m_context(std::move(context)) {}

// Defined here, where UninstallModel is a complete type: the header only forward-declares it, and
// unique_ptr needs the full class to delete it.
UninstallPlugin::~UninstallPlugin() = default;

const pluginkit::PluginMetadata& UninstallPlugin::metadata() {
    // Built once, on the first call, by a lambda that runs immediately; later calls return the
    // same object, so references to it stay valid.
    static const pluginkit::PluginMetadata value = [] {
        pluginkit::PluginMetadata m;
        m.id = "uninstall";
        m.name = {"卸载应用", "Uninstall Apps"};
        m.summary = {"移除应用和它留下的缓存、设置与自启动项。",
                     "Remove apps with their leftover caches, settings, and autostart entries."};
        m.icon = "app.dashed";
        m.category = pluginkit::PluginCategory::Apps;
        m.recommended = true;
        m.shortcut = pluginkit::PluginShortcut("4");
        m.hasPage = true;
        m.settingsSchema = {
            std::make_shared<pluginkit::PluginSettingKey<double>>(UninstallModel::lastUninstallDateKey),
            std::make_shared<pluginkit::PluginSettingKey<std::int64_t>>(UninstallModel::lastUninstallCountKey),
            std::make_shared<pluginkit::PluginSettingKey<std::int64_t>>(UninstallModel::lastUninstallGroupCountKey),
            std::make_shared<pluginkit::PluginSettingKey<std::int64_t>>(UninstallModel::lastUninstallStayedCountKey)};
        m.disclosure.reads = {{"已安装的应用，以及主文件夹里属于它们的文件", "Installed apps and their files in your home folder"}};
        // Applications and leftovers go to the Trash; login agents are disabled and restored.
        // Nothing is ever deleted permanently.
        m.disclosure.changes = {pluginkit::PluginChange::MovesToTrash, pluginkit::PluginChange::ModifiesSystemConfiguration};
        m.disclosure.storedData = scan::LocalizedText{"停用的自启动项，以便恢复；删除插件数据时也会保留",
                                                      "Disabled autostart entries, so they can be restored. Kept even when you "
                                                      "delete this plugin's data"};
        return m;
    }();
    return value;
}

QUrl UninstallPlugin::pageComponent() { return QUrl(QStringLiteral("qrc:/qt/qml/Sorvi/Uninstall/UninstallView.qml")); }

// Const callers can trigger the creation because m_model is mutable. The check takes no lock, so
// first calls must not overlap.
UninstallModel& UninstallPlugin::model() const {
    if (!m_model) m_model = std::make_unique<UninstallModel>(m_context);
    return *m_model;
}

pluginkit::PluginPage UninstallPlugin::makeView() { return {pageComponent(), &model()}; }

// The title is a snapshot: it depends on whether a report exists at the time of the call, so the
// host has to ask again after a preview to see "Rescan".
std::optional<pluginkit::PluginAction> UninstallPlugin::primaryAction() const {
    UninstallModel& current = model();
    pluginkit::PluginAction action;
    action.title = UninstallTexts::primaryActionTitle(current.hasReport());
    action.systemImage = "eye";
    action.isEnabled = true;
    // The host may keep the action longer than the plugin lives. QPointer turns null when the
    // model is destroyed, and perform then does nothing instead of using a dangling pointer.
    QPointer<UninstallModel> target(&current);
    action.perform = [target] {
        if (target) target->preview();
    };
    return action;
}

}  // namespace sorvi::uninstall
