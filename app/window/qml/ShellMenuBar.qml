import QtQuick
import QtQuick.Controls
import QtQml.Models
import Sorvi.Kit

// The in-window menu bar: the application menu (updates, settings, quit), View (the pages)
// and Actions (the page's primary action, Cancel Scan). Items take the window's actions, so a
// key is bound once whether or not its menu is open. F10 opens the first menu from the
// keyboard; the arrow keys then move through its items and Escape closes it.
MenuBar {
    id: bar

    required property var plan
    required property var window
    required property Action overviewAction
    required property Action settingsAction
    required property Action pageAction
    required property Action cancelAction
    required property Action quitAction
    required property Instantiator pluginActions

    function tr(zh, en) { return Localization.english ? en : zh }

    // Opens the first menu as a click on its title would, so the bar tracks the open menu.
    function openFromKeyboard() {
        const item = bar.itemAt(0)
        if (item)
            item.triggered()
    }
    Shortcut {
        sequence: "F10"
        onActivated: bar.openFromKeyboard()
    }

    background: Rectangle {
        implicitHeight: 30
        color: Theme.sidebar
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 0.75
            color: Theme.line
        }
    }
    delegate: MenuBarItem {
        id: barItem
        objectName: "menuBar-" + (menu ? menu.objectName : "")
        leftPadding: 10
        rightPadding: 10
        contentItem: KitText {
            text: barItem.text
            font: Typography.body
            color: Theme.ink
        }
        background: Rectangle {
            radius: 6
            color: barItem.highlighted ? Theme.row : "transparent"
        }
    }

    ShellMenu {
        objectName: "applicationMenu"
        title: "Sorvi"
        ShellMenuItem {
            objectName: "checkForUpdatesItem"
            text: bar.tr("检查更新", "Check for Updates")
            enabled: bar.plan.checkForUpdatesEnabled
            onTriggered: bar.window.checkForUpdates()
        }
        ShellMenuItem {
            objectName: "downloadUpdateItem"
            text: bar.tr("下载并安装更新…", "Download and Install Update…")
            visible: bar.plan.downloadUpdateVisible
            onTriggered: bar.window.model.updates.downloadAndInstallUpdate()
        }
        MenuSeparator {}
        ShellMenuItem { action: bar.settingsAction; hint: "Ctrl+," }
        MenuSeparator {}
        ShellMenuItem { action: bar.quitAction; hint: "Ctrl+Q" }
    }

    ShellMenu {
        id: viewMenu
        objectName: "viewMenu"
        title: bar.tr("显示", "View")
        ShellMenuItem { action: bar.overviewAction; hint: "Ctrl+1" }
        MenuSeparator {}
        ShellMenuItem {
            text: bar.tr("功能市场", "Feature Market")
            onTriggered: bar.window.select("market")
        }
        ShellMenuItem {
            text: bar.tr("设置", "Settings")
            onTriggered: bar.window.select("settings")
        }
    }

    // One View item per page plugin, after Overview, in sidebar order.
    Instantiator {
        model: bar.plan.viewItems
        delegate: ShellMenuItem {
            required property var modelData
            required property int index
            action: bar.pluginActions.objectAt(index)
            hint: modelData.sequence
        }
        onObjectAdded: (index, item) => viewMenu.insertItem(index + 1, item)
        onObjectRemoved: (index, item) => viewMenu.removeItem(item)
    }

    ShellMenu {
        objectName: "actionsMenu"
        title: bar.tr("操作", "Actions")
        ShellMenuItem {
            objectName: "pageActionItem"
            action: bar.pageAction
            visible: bar.plan.pageActionVisible
            hint: "Ctrl+R"
        }
        ShellMenuItem {
            objectName: "cancelTaskItem"
            action: bar.cancelAction
            visible: bar.plan.cancelTaskVisible
            hint: "Ctrl+."
        }
    }
}
