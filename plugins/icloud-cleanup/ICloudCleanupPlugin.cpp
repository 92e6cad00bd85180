/*
 * Describes the iCloud Cleanup feature to the host and hands out its page, its scan action and the
 * removal of its stored data. The page and the action share one ICloudCleanupModel, built when
 * either is first asked for and owned by the plugin. Forgetting the folder goes straight to the
 * grant keeper, which the plugin and its model share, so it works without a model.
 */
#include "plugins/icloud-cleanup/ICloudCleanupPlugin.h"

#include <QPointer>

#include "plugins/icloud-cleanup/ICloudCleanupModel.h"
#include "plugins/icloud-cleanup/ICloudCleanupTexts.h"
#include "plugins/icloud-cleanup/ICloudFolderGrants.h"

namespace sorvi::icloudcleanup {

ICloudCleanupPlugin::ICloudCleanupPlugin(std::shared_ptr<pluginkit::PluginContext> context,
                                         std::shared_ptr<ICloudFolderGrants> grants)
    : m_context(std::move(context)), m_grants(std::move(grants)) {}

// Defined where ICloudCleanupModel is a complete type, which destroying the owned model requires.
ICloudCleanupPlugin::~ICloudCleanupPlugin() = default;

const pluginkit::PluginMetadata& ICloudCleanupPlugin::metadata() {
    // Built once, on the first call, and then returned by reference for the rest of the run.
    static const pluginkit::PluginMetadata value = [] {
        pluginkit::PluginMetadata m;
        m.id = "iCloudCleanup";
        m.name = {"iCloud 清理", "iCloud Cleanup"};
        // Short enough for the market card's two lines to keep the second sentence at the
        // narrowest card; the folder's path is in the disclosure below.
        m.summary = {"清理 iCloud 云盘。没有 iCloud 云盘的电脑上没有可清理的内容。",
                     "Clean iCloud Drive. Without it, there is nothing to clean."};
        m.icon = "icloud";
        m.category = pluginkit::PluginCategory::Clean;
        m.recommended = false;
        m.shortcut = pluginkit::PluginShortcut("9");
        m.hasPage = true;
        // Copies the model's static key, so the first call must come after static initialization.
        m.settingsSchema = {std::make_shared<pluginkit::PluginSettingKey<double>>(ICloudCleanupModel::lastScanDateKey)};
        m.disclosure.reads = {{"你选择的 iCloud 云盘文件夹（只限 ~/Library/Mobile Documents/com~apple~CloudDocs 之内）",
                                "The iCloud Drive folder you choose (only inside ~/Library/Mobile Documents/com~apple~CloudDocs)"}};
        m.disclosure.changes = {pluginkit::PluginChange::MovesToTrash};
        m.disclosure.storedData = pluginkit::LocalizedText{"你选择的文件夹位置", "The folder you chose"};
        return m;
    }();
    return value;
}

QUrl ICloudCleanupPlugin::pageComponent() {
    return QUrl(QStringLiteral("qrc:/qt/qml/Sorvi/ICloudCleanup/ICloudCleanupView.qml"));
}

ICloudCleanupModel& ICloudCleanupPlugin::model() const {
    // Created late because a new model starts looking for the iCloud Drive folder at once; const
    // callers such as primaryAction() can trigger this too.
    if (!m_model) m_model = std::make_unique<ICloudCleanupModel>(m_context, m_grants);
    return *m_model;
}

pluginkit::PluginPage ICloudCleanupPlugin::makeView() { return {pageComponent(), &model()}; }

std::optional<pluginkit::PluginAction> ICloudCleanupPlugin::primaryAction() const {
    ICloudCleanupModel& current = model();
    pluginkit::PluginAction action;
    // Title and enabled state are snapshots: after the model's `changed`, only a new call shows
    // the new state.
    action.title = ICloudCleanupTexts::scanTitle(current.hasReport());
    action.systemImage = "magnifyingglass";
    // Never the folder chooser: without an allowed folder the page offers it instead.
    action.isEnabled = current.hasFolder();
    // The host may keep the action longer than the model lives; QPointer turns null when the model
    // is destroyed, and the action then does nothing.
    QPointer<ICloudCleanupModel> target(&current);
    action.perform = [target] {
        if (target) target->scan();
    };
    return action;
}

std::optional<std::string> ICloudCleanupPlugin::deleteStoredData() {
    // An empty result means success, while a string is the failure text to show, in the language
    // current at this call.
    const std::optional<std::string> cause = m_grants->clear();
    if (!cause) return std::nullopt;
    // The grant still holds: said, so that nobody takes the folder for forgotten.
    return scan::LocalizedText{"无法忘记已允许的 iCloud 云盘文件夹，它仍然有效：" + *cause,
                               "The allowed iCloud Drive folder could not be forgotten and is still allowed: " + *cause}
        .in(scan::AppLocalization::currentLanguage());
}

}  // namespace sorvi::icloudcleanup
