#pragma once

#include <QUrl>

#include <memory>
#include <optional>

#include "plugin-kit/PluginContext.h"
#include "plugin-kit/PluginMetadata.h"
#include "plugins/notch-overview/NotchPorts.h"

namespace sorvi::notch {

class NotchOverviewCoordinator;

// The Notch Overview as the host sees it: a background plugin without a page that declares no
// change. It keeps two chosen status figures on screen while started: beside the camera housing
// of a display that has one, else as an item in the desktop's system tray. Everything that runs
// belongs to the coordinator, made with the plugin; start() and stop() are passed on to it.
class NotchOverviewPlugin final : public pluginkit::PluginInstance {
public:
    // On this desktop's screens, timers, panel and tray.
    explicit NotchOverviewPlugin(std::shared_ptr<pluginkit::PluginContext> context);
    NotchOverviewPlugin(std::shared_ptr<pluginkit::PluginContext> context, NotchPorts ports);
    ~NotchOverviewPlugin() override;

    [[nodiscard]] static const pluginkit::PluginMetadata& metadata();
    // The settings section's component in the application's resources.
    [[nodiscard]] static QUrl settingsComponent();

    // Nothing to show: the plugin has no page.
    [[nodiscard]] pluginkit::PluginPage makeView() override;
    // The section over the coordinator's settings object, the one the tray and panel read.
    [[nodiscard]] std::optional<pluginkit::PluginPage> makeSettingsSection() override;
    void start() override;
    void stop() override;

    [[nodiscard]] NotchOverviewCoordinator& coordinator() const noexcept { return *m_coordinator; }

private:
    std::unique_ptr<NotchOverviewCoordinator> m_coordinator;
};

}  // namespace sorvi::notch
