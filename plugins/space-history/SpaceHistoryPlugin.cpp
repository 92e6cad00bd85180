/*
 * Presents the feature to the host and ties the free-space samples to the model's daily recording.
 * The model is made on first need and shared by the page, the primary action, the subscription and
 * data removal. The action and the subscription hold it through a QPointer, so a callback that
 * outlives the model does nothing. Stopping ends the subscription but keeps the model.
 */
#include "plugins/space-history/SpaceHistoryPlugin.h"

#include <QPointer>

#include "plugins/space-history/SpaceHistoryModel.h"
#include "plugins/space-history/SpaceHistoryTexts.h"

namespace sorvi::spacehistory {

SpaceHistoryPlugin::SpaceHistoryPlugin(std::shared_ptr<pluginkit::PluginContext> context)
    : m_context(std::move(context)) {}

SpaceHistoryPlugin::~SpaceHistoryPlugin() = default;

// Built on the first call and kept until the program ends, so callers may hold the reference.
const pluginkit::PluginMetadata& SpaceHistoryPlugin::metadata() {
    static const pluginkit::PluginMetadata value = [] {
        pluginkit::PluginMetadata m;
        m.id = "storageHistory";
        m.name = {"空间变化", "Space History"};
        m.summary = {"每天记录常用位置的占用，看空间被什么吃掉了。",
                     "Record common locations once a day to see what is using space."};
        m.icon = "chart.line.uptrend.xyaxis";
        m.category = pluginkit::PluginCategory::Analyze;
        m.recommended = false;
        m.shortcut = pluginkit::PluginShortcut("=");
        m.hasPage = true;
        m.settingsSchema = {std::make_shared<pluginkit::PluginSettingKey<bool>>(SpaceHistoryModel::autoRecordKey)};
        m.disclosure.reads = {{"常用位置的占用大小", "The size of common locations"}, {"清理历史", "Cleanup history"}};
        m.disclosure.changes = {};
        m.disclosure.background = LocalizedText{"每天记录一次空间快照，可以关闭", "Records one space snapshot a day; you can turn it off"};
        m.disclosure.storedData = LocalizedText{"空间快照", "Space snapshots"};
        return m;
    }();
    return value;
}

QUrl SpaceHistoryPlugin::pageComponent() {
    return QUrl(QStringLiteral("qrc:/qt/qml/Sorvi/SpaceHistory/StorageHistoryView.qml"));
}

// Const callers such as primaryAction can create the model too, hence the mutable member. Creation
// takes no lock, so calls must stay on the main thread.
SpaceHistoryModel& SpaceHistoryPlugin::model() const {
    if (!m_model) m_model = std::make_unique<SpaceHistoryModel>(m_context);
    return *m_model;
}

// The page borrows the model; the plugin keeps ownership and must outlive that use.
pluginkit::PluginPage SpaceHistoryPlugin::makeView() { return {pageComponent(), &model()}; }

std::optional<pluginkit::PluginAction> SpaceHistoryPlugin::primaryAction() const {
    QPointer<SpaceHistoryModel> target(&model());
    pluginkit::PluginAction action;
    action.title = SpaceHistoryTexts::primaryActionTitle();
    action.systemImage = "camera";
    action.isEnabled = true;
    action.perform = [target] {
        if (target) target->record();
    };
    return action;
}

void SpaceHistoryPlugin::start() {
    // A repeated start keeps the existing subscription, so a sample is not handled twice.
    if (m_dailySnapshots) return;
    QPointer<SpaceHistoryModel> target(&model());
    // The sample itself is not needed: the model measures for itself.
    m_dailySnapshots = m_context->diskSpace().subscribe([target](const pluginkit::DiskSpaceSample&) {
        // The recording tells its own outcome on the page; its future is for tests.
        if (target) (void)target->recordDailySnapshotIfDue(target->now());
    });
}

// The reset lets a later start subscribe again. A recording already under way is not stopped here.
void SpaceHistoryPlugin::stop() {
    if (m_dailySnapshots) m_dailySnapshots->cancel();
    m_dailySnapshots.reset();
}

// Makes the model if need be, since snapshots from an earlier run can exist before anything has
// opened the page.
std::optional<std::string> SpaceHistoryPlugin::deleteStoredData() { return model().deleteStoredData(); }

}  // namespace sorvi::spacehistory
