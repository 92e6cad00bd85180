#pragma once

#include <QObject>
#include <QPointer>
#include <QUrl>

#include <memory>

#include "plugins/notch-overview/NotchPorts.h"

class QQuickView;

namespace sorvi::notch {

// The window around the camera housing, on X11 only: a frameless tool window that stays above
// the others, never takes the focus and is not managed by the window manager (so nothing moves
// it off the top edge). Its content is OverviewNotchRoot.qml of the module Sorvi.NotchOverview,
// handed the coordinator as `coordinator`. Only the top `activeHeight` takes clicks: the window
// gets an X11 input shape of that height, so clicks below it reach what lies underneath.
class DesktopPanel final : public QObject, public NotchPanel {
    Q_OBJECT

public:
    explicit DesktopPanel(QObject* parent = nullptr);
    ~DesktopPanel() override;

    // Whether panels can be placed here: an X11 display (never Wayland or the offscreen platform).
    [[nodiscard]] static bool isSupported();
    // The root component the panel shows.
    [[nodiscard]] static QUrl contentComponent();

    void setModel(QObject* coordinator) { m_model = coordinator; }
    void place(const NotchRect& frame, double activeHeight) override;
    void setActiveHeight(double activeHeight) override;
    void remove() override;
    // The kit's reduce-motion setting as the panel's QML engine has it (false without a panel).
    [[nodiscard]] bool reduceMotion() const;

    [[nodiscard]] QQuickView* window() const noexcept { return m_view.get(); }

private:
    void applyInputShape();

    QPointer<QObject> m_model;
    std::unique_ptr<QQuickView> m_view;
    double m_activeHeight = 0;
};

}  // namespace sorvi::notch
