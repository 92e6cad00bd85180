/*
 * Supplies the probe plugin's fixed description and points its view at the page in the
 * application's resources.
 */
#include "ProbePlugin.h"

namespace sorvi::featureprobe {

ProbePlugin::ProbePlugin(std::shared_ptr<pluginkit::PluginContext> context) : m_context(std::move(context)) {}

const pluginkit::PluginMetadata& ProbePlugin::metadata() {
    // Built once, on the first call, so the returned reference stays valid and every caller sees
    // the same object.
    static const pluginkit::PluginMetadata value = [] {
        pluginkit::PluginMetadata m;
        m.id = "feature-probe";
        m.name = {"探针", "Probe"};
        m.summary = {"注册测试。", "A registration test."};
        m.icon = "sparkles";
        m.category = pluginkit::PluginCategory::Clean;
        m.hasPage = true;
        m.disclosure.changes = {pluginkit::PluginChange::MovesToTrash};
        return m;
    }();
    return value;
}

pluginkit::PluginPage ProbePlugin::makeView() {
    return {QUrl(QStringLiteral("qrc:/qt/qml/Sorvi/FeatureProbe/ProbePage.qml")), nullptr};
}

}  // namespace sorvi::featureprobe
