/*
 * Describes the feature to the host and hands out its page and primary action. The metadata needs
 * no plugin instance, while page and action both go through model(), which builds the model from
 * the stored context on first use. Sharing that one object is what makes a scan started by the
 * action appear in the page.
 */
#include "plugins/project-cleanup/ProjectCleanupPlugin.h"

#include <QPointer>

#include "plugins/project-cleanup/ProjectCleanupModel.h"
#include "plugins/project-cleanup/ProjectCleanupTexts.h"

namespace sorvi::projectcleanup {

using Fixed = ProjectCleanupTexts::Fixed;

ProjectCleanupPlugin::ProjectCleanupPlugin(std::shared_ptr<pluginkit::PluginContext> context)
    : m_context(std::move(context)) {}

// Defined here because the header only forward-declares the model, and destroying the unique_ptr
// needs the complete type.
ProjectCleanupPlugin::~ProjectCleanupPlugin() = default;

const pluginkit::PluginMetadata& ProjectCleanupPlugin::metadata() {
    static const pluginkit::PluginMetadata value = [] {
        pluginkit::PluginMetadata m;
        m.id = "purge";
        m.name = ProjectCleanupTexts::fixed(Fixed::PageTitle);
        m.summary = {"清理项目里可以重新生成的依赖和构建产物。",
                     "Clean dependencies and build output that projects can regenerate."};
        m.icon = "shippingbox";
        m.category = pluginkit::PluginCategory::Clean;
        m.recommended = false;
        m.shortcut = pluginkit::PluginShortcut("7");
        m.hasPage = true;
        m.settingsSchema = {
            std::make_shared<pluginkit::PluginSettingKey<double>>(ProjectCleanupModel::lastScanDateKey),
            std::make_shared<pluginkit::PluginSettingKey<std::int64_t>>(ProjectCleanupModel::lastCleanedCountKey),
            std::make_shared<pluginkit::PluginSettingKey<std::int64_t>>(ProjectCleanupModel::lastCleanedBytesKey)};
        m.disclosure.reads = {{"你选择的位置里的项目文件夹", "Project folders in the location you choose"}};
        m.disclosure.changes = {pluginkit::PluginChange::MovesToTrash};
        return m;
    }();
    return value;
}

QUrl ProjectCleanupPlugin::pageComponent() {
    return QUrl(QStringLiteral("qrc:/qt/qml/Sorvi/ProjectCleanup/ProjectCleanupView.qml"));
}

ProjectCleanupModel& ProjectCleanupPlugin::model() const {
    // Creation is unsynchronized, so calls belong on the main thread, like the model itself.
    if (!m_model) m_model = std::make_unique<ProjectCleanupModel>(m_context);
    return *m_model;
}

pluginkit::PluginPage ProjectCleanupPlugin::makeView() { return {pageComponent(), &model()}; }

std::optional<pluginkit::PluginAction> ProjectCleanupPlugin::primaryAction() const {
    ProjectCleanupModel& current = model();
    pluginkit::PluginAction action;
    // The title is fixed when the action is built: one fetched before the first preview keeps
    // PrimaryPreview until the action is read again.
    action.title = ProjectCleanupTexts::fixed(current.hasReport() ? Fixed::PrimaryRepreview : Fixed::PrimaryPreview);
    action.systemImage = "eye";
    action.isEnabled = true;
    // The callback may outlive the plugin; the QPointer turns null with the model, making a late
    // call do nothing.
    QPointer<ProjectCleanupModel> target(&current);
    action.perform = [target] {
        if (target) target->scan();
    };
    return action;
}

}  // namespace sorvi::projectcleanup
