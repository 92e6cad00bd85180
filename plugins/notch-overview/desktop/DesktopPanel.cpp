/*
 * Owns one Qt Quick window on X11 and limits its mouse input to a strip along its top edge.
 * Placing it creates the window on first use, moves and shows it, and then applies the input
 * shape; later height changes only renew the shape. Removing it destroys the window with its QML
 * engine, so the next placement loads the content anew. The model has to be set before a window is
 * created, because it is handed over only then.
 */
#include "plugins/notch-overview/desktop/DesktopPanel.h"

#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickView>
#include <QtGui/qguiapplication_platform.h>
#include <QtQml/qqml.h>

#include <X11/Xlib.h>
#include <X11/extensions/shape.h>

#include <cmath>

namespace sorvi::notch {

DesktopPanel::DesktopPanel(QObject* parent) : QObject(parent) {}

DesktopPanel::~DesktopPanel() { remove(); }

// The cast yields null when there is no application or only a non-GUI one, so the platform name is
// asked for only with a GUI application present.
bool DesktopPanel::isSupported() {
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr &&
           QGuiApplication::platformName() == QLatin1String("xcb");
}

QUrl DesktopPanel::contentComponent() {
    return QUrl(QStringLiteral("qrc:/qt/qml/Sorvi/NotchOverview/OverviewNotchRoot.qml"));
}

void DesktopPanel::place(const NotchRect& frame, double activeHeight) {
    if (!isSupported()) return;
    m_activeHeight = activeHeight;
    // Rounds to the nearest pixel instead of cutting off, so 99.6 becomes 100 rather than 99.
    const QRect geometry(static_cast<int>(std::lround(frame.x)), static_cast<int>(std::lround(frame.y)),
                         static_cast<int>(std::lround(frame.width)), static_cast<int>(std::lround(frame.height)));
    if (!m_view) {
        m_view = std::make_unique<QQuickView>();
        m_view->setObjectName(QStringLiteral("notchOverviewPanel"));
        m_view->setTitle(QStringLiteral("Sorvi Notch Overview"));
        m_view->setFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus |
                         Qt::X11BypassWindowManagerHint);
        m_view->setColor(Qt::transparent);
        m_view->setResizeMode(QQuickView::SizeRootObjectToView);
        // Must come before setSource(), which creates the root object and gives it these
        // properties. A model set later does not reach a window that already exists.
        m_view->setInitialProperties({{QStringLiteral("coordinator"), QVariant::fromValue<QObject*>(m_model.data())}});
        m_view->setSource(contentComponent());
    }
    // Equal minimum and maximum sizes pin the window to the frame, so both must be updated before
    // each new geometry.
    m_view->setMinimumSize(geometry.size());
    m_view->setMaximumSize(geometry.size());
    m_view->setGeometry(geometry);
    // Showing comes before shaping, because applyInputShape() does nothing for a hidden window.
    if (!m_view->isVisible()) m_view->show();
    applyInputShape();
}

void DesktopPanel::setActiveHeight(double activeHeight) {
    m_activeHeight = activeHeight;
    applyInputShape();
}

// Does nothing when there is no window, so the destructor can call it whether or not a panel was
// placed.
void DesktopPanel::remove() {
    if (m_view) m_view->hide();
    m_view.reset();
}

bool DesktopPanel::reduceMotion() const {
    if (!m_view) return false;
    // The type id is negative while the Motion type is not registered; motion then counts as not
    // reduced.
    const int type = qmlTypeId("Sorvi.Kit", 1, 0, "Motion");
    if (type < 0) return false;
    QObject* motion = m_view->engine()->singletonInstance<QObject*>(type);
    return motion && motion->property("reduceMotion").toBool();
}

void DesktopPanel::applyInputShape() {
    if (!m_view || !m_view->isVisible()) return;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->display()) return;
    // Qt sizes are logical while the X shape is in device pixels. At a ratio of 1.5, a 400 by 300
    // window with an active height of 40 gets a 600 by 60 rectangle.
    const qreal ratio = m_view->devicePixelRatio();
    XRectangle rect;
    rect.x = 0;
    rect.y = 0;
    rect.width = static_cast<unsigned short>(std::lround(m_view->width() * ratio));
    // The active height is capped at the window's height, as it may be larger while a resize is
    // pending.
    rect.height = static_cast<unsigned short>(std::lround(std::min<double>(m_activeHeight, m_view->height()) * ratio));
    // ShapeSet replaces the earlier region instead of adding to it, and ShapeInput affects only
    // where input lands, not what is drawn.
    XShapeCombineRectangles(x11->display(), static_cast<::Window>(m_view->winId()), ShapeInput, 0, 0, &rect, 1,
                            ShapeSet, Unsorted);
    // Xlib buffers requests, so without the flush the new click area could take effect late.
    XFlush(x11->display());
}

}  // namespace sorvi::notch
