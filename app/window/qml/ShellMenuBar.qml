import QtQuick
import QtQuick.Controls
import QtQml.Models
import Sorvi.Kit
import Sorvi.Window

// The in-window menu bar: the application menu (updates, settings, quit), View (the pages)
// and Actions (the page's primary action, Cancel Scan). Items take the window's actions, so a
// key is bound once whether or not its menu is open. From the keyboard: F10 opens the first
// menu and Alt with a menu's letter (S, V, A) opens that one; Alt alone puts the keyboard on
// the bar (Left/Right walk the titles, Down, Return or Space open one, Escape or Alt leaves);
// in an open menu Up/Down move through its items, Left/Right to the neighbouring menus, and
// Escape closes it.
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

    // The title the keyboard is on while the bar has it (-1: the keyboard is elsewhere), and
    // the menu that is open (-1: none).
    property int keyboardIndex: -1
    readonly property int openIndex: {
        for (let i = 0; i < bar.count; ++i) {
            const menu = bar.menuAt(i)
            if (menu && menu.showing)
                return i
        }
        return -1
    }
    // The item that had the keyboard before the bar took it.
    property Item focusBefore: null

    // Opens a menu as a click on its title would, so the bar tracks the open menu; opened from
    // the bar, closing it puts the keyboard back on its title.
    function openMenu(index, fromBar) {
        const item = bar.itemAt(index)
        bar.keyboardIndex = fromBar ? index : -1
        if (item && bar.openIndex !== index)
            item.triggered()
    }
    function openFromKeyboard() { bar.openMenu(0, false) }
    function focusBar() {
        bar.focusBefore = bar.window.activeFocusItem
        bar.keyboardIndex = 0
        bar.forceActiveFocus(Qt.MenuBarFocusReason)
    }
    function leaveBar() {
        if (bar.openIndex >= 0)
            bar.menuAt(bar.openIndex).close()
        bar.keyboardIndex = -1
        // Without this the window's scope would hand the keyboard straight back to the bar.
        bar.focus = false
        if (bar.focusBefore && bar.focusBefore !== bar)
            bar.focusBefore.forceActiveFocus(Qt.MenuBarFocusReason)
        else
            bar.window.contentItem.forceActiveFocus(Qt.MenuBarFocusReason)
        bar.focusBefore = null
    }
    function step(delta) {
        const from = bar.openIndex >= 0 ? bar.openIndex : bar.keyboardIndex
        const next = (from + delta + bar.count) % bar.count
        if (bar.openIndex >= 0)
            bar.openMenu(next, bar.keyboardIndex >= 0)
        else
            bar.keyboardIndex = next
    }
    Shortcut {
        sequence: "F10"
        onActivated: bar.openFromKeyboard()
    }
    MenuKeyWatcher {
        window: bar.window
        // The menus' letters in bar order: Sorvi, View, Actions.
        letters: "SVA"
        barFocused: bar.keyboardIndex >= 0 && bar.openIndex < 0
        menuOpen: bar.openIndex >= 0
        onBarFocusRequested: bar.focusBar()
        onBarLeaveRequested: bar.leaveBar()
        onMenuRequested: (index) => bar.openMenu(index, false)
        onCurrentMenuRequested: bar.openMenu(bar.keyboardIndex, true)
        onStepRequested: (delta) => bar.step(delta)
        onPointerPressed: {
            if (bar.openIndex < 0 && bar.keyboardIndex >= 0)
                bar.leaveBar()
        }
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
        // Highlighted by the pointer or by the keyboard on the bar.
        readonly property bool shownHighlighted: barItem.highlighted
            || (bar.keyboardIndex >= 0 && bar.openIndex < 0 && bar.menuAt(bar.keyboardIndex) === barItem.menu)
        leftPadding: 10
        rightPadding: 10
        contentItem: KitText {
            text: barItem.text
            font: Typography.body
            color: Theme.ink
        }
        background: Rectangle {
            radius: 6
            color: barItem.shownHighlighted ? Theme.row : "transparent"
            FocusRing {
                target: barItem
                shown: barItem.shownHighlighted && bar.keyboardIndex >= 0
                // Inside the title: the bar runs along the window's top edge.
                anchors.margins: 0
                radius: 6
            }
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
        ShellMenuItem { objectName: "quitItem"; action: bar.quitAction; hint: "Ctrl+Q" }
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

    // One View item per page plugin, after Overview, in sidebar order; built when the menu
    // first opens, not for the first frame (the keys are the window's actions, bound at once).
    Instantiator {
        active: viewMenu.everShown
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
