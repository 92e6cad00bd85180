/*
 * Connects the feature to its host: fixed metadata, a QML page and a scan action. The page and the
 * action both go through model(), which creates the one shared model on first use, so a scan
 * started from the action shows on the page. Reading the metadata creates no model.
 */
#include "plugins/photo-cleanup/PhotoCleanupPlugin.h"

#include <QPointer>

#include "platform/PhotoLibrary.h"
#include "plugins/photo-cleanup/PhotoCleanupModel.h"
#include "plugins/photo-cleanup/PhotoCleanupTexts.h"

namespace sorvi::photocleanup {

PhotoCleanupPlugin::PhotoCleanupPlugin(std::shared_ptr<pluginkit::PluginContext> context,
                                       std::shared_ptr<const platform::PhotoLibrary> library,
                                       std::vector<std::string> defaultFolders)
    : m_context(std::move(context)), m_library(std::move(library)), m_defaultFolders(std::move(defaultFolders)) {}

// Defined here and not in the header, because destroying the unique_ptr needs the complete
// PhotoCleanupModel, which the header only declares.
PhotoCleanupPlugin::~PhotoCleanupPlugin() = default;

const pluginkit::PluginMetadata& PhotoCleanupPlugin::metadata() {
    static const pluginkit::PluginMetadata value = [] {
        pluginkit::PluginMetadata m;
        m.id = "photoCleanup";
        m.name = PhotoCleanupTexts::name();
        m.summary = PhotoCleanupTexts::summary();
        m.icon = "photo.stack";
        m.category = pluginkit::PluginCategory::Clean;
        m.recommended = false;
        m.hasPage = true;
        // The keys are the model's own constants, so the declared settings cannot drift from them.
        m.settingsSchema = {
            std::make_shared<pluginkit::PluginSettingKey<PhotoSourceKind>>(PhotoCleanupModel::sourceKey),
            std::make_shared<pluginkit::PluginSettingKey<std::vector<pluginkit::RememberedLocation>>>(PhotoCleanupModel::foldersKey)};
        // This computer has no photo library: only the chosen folders are read.
        m.disclosure.reads = {PhotoCleanupTexts::readsFolders()};
        // Names both destinations: the Trash for folder files, Recently Deleted for library
        // photos.
        m.disclosure.changes = {pluginkit::PluginChange::MovesToTrash,
                                pluginkit::PluginChange::MovesPhotosToRecentlyDeleted};
        m.disclosure.storedData = PhotoCleanupTexts::storedData();
        return m;
    }();
    return value;
}

QUrl PhotoCleanupPlugin::pageComponent() {
    return QUrl(QStringLiteral("qrc:/qt/qml/Sorvi/PhotoCleanup/PhotoCleanupView.qml"));
}

// Const but creating, hence the mutable member. The model is never replaced afterwards, so the
// reference holds as long as the plugin.
PhotoCleanupModel& PhotoCleanupPlugin::model() const {
    if (!m_model) m_model = std::make_unique<PhotoCleanupModel>(m_context, m_library, m_defaultFolders);
    return *m_model;
}

pluginkit::PluginPage PhotoCleanupPlugin::makeView() { return {pageComponent(), &model()}; }

std::optional<pluginkit::PluginAction> PhotoCleanupPlugin::primaryAction() const {
    // The action may outlive the plugin. QPointer turns null once the model is destroyed, and
    // performing the action then does nothing.
    QPointer<PhotoCleanupModel> target(&model());
    pluginkit::PluginAction action;
    action.title = PhotoCleanupTexts::scanAction();
    action.systemImage = "photo.stack";
    action.isEnabled = true;
    action.perform = [target] {
        if (target) target->scan();
    };
    return action;
}

}  // namespace sorvi::photocleanup
