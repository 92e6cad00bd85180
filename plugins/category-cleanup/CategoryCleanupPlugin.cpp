/*
 * Describes the feature to its host and gives it a page and a primary action, both served by one
 * lazily made model. The page and the action go through model(), so whichever is read first
 * creates the model and the other shares its state. The metadata needs neither a plugin object nor
 * a model.
 */
#include "plugins/category-cleanup/CategoryCleanupPlugin.h"

#include <QPointer>

#include "plugins/category-cleanup/CategoryCleanupModel.h"
#include "plugins/category-cleanup/CategoryCleanupTexts.h"

namespace sorvi::categorycleanup {

CategoryCleanupPlugin::CategoryCleanupPlugin(std::shared_ptr<pluginkit::PluginContext> context)
    : m_context(std::move(context)) {}

// Defined here, where the model's type is complete: the header only forward-declares it, and
// destroying the unique_ptr needs the full type.
CategoryCleanupPlugin::~CategoryCleanupPlugin() = default;

const pluginkit::PluginMetadata& CategoryCleanupPlugin::metadata() {
    static const pluginkit::PluginMetadata value = [] {
        pluginkit::PluginMetadata m;
        m.id = "categoryCleanup";
        m.name = {"分类清理", "Category Cleanup"};
        m.summary = {"按开发者、创作者、文档、音乐、视频、照片等类别整理文件。",
                     "Sort files by category, such as developer, creator, documents, music, videos, and photos."};
        m.icon = "square.grid.2x2";
        m.category = pluginkit::PluginCategory::Clean;
        m.recommended = false;
        m.shortcut = pluginkit::PluginShortcut("3");
        m.hasPage = true;
        m.settingsSchema = {
            std::make_shared<pluginkit::PluginSettingKey<double>>(CategoryCleanupModel::lastScanDateKey)};
        m.disclosure.reads = {{"主目录里各类别的文件和缓存", "Files and caches in your home folder, by category"}};
        // Both: developer data follows the method chosen in Settings, the rest goes to the Trash.
        m.disclosure.changes = {pluginkit::PluginChange::MovesToTrash, pluginkit::PluginChange::DeletesPermanently};
        return m;
    }();
    return value;
}

QUrl CategoryCleanupPlugin::pageComponent() {
    return QUrl(QStringLiteral("qrc:/qt/qml/Sorvi/CategoryCleanup/CategoryCleanupView.qml"));
}

CategoryCleanupModel& CategoryCleanupPlugin::model() const {
    // A const read may create the model, hence the mutable member. The check takes no lock, so
    // calls must not overlap across threads.
    if (!m_model) m_model = std::make_unique<CategoryCleanupModel>(m_context);
    return *m_model;
}

pluginkit::PluginPage CategoryCleanupPlugin::makeView() { return {pageComponent(), &model()}; }

std::optional<pluginkit::PluginAction> CategoryCleanupPlugin::primaryAction() const {
    CategoryCleanupModel& current = model();
    pluginkit::PluginAction action;
    // The title is a snapshot: an action read before the first report keeps saying "Scan" until
    // the host reads it again.
    action.title = CategoryCleanupTexts::primaryActionTitle(current.hasReport());
    action.systemImage = "magnifyingglass";
    action.isEnabled = true;
    // The callback may outlive the plugin and its model. QPointer turns null when the model is
    // destroyed, and the action then does nothing.
    QPointer<CategoryCleanupModel> target(&current);
    action.perform = [target] {
        if (target) target->scan();
    };
    return action;
}

}  // namespace sorvi::categorycleanup
