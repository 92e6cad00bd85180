/*
 * Presents Smart Clean to the host: fixed metadata, a page bound to a QML component, and a primary
 * action that starts a preview. The page and the action both reach their data through model(), so
 * they share one model and one report. The metadata needs neither a plugin instance nor a model,
 * so it can be read before either exists.
 */
#include "plugins/smart-clean/SmartCleanPlugin.h"

#include <QPointer>

#include "plugins/smart-clean/SmartCleanModel.h"
#include "plugins/smart-clean/SmartCleanTexts.h"

namespace sorvi::smartclean {

SmartCleanPlugin::SmartCleanPlugin(std::shared_ptr<pluginkit::PluginContext> context)
    : m_context(std::move(context)) {}

SmartCleanPlugin::~SmartCleanPlugin() = default;

const pluginkit::PluginMetadata& SmartCleanPlugin::metadata() {
    // Built once, on the first call, and shared from then on.
    static const pluginkit::PluginMetadata value = [] {
        pluginkit::PluginMetadata m;
        m.id = "clean";
        m.name = {"智能清理", "Smart Clean"};
        m.summary = {"一次预览缓存、日志、浏览器残留和回收站，复核后清理。",
                     "Preview caches, logs, browser leftovers, and the Trash, then clean after review."};
        m.icon = "sparkles";
        m.category = pluginkit::PluginCategory::Clean;
        m.recommended = true;
        m.shortcut = pluginkit::PluginShortcut("2");
        m.hasPage = true;
        // The schema copies the model's own static keys, so both sides declare the same settings.
        // Those statics must be initialised before the first call here, so don't call metadata()
        // from another static initialiser.
        m.settingsSchema = {
            std::make_shared<pluginkit::PluginSettingKey<double>>(SmartCleanModel::lastCleanDateKey),
            std::make_shared<pluginkit::PluginSettingKey<std::int64_t>>(SmartCleanModel::lastCleanCountKey)};
        m.disclosure.reads = {{"用户缓存、日志、网页临时数据、崩溃诊断、开发缓存和回收站",
                               "User caches, logs, web data, crash reports, developer caches, and the Trash"}};
        // Both: the cleanup follows the method chosen in Settings.
        m.disclosure.changes = {pluginkit::PluginChange::MovesToTrash, pluginkit::PluginChange::DeletesPermanently};
        return m;
    }();
    return value;
}

QUrl SmartCleanPlugin::pageComponent() { return QUrl(QStringLiteral("qrc:/qt/qml/Sorvi/SmartClean/CleanView.qml")); }

SmartCleanModel& SmartCleanPlugin::model() const {
    // Even the const primaryAction() can end up creating the model here, which is why m_model is
    // mutable. Nothing locks this check, so it belongs on the main thread, like the model itself.
    if (!m_model) m_model = std::make_unique<SmartCleanModel>(m_context);
    return *m_model;
}

pluginkit::PluginPage SmartCleanPlugin::makeView() { return {pageComponent(), &model()}; }

std::optional<pluginkit::PluginAction> SmartCleanPlugin::primaryAction() const {
    SmartCleanModel& current = model();
    pluginkit::PluginAction action;
    // The title is chosen when the action is read; an action already handed out doesn't change
    // when a report arrives later.
    action.title = SmartCleanTexts::primaryActionTitle(current.hasReport());
    action.systemImage = "eye";
    action.isEnabled = true;
    // The returned action can outlive the plugin. QPointer turns null when the model is destroyed,
    // and perform then does nothing.
    QPointer<SmartCleanModel> target(&current);
    action.perform = [target] {
        if (target) target->preview();
    };
    return action;
}

}  // namespace sorvi::smartclean
