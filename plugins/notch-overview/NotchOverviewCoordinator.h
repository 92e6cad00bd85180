#pragma once

#include <QFuture>
#include <QObject>
#include <QVariantMap>

#include <memory>
#include <optional>

#include "plugins/notch-overview/NotchLayout.h"
#include "plugins/notch-overview/NotchPorts.h"
#include "plugins/notch-overview/OverviewSnapshot.h"

namespace sorvi::pluginkit {
class PluginContext;
class PluginSubscription;
struct SystemStatusSample;
}  // namespace sorvi::pluginkit

namespace sorvi::notch {

class NotchOverviewSettings;

// The running part of the Notch Overview. While started it turns every system-status sample
// into an OverviewSnapshot and publishes it when it changed, asks for a new sample every 30
// seconds (and once at the start when there is none), and shows the two chosen figures: in a
// panel around the camera housing of a built-in display that has one, else as a tray item.
// Everything runs on the main thread; callbacks hold the coordinator weakly (QPointer).
//
// Read by the panel's views: `snapshot` (the figures), `figureTexts` ({en: {...}, zh: {...}},
// each with health, available, memory, cpu, network, pair and grade texts), `layout`,
// `expanded`, `settings`; the requests `toggleExpanded()` and `openOverview()`.
class NotchOverviewCoordinator : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariantMap snapshot READ snapshotMap NOTIFY snapshotChanged)
    Q_PROPERTY(QVariantMap figureTexts READ figureTexts NOTIFY figureTextsChanged)
    Q_PROPERTY(QVariantMap layout READ layoutMap NOTIFY layoutChanged)
    Q_PROPERTY(bool expanded READ isExpanded WRITE setExpanded NOTIFY expandedChanged)
    Q_PROPERTY(QObject* settings READ settingsObject CONSTANT)

public:
    static constexpr std::chrono::milliseconds kRefreshInterval{30000};
    static constexpr std::chrono::milliseconds kCollapseDelay{460};

    NotchOverviewCoordinator(std::shared_ptr<pluginkit::PluginContext> context, NotchPorts ports,
                             QObject* parent = nullptr);
    ~NotchOverviewCoordinator() override;

    // Ignored while running / while stopped. stop() leaves no panel, tray item, subscription,
    // observer or timer behind; the snapshot and layout keep their last values.
    void start();
    void stop();

    Q_INVOKABLE void toggleExpanded();
    // Collapses an expanded panel first, then shows the application's overview page.
    Q_INVOKABLE void openOverview();

    [[nodiscard]] bool isRunning() const noexcept { return m_running; }
    [[nodiscard]] bool hasBuiltInNotch() const noexcept { return m_hasBuiltInNotch; }
    [[nodiscard]] bool isExpanded() const noexcept { return m_expanded; }
    void setExpanded(bool expanded);
    [[nodiscard]] const OverviewSnapshot& snapshot() const noexcept { return m_snapshot; }
    [[nodiscard]] const NotchLayout& layout() const noexcept { return m_layout; }
    [[nodiscard]] NotchOverviewSettings& settings() const noexcept { return *m_settings; }
    [[nodiscard]] QObject* settingsObject() const;
    // The tray content for the current snapshot, choices and language.
    [[nodiscard]] NotchTrayContent trayContent() const;
    [[nodiscard]] bool hasPendingCollapse() const noexcept { return m_pendingCollapse != nullptr; }

    [[nodiscard]] QVariantMap snapshotMap() const;
    [[nodiscard]] QVariantMap figureTexts() const;
    [[nodiscard]] QVariantMap layoutMap() const;

Q_SIGNALS:
    void snapshotChanged();
    // The snapshot, a choice or the language changed.
    void figureTextsChanged();
    void layoutChanged();
    void expandedChanged();

private:
    void apply(const std::optional<pluginkit::SystemStatusSample>& sample);
    void expansionChanged(bool previous);
    void updatePanelFrame();
    void updatePresentation();
    void screenParametersChanged();
    void metricsChanged();
    void scheduleRefresh();
    void refreshTick();
    [[nodiscard]] std::optional<std::pair<NotchRect, NotchRect>> notchHousing() const;
    void updateTray();

    std::shared_ptr<pluginkit::PluginContext> m_context;
    NotchPorts m_ports;
    NotchOverviewSettings* m_settings;  // child object
    OverviewSnapshot m_snapshot = OverviewSnapshot::empty();
    NotchLayout m_layout;
    bool m_expanded = false;
    bool m_running = false;
    bool m_hasBuiltInNotch = false;
    bool m_panelShown = false;
    bool m_trayShown = false;
    std::optional<scan::AppResolvedLanguage> m_lastLanguage;
    std::unique_ptr<NotchTimer> m_pendingCollapse;
    std::unique_ptr<NotchTimer> m_refreshTimer;
    std::shared_ptr<pluginkit::PluginSubscription> m_statusSubscription;
    std::optional<QFuture<void>> m_refreshing;
    QMetaObject::Connection m_leftObserver;
    QMetaObject::Connection m_rightObserver;
};

}  // namespace sorvi::notch
