/*
 * Ties the Notch Overview to the plugin host: it builds a coordinator on a set of ports, attaches
 * it to the panel as its model, and passes start and stop on to it. The settings section works on
 * the coordinator's own settings object, so a choice made there reaches the panel or tray through
 * that object's signals.
 */
#include "plugins/notch-overview/NotchOverviewPlugin.h"

#include "plugin-kit/PluginSettings.h"
#include "plugins/notch-overview/NotchOverviewCoordinator.h"
#include "plugins/notch-overview/NotchOverviewSettings.h"
#include "plugins/notch-overview/desktop/DesktopPorts.h"

namespace sorvi::notch {

NotchOverviewPlugin::NotchOverviewPlugin(std::shared_ptr<pluginkit::PluginContext> context)
    : NotchOverviewPlugin(std::move(context), desktopPorts()) {}

NotchOverviewPlugin::NotchOverviewPlugin(std::shared_ptr<pluginkit::PluginContext> context, NotchPorts ports) {
    // The copy is needed because `ports` is moved into the coordinator, while attachPanelModel()
    // needs both the ports and the finished coordinator.
    const NotchPorts kept = ports;
    m_coordinator = std::make_unique<NotchOverviewCoordinator>(std::move(context), std::move(ports));
    attachPanelModel(kept, m_coordinator.get());
}

// Defined here because the header only forward-declares the coordinator, and unique_ptr needs the
// complete type to delete it.
NotchOverviewPlugin::~NotchOverviewPlugin() = default;

const pluginkit::PluginMetadata& NotchOverviewPlugin::metadata() {
    // Built on the first call and kept, so the returned reference stays valid for later callers.
    static const pluginkit::PluginMetadata value = [] {
        pluginkit::PluginMetadata m;
        m.id = "notchOverview";
        m.name = {"刘海概览", "Notch Overview"};
        m.summary = {"在刘海两侧显示两项概览数据，点开看详情；没有刘海的屏幕显示在系统托盘。",
                     "Shows two overview numbers beside the notch, with details on click. Screens without a notch show "
                     "them in the system tray."};
        m.icon = "menubar.rectangle";
        m.category = pluginkit::PluginCategory::Apps;
        m.recommended = false;
        m.hasPage = false;
        // Made from the same keys that the settings object reads and writes, so the schema cannot
        // drift from what is stored.
        m.settingsSchema = {
            std::make_shared<pluginkit::PluginSettingKey<std::string>>(NotchOverviewSettings::leftMetricKey()),
            std::make_shared<pluginkit::PluginSettingKey<std::string>>(NotchOverviewSettings::rightMetricKey())};
        m.disclosure.reads = {
            {"电脑状态：健康分、可用空间、内存、CPU 和网络", "System status: health, free space, memory, CPU, and network"}};
        m.disclosure.changes = {};
        // The 30 seconds repeat the coordinator's kRefreshInterval; change the text and the
        // constant together.
        m.disclosure.background = scan::LocalizedText{"安装后一直显示，每 30 秒刷新一次状态",
                                                      "Stays on screen while installed and refreshes the status every "
                                                      "30 seconds"};
        return m;
    }();
    return value;
}

QUrl NotchOverviewPlugin::settingsComponent() {
    return QUrl(QStringLiteral("qrc:/qt/qml/Sorvi/NotchOverview/NotchOverviewSettingsSection.qml"));
}

pluginkit::PluginPage NotchOverviewPlugin::makeView() { return {}; }

std::optional<pluginkit::PluginPage> NotchOverviewPlugin::makeSettingsSection() {
    return pluginkit::PluginPage{settingsComponent(), m_coordinator->settingsObject()};
}

void NotchOverviewPlugin::start() { m_coordinator->start(); }

void NotchOverviewPlugin::stop() { m_coordinator->stop(); }

}  // namespace sorvi::notch
