#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

#include "plugins/notch-overview/NotchPorts.h"

class QAction;
class QMenu;
class QSystemTrayIcon;

namespace sorvi::notch {

// The Notch Overview's item in the system tray (the freedesktop tray that X11 panels host). A
// tray icon has no title, so the two figures are drawn into the icon at the tray's size, for a
// light or dark panel; the tool tip carries the title text. The menu is built once and its
// entries are rewritten in place; a left click opens it as a right click does.
class DesktopTray final : public QObject, public NotchTray {
    Q_OBJECT

public:
    explicit DesktopTray(QObject* parent = nullptr);
    ~DesktopTray() override;

    // Needs a QApplication (the menu is a widget) and a tray host on the display.
    [[nodiscard]] bool isAvailable() const override;
    void install(const NotchTrayContent& content) override;
    void update(const NotchTrayContent& content) override;
    void remove() override;
    void setOnOpenOverview(std::function<void()> action) override { m_onOpen = std::move(action); }

private:
    void redrawIcon();
    void fillMenu(const NotchTrayContent& content);

    std::unique_ptr<QSystemTrayIcon> m_icon;
    std::unique_ptr<QMenu> m_menu;
    std::vector<QAction*> m_entries;  // owned by the menu
    NotchTrayContent m_content;
    std::function<void()> m_onOpen;
};

}  // namespace sorvi::notch
