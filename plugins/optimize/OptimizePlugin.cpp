/*
 * Hands the plugin host two QML components and one action, all tied to the single OptimizeModel
 * that model() builds from the shared context and host. The pages carry a plain pointer to that
 * model, so whoever shows them depends on this plugin staying alive. Deleting stored data goes
 * straight to the host object and builds no model.
 */
#include "plugins/optimize/OptimizePlugin.h"

#include <QPointer>

#include "plugins/optimize/OptimizeModel.h"
#include "plugins/optimize/OptimizeTexts.h"

namespace sorvi::optimize {

OptimizePlugin::OptimizePlugin(std::shared_ptr<pluginkit::PluginContext> context, std::shared_ptr<const OptimizeHost> host)
    : m_context(std::move(context)), m_host(std::move(host)) {}

// Defined here because the header only forward-declares OptimizeModel, and destroying the
// unique_ptr needs the complete type.
OptimizePlugin::~OptimizePlugin() = default;

const pluginkit::PluginMetadata& OptimizePlugin::metadata() {
    static const pluginkit::PluginMetadata value = [] {
        pluginkit::PluginMetadata m;
        m.id = "optimize";
        m.name = {"优化", "Optimize"};
        m.summary = {"刷新 DNS 缓存和缩略图缓存。", "Refresh the DNS and thumbnail caches."};
        m.icon = "speedometer";
        m.category = pluginkit::PluginCategory::Apps;
        m.recommended = false;
        m.shortcut = pluginkit::PluginShortcut("5");
        m.hasPage = true;
        // The keys are OptimizeModel's own constants, so the schema and the model share one
        // spelling. The value types match what OptimizeTexts::lastRunLine takes: a double date and
        // a 64-bit count.
        m.settingsSchema = {
            std::make_shared<pluginkit::PluginSettingKey<double>>(OptimizeModel::lastOptimizeDateKey),
            std::make_shared<pluginkit::PluginSettingKey<std::int64_t>>(OptimizeModel::lastOptimizeCountKey)};
        m.disclosure.changes = {pluginkit::PluginChange::RunsSystemCommands};
        m.disclosure.storedData = pluginkit::LocalizedText{
            "优化保护项（Quarn 留下的列表不会删除，重新安装后仍会读取）",
            "The optimization safeguard list. A list left by Quarn is not deleted and is read again after a reinstall"};
        return m;
    }();
    return value;
}

QUrl OptimizePlugin::pageComponent() { return QUrl(QStringLiteral("qrc:/qt/qml/Sorvi/Optimize/OptimizeView.qml")); }

QUrl OptimizePlugin::settingsComponent() {
    return QUrl(QStringLiteral("qrc:/qt/qml/Sorvi/Optimize/OptimizeSettingsSection.qml"));
}

OptimizeModel& OptimizePlugin::model() const {
    // m_model is mutable so that the const primaryAction() can create it too. The check and the
    // creation take no lock, so calls must not overlap.
    if (!m_model) m_model = std::make_unique<OptimizeModel>(m_context, m_host);
    return *m_model;
}

pluginkit::PluginPage OptimizePlugin::makeView() { return {pageComponent(), &model()}; }

std::optional<pluginkit::PluginPage> OptimizePlugin::makeSettingsSection() {
    return pluginkit::PluginPage{settingsComponent(), &model()};
}

std::optional<pluginkit::PluginAction> OptimizePlugin::primaryAction() const {
    OptimizeModel& current = model();
    pluginkit::PluginAction action;
    // The title reflects hasReport() at this moment; after a report arrives the action has to be
    // asked for again.
    action.title = OptimizeTexts::primaryActionTitle(current.hasReport());
    action.systemImage = "eye";
    action.isEnabled = true;
    // The callback may be kept longer than the plugin. QPointer turns null when the model is
    // destroyed, so a late call does nothing.
    QPointer<OptimizeModel> target(&current);
    action.perform = [target] {
        if (target) target->preview();
    };
    return action;
}

// An empty result means success; otherwise the text is a message in the current language, with the
// host's cause appended untranslated.
std::optional<std::string> OptimizePlugin::deleteStoredData() {
    const pluginkit::PluginStatus deleted = m_host->deleteSafeguards();
    if (deleted.ok()) return std::nullopt;
    const std::string& cause = deleted.error().description();
    return scan::LocalizedText{"优化保护项无法删除，仍然保留：" + cause,
                               "The optimization safeguard list could not be deleted and stayed: " + cause}
        .in(scan::AppLocalization::currentLanguage());
}

}  // namespace sorvi::optimize
