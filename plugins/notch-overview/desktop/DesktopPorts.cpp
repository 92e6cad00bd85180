/*
 * Builds the desktop objects behind shared pointers and hands them back in one NotchPorts value,
 * with small closures for questions that are answered at call time. The housing size is read from
 * the environment once, while the ports are built, so a later change of the variable does not
 * reach them. attachPanelModel comes afterwards, since it finds the concrete panel through the
 * finished ports.
 */
#include "plugins/notch-overview/desktop/DesktopPorts.h"

#include <QDir>
#include <QGuiApplication>
#include <QTimer>

#include "core/scan-model/AppLocalization.h"
#include "plugins/notch-overview/desktop/DesktopPanel.h"
#include "plugins/notch-overview/desktop/DesktopTray.h"
#include "plugins/notch-overview/desktop/QtNotchScreens.h"

namespace sorvi::notch {

namespace {

class QtTimer final : public NotchTimer {
public:
    QtTimer(std::chrono::milliseconds delay, std::function<void()> action) {
        m_timer.setSingleShot(true);
        m_timer.setTimerType(Qt::CoarseTimer);
        // The lambda owns the action, and the connection ends with m_timer, so destroying this
        // object also keeps a pending action from starting.
        QObject::connect(&m_timer, &QTimer::timeout, [action = std::move(action)] { action(); });
        m_timer.start(delay);
    }
    void cancel() override { m_timer.stop(); }

private:
    QTimer m_timer;
};

class QtTimers final : public NotchTimers {
public:
    std::unique_ptr<NotchTimer> after(std::chrono::milliseconds delay, std::function<void()> action) override {
        return std::make_unique<QtTimer>(delay, std::move(action));
    }
};

}  // namespace

NotchPorts desktopPorts() {
    // The override counts only where the panel can be placed: X11.
    const std::optional<NotchRect> housing =
        DesktopPanel::isSupported() ? housingOverride(qgetenv("SORVI_NOTCH_HOUSING")) : std::nullopt;
    auto panel = std::make_shared<DesktopPanel>();
    NotchPorts ports;
    ports.screens = std::make_shared<QtNotchScreens>(housing);
    ports.timers = std::make_shared<QtTimers>();
    ports.panel = panel;
    ports.tray = std::make_shared<DesktopTray>();
    // Holding the panel weakly keeps this closure from prolonging its life; once the panel is gone
    // the answer is false.
    ports.reduceMotion = [weak = std::weak_ptr<DesktopPanel>(panel)] {
        const auto shared = weak.lock();
        return shared && shared->reduceMotion();
    };
    ports.language = [] { return scan::AppLocalization::currentLanguage(); };
    ports.home = QDir::homePath().toStdString();
    return ports;
}

void attachPanelModel(const NotchPorts& ports, QObject* coordinator) {
    // With another panel implementation, or none, the cast gives null and the call does nothing.
    if (auto* panel = dynamic_cast<DesktopPanel*>(ports.panel.get())) panel->setModel(coordinator);
}

}  // namespace sorvi::notch
