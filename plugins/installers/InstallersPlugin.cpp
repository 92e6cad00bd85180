/*
 * Describes the installer feature to the host and ties its page and its primary action to one
 * shared model. The static metadata needs no plugin instance. Whichever of the page or the action
 * is asked for first creates the model, and both then work on the same report and settings.
 */
#include "plugins/installers/InstallersPlugin.h"

#include <QPointer>

#include "plugins/installers/InstallersModel.h"
#include "plugins/installers/InstallersTexts.h"

namespace sorvi::installers {

InstallersPlugin::InstallersPlugin(std::shared_ptr<pluginkit::PluginContext> context) : m_context(std::move(context)) {}

// Defined here, where InstallersModel is a complete type, because the unique_ptr member needs that
// to delete it.
InstallersPlugin::~InstallersPlugin() = default;

const pluginkit::PluginMetadata& InstallersPlugin::metadata() {
    static const pluginkit::PluginMetadata value = [] {
        pluginkit::PluginMetadata m;
        m.id = "installer";
        m.name = InstallersTexts::fixed(InstallersTexts::Fixed::PageTitle);
        m.summary = {"找出下载、桌面等位置里用过的安装包和压缩包。",
                     "Find used installers and archives in Downloads, the Desktop, and similar places."};
        m.icon = "externaldrive.badge.minus";
        m.category = pluginkit::PluginCategory::Clean;
        m.recommended = false;
        m.shortcut = pluginkit::PluginShortcut("8");
        m.hasPage = true;
        // Copies the model's own keys on the first call, so that call must come after those static
        // keys are initialized.
        m.settingsSchema = {
            std::make_shared<pluginkit::PluginSettingKey<double>>(InstallersModel::lastScanDateKey),
            std::make_shared<pluginkit::PluginSettingKey<std::int64_t>>(InstallersModel::lastCleanedCountKey),
            std::make_shared<pluginkit::PluginSettingKey<std::int64_t>>(InstallersModel::lastCleanedBytesKey)};
        m.disclosure.reads = {InstallersTexts::fixed(InstallersTexts::Fixed::DisclosureReads)};
        m.disclosure.changes = {pluginkit::PluginChange::MovesToTrash};
        return m;
    }();
    return value;
}

QUrl InstallersPlugin::pageComponent() {
    return QUrl(QStringLiteral("qrc:/qt/qml/Sorvi/Installers/InstallerView.qml"));
}

InstallersModel& InstallersPlugin::model() const {
    // Creation is not synchronized, so calls must stay on the model's main thread.
    if (!m_model) m_model = std::make_unique<InstallersModel>(m_context);
    return *m_model;
}

pluginkit::PluginPage InstallersPlugin::makeView() { return {pageComponent(), &model()}; }

std::optional<pluginkit::PluginAction> InstallersPlugin::primaryAction() const {
    InstallersModel& current = model();
    pluginkit::PluginAction action;
    action.title = InstallersTexts::primaryActionTitle(current.hasReport());
    action.systemImage = "eye";
    action.isEnabled = true;
    // The action may outlive the plugin and its model; the QPointer then turns null and performing
    // it does nothing.
    QPointer<InstallersModel> target(&current);
    action.perform = [target] {
        if (target) target->scan();
    };
    return action;
}

}  // namespace sorvi::installers
