/*
 * Presents storage analysis to the plugin host and passes its requests on to one model. The page,
 * the primary action and routes reach that model through model(), which builds it on first need
 * from the context and services kept at construction, so they share its state. Removing stored
 * data goes straight to the services and doesn't bring a model into being.
 */
#include "plugins/storage-analysis/StorageAnalysisPlugin.h"

#include <QPointer>

#include "plugins/storage-analysis/StorageAnalysisModel.h"
#include "plugins/storage-analysis/StorageAnalysisTexts.h"

namespace sorvi::storageanalysis {

StorageAnalysisPlugin::StorageAnalysisPlugin(std::shared_ptr<pluginkit::PluginContext> context,
                                             std::shared_ptr<AnalysisServices> services)
    : m_context(std::move(context)), m_services(std::move(services)) {}

// Defaulted here because the header only forward-declares StorageAnalysisModel, and the unique_ptr
// needs the complete type to delete it.
StorageAnalysisPlugin::~StorageAnalysisPlugin() = default;

const pluginkit::PluginMetadata& StorageAnalysisPlugin::metadata() {
    static const pluginkit::PluginMetadata value = [] {
        pluginkit::PluginMetadata m;
        m.id = "analyze";
        m.name = {"空间分析", "Storage Analysis"};
        m.summary = {"找出一个位置里最占空间的文件夹和文件，逐层查看。",
                     "Find the largest folders and files in a location, level by level."};
        m.icon = "chart.pie";
        m.category = pluginkit::PluginCategory::Analyze;
        m.recommended = true;
        m.shortcut = pluginkit::PluginShortcut("6");
        m.hasPage = true;
        m.settingsSchema = {
            std::make_shared<pluginkit::PluginSettingKey<double>>(StorageAnalysisModel::lastAnalysisDateKey)};
        m.disclosure.reads = {{"你选择的文件夹里的目录信息", "Directory information in the folder you choose"}};
        m.disclosure.changes = {pluginkit::PluginChange::MovesToTrash};
        m.disclosure.storedData = pluginkit::LocalizedText{"分析索引，保存在 Sorvi 的缓存文件夹里（通常是 ~/.cache/Sorvi）",
                                                           "An analysis index in Sorvi's cache folder (usually ~/.cache/Sorvi)"};
        return m;
    }();
    return value;
}

QUrl StorageAnalysisPlugin::pageComponent() {
    return QUrl(QStringLiteral("qrc:/qt/qml/Sorvi/StorageAnalysis/AnalyzeView.qml"));
}

// Const because primaryAction() is const, hence the mutable m_model. Creation takes no lock, so
// first calls must not race.
StorageAnalysisModel& StorageAnalysisPlugin::model() const {
    if (!m_model) m_model = std::make_unique<StorageAnalysisModel>(m_context, m_services);
    return *m_model;
}

// The page gets a plain pointer; the plugin keeps ownership of the model.
pluginkit::PluginPage StorageAnalysisPlugin::makeView() { return {pageComponent(), &model()}; }

std::optional<pluginkit::PluginAction> StorageAnalysisPlugin::primaryAction() const {
    StorageAnalysisModel& current = model();
    pluginkit::PluginAction action;
    action.title = StorageAnalysisTexts::analyzeTitle(current.hasReport());
    action.systemImage = "chart.pie";
    action.isEnabled = true;
    // If the action outlives the model, the QPointer reads null and performing it does nothing.
    // The title is fixed when the action is read, so a later report changes it only in a newly
    // read action.
    QPointer<StorageAnalysisModel> target(&current);
    action.perform = [target] {
        if (target) target->analyze();
    };
    return action;
}

std::optional<std::string> StorageAnalysisPlugin::deleteStoredData() {
    m_services->removeAll();
    return std::nullopt;
}

void StorageAnalysisPlugin::open(const std::string& route) { model().open(QString::fromStdString(route)); }

}  // namespace sorvi::storageanalysis
