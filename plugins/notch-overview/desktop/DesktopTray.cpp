/*
 * Keeps one system tray icon and its menu in step with the content it is given. The first install
 * creates both and shows the icon; later calls rewrite the same menu entries and redraw the icon
 * when its symbol or figures differ. The last content is kept in m_content, because redrawIcon
 * also runs later from the event loop and draws from that copy. After remove, update does nothing
 * until install builds the item again.
 */
#include "plugins/notch-overview/desktop/DesktopTray.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QIcon>
#include <QMenu>
#include <QPalette>
#include <QPixmap>
#include <QSystemTrayIcon>

#include "plugins/notch-overview/desktop/TrayIconPainter.h"

namespace sorvi::notch {

namespace {

// A dark panel when the desktop's window colour is dark.
TrayIconVariant desktopVariant() {
    return QApplication::palette().color(QPalette::Window).lightness() < 128 ? TrayIconVariant::Dark
                                                                               : TrayIconVariant::Light;
}

}  // namespace

DesktopTray::DesktopTray(QObject* parent) : QObject(parent) {}

DesktopTray::~DesktopTray() { remove(); }

bool DesktopTray::isAvailable() const {
    // The application type is tested first, so the tray query runs only under a QApplication.
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr &&
           QSystemTrayIcon::isSystemTrayAvailable();
}

void DesktopTray::install(const NotchTrayContent& content) {
    if (!m_icon) {
        m_menu = std::make_unique<QMenu>();
        m_menu->setObjectName(QStringLiteral("notchOverviewTrayMenu"));
        m_icon = std::make_unique<QSystemTrayIcon>();
        m_icon->setObjectName(QStringLiteral("notchOverviewTrayIcon"));
        m_icon->setContextMenu(m_menu.get());
        // Trigger is the plain click; the context menu set above is opened by the platform itself.
        connect(m_icon.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
            if (reason == QSystemTrayIcon::Trigger && m_menu) m_menu->popup(QCursor::pos());
        });
        // redrawIcon draws from m_content, so the content has to be stored before the icon is
        // drawn.
        m_content = content;
        fillMenu(content);
        redrawIcon();
        m_icon->setToolTip(QString::fromStdString(content.toolTip));
        m_icon->show();
        // The tray gives the icon its size once it is embedded: draw the figures again at it.
        QMetaObject::invokeMethod(this, &DesktopTray::redrawIcon, Qt::QueuedConnection);
        return;
    }
    update(content);
}

void DesktopTray::update(const NotchTrayContent& content) {
    if (!m_icon) return;
    // The comparison has to come before m_content is overwritten, or it would find no difference.
    // Menu and tool tip are cheap to rewrite and are set on each update; the icon is drawn at
    // several sizes, so it is skipped when its inputs are the same.
    const bool iconChanged = content.symbol != m_content.symbol || content.leftFigure != m_content.leftFigure ||
                             content.rightFigure != m_content.rightFigure;
    m_content = content;
    fillMenu(content);
    m_icon->setToolTip(QString::fromStdString(content.toolTip));
    if (iconChanged) redrawIcon();
}

void DesktopTray::remove() {
    // The icon goes before the menu it points to. The entries belong to the menu, so their
    // pointers are dropped before it is destroyed; the empty list also makes fillMenu create them
    // anew after the next install.
    if (m_icon) m_icon->hide();
    m_icon.reset();
    m_entries.clear();
    m_menu.reset();
}

void DesktopTray::fillMenu(const NotchTrayContent& content) {
    // The entries are made once (the most a menu shows) and rewritten; unused ones are hidden.
    if (m_entries.empty()) {
        QAction* open = m_menu->addAction(QString());
        open->setObjectName(QStringLiteral("openOverview"));
        connect(open, &QAction::triggered, this, [this] {
            if (m_onOpen) m_onOpen();
        });
        m_entries.push_back(open);
        m_entries.push_back(m_menu->addSeparator());
        for (int i = 0; i < 3; ++i) {
            QAction* detail = m_menu->addAction(QString());
            detail->setObjectName(QStringLiteral("detail%1").arg(i));
            m_entries.push_back(detail);
        }
    }
    // Content and menu are matched by position: the open action, a separator, then up to three
    // details. With three content entries, slots 0 to 2 are shown and slots 3 and 4 are hidden;
    // content past the fifth entry is not shown.
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        QAction* action = m_entries[i];
        if (i >= content.menu.size()) {
            action->setVisible(false);
            continue;
        }
        const NotchMenuEntry& entry = content.menu[i];
        action->setVisible(true);
        if (entry.kind != NotchMenuEntry::Kind::Separator) action->setText(QString::fromStdString(entry.text));
        action->setEnabled(entry.enabled);
    }
}

void DesktopTray::redrawIcon() {
    if (!m_icon) return;
    const TrayIconVariant variant = desktopVariant();
    const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    QIcon icon;
    for (const int size : {16, 22, 24, 32, 48, 64})
        icon.addPixmap(QPixmap::fromImage(drawTrayIcon(m_content, size, variant, ratio)));
    const QSize traySize = m_icon->geometry().size();
    // Before the tray has embedded the icon its geometry may be empty, and the fixed sizes have to
    // do. Afterwards the shorter side counts: a 30 by 22 area adds a 22 pixel drawing.
    if (traySize.isValid() && !traySize.isEmpty()) {
        const int side = std::min(traySize.width(), traySize.height());
        icon.addPixmap(QPixmap::fromImage(drawTrayIcon(m_content, side, variant, ratio)));
    }
    m_icon->setIcon(icon);
}

}  // namespace sorvi::notch
