import QtQuick
import QtQuick.Controls
import QtQml.Models
import QtQuick.Window
import Sorvi.Kit
import Sorvi.Window

// The main window: the sidebar beside the page of the current selection, the in-window menu
// bar, and the model's alert. Everything shown comes from `model`, the one application model;
// the window keeps no state of its own. The keyboard shortcuts are bound once, by the menu's
// actions (Quit's by the application's own shortcut, so that it works under a sheet too); the
// sidebar only shows them as hints.
ApplicationWindow {
    id: window

    required property var model
    // Page name ("overview", "market", "settings") to the URL of its QML page; a page without
    // one shows a placeholder.
    property var pageSources: ({})
    // The overview page's model, or null while the build has no overview page.
    property var overviewPageModel: null

    title: "Sorvi"
    width: 1180
    height: 780
    minimumWidth: 980
    minimumHeight: 720
    color: Theme.canvas
    // Every list, page and sheet of the window scrolls to the control that takes the focus, and
    // focus that falls off a control lands on one of the page.
    Component.onCompleted: KeyboardFocus.follow(window, pageArea)

    function tr(zh, en) { return Localization.english ? en : zh }
    // The selected page's primary action as the menus need it, or null when it offers none.
    readonly property var pageActionInfo: {
        const title = window.model.navigation.currentPageActionTitle
        if (title === undefined || title === "")
            return null
        const enabled = window.model.navigation.currentPageActionEnabled
        return { "title": title, "isEnabled": enabled === undefined ? true : enabled }
    }
    readonly property bool alertDue: window.model.hasAlertMessage !== undefined
        ? window.model.hasAlertMessage : (window.model.alertMessage || "") !== ""
    function select(page) { window.model.navigation.selection = page }

    // A plugin asked for the overview (the tray item's "Open Overview"): bring the window forward.
    Connections {
        target: window.model.navigation
        ignoreUnknownSignals: true
        function onWindowRequested() {
            window.show()
            window.raise()
            window.requestActivate()
        }
    }
    function checkForUpdates() {
        window.model.updates.checkForUpdates(false)
    }

    // The window's launch work: the model runs its steps in order each time a window opens,
    // once the window has shown its first frame.
    property bool launched: false
    onFrameSwapped: {
        if (!window.launched) {
            window.launched = true
            Qt.callLater(() => window.model.launch())
        }
    }

    ShellMenuPlan {
        id: plan
        // Read again when the language changes: the model names the features in the language
        // in effect when the list is read.
        pagePlugins: { Localization.language; return window.model.navigation.pagePlugins || [] }
        isCheckingForUpdates: !!window.model.updates.isCheckingForUpdates
        hasUpdateDownloadURL: !!window.model.updates.hasUpdateDownloadURL
        currentPageAction: window.pageActionInfo
        runningPluginId: window.model.navigation.runningPluginId || ""
        canCancelRunningTask: !!window.model.navigation.canCancelRunningTask
    }

    // The one binding of every fixed key. While the first-run picker is up, the keys and menu
    // items that act on the pages behind it are off (Quit stays).
    Action {
        id: overviewAction
        text: window.tr("概览", "Overview")
        shortcut: "Ctrl+1"
        enabled: !window.choosingFeatures
        onTriggered: window.select("overview")
    }
    Action {
        id: settingsShortcutAction
        text: window.tr("设置…", "Settings…")
        shortcut: "Ctrl+,"
        enabled: !window.choosingFeatures
        onTriggered: window.select("settings")
    }
    Action {
        id: pageAction
        text: window.pageActionInfo ? window.pageActionInfo.title : ""
        shortcut: "Ctrl+R"
        enabled: plan.pageActionEnabled && !window.choosingFeatures
        onTriggered: window.model.navigation.performCurrentPageAction()
    }
    Action {
        id: cancelAction
        text: window.tr("取消扫描", "Cancel Scan")
        shortcut: "Ctrl+."
        enabled: plan.cancelTaskVisible && !window.choosingFeatures
        // A model without the request offers no cancelling (its Cancel Scan item never shows).
        onTriggered: {
            if (typeof window.model.navigation.cancelRunningTask === "function")
                window.model.navigation.cancelRunningTask()
        }
    }
    Action {
        id: quitAction
        text: window.tr("退出 Sorvi", "Quit Sorvi")
        onTriggered: window.quit()
    }
    // Quit's key works at every moment, as the menu's Quit does: a sheet or alert open over the
    // page holds the window's keys (a menu action's key is the window's and waits behind it), so
    // this key is the application's.
    Shortcut {
        objectName: "quitShortcut"
        sequences: ["Ctrl+Q"]
        context: Qt.ApplicationShortcut
        onActivated: window.quit()
    }
    // How the application is asked to end: the same road as a logout's SIGTERM (a running
    // removal finishes and is recorded before the process ends). Replaced by tests.
    property var quitApplication: () => Qt.quit()
    // Every open sheet is answered with its cancel first, never its confirm, then the
    // application is asked to end.
    function quit() {
        KeyboardFocus.cancelSheets(window)
        window.quitApplication()
    }
    Instantiator {
        id: pluginShortcuts
        model: plan.viewItems
        delegate: Action {
            required property var modelData
            text: modelData.name
            shortcut: modelData.sequence
            enabled: !window.choosingFeatures
            onTriggered: window.select("plugin:" + modelData.id)
        }
    }

    menuBar: ShellMenuBar {
        plan: plan
        window: window
        overviewAction: overviewAction
        settingsAction: settingsShortcutAction
        pageAction: pageAction
        cancelAction: cancelAction
        quitAction: quitAction
        pluginActions: pluginShortcuts
    }

    Item {
        id: content
        anchors.fill: parent

        // The backdrop: the window colour, the chosen background picture and the health tint
        // (the score only while the health aura is on and a status report exists).
        AppBackdrop {
            objectName: "backdrop"
            anchors.fill: parent
            score: window.model.settings.showHealthAura === true && window.model.status.hasStatusReport === true
                   && window.model.status.healthScore !== undefined ? window.model.status.healthScore : null
            backgroundImageUrl: window.model.settings.customWindowBackgroundURL || ""
            backgroundImageRevision: window.model.settings.windowBackgroundRevision || 0
        }

        Sidebar {
            id: sidebar
            objectName: "sidebar"
            visible: !window.choosingFeatures
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            width: implicitWidth
            selection: window.model.navigation.selection
            plugins: plan.viewItems
            runningPage: plan.runningPage
            hasAvailableUpdate: !!window.model.updates.hasUpdateDownloadURL
            onSelectionRequested: (target) => window.select(target)
            onInstallUpdate: window.model.updates.downloadAndInstallUpdate()
            onReorder: (order) => window.model.navigation.movePagePlugins(order)
        }

        PageArea {
            id: pageArea
            objectName: "pageArea"
            visible: !window.choosingFeatures
            anchors.left: sidebar.right
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            selection: window.model.navigation.selection
            pageSources: window.pageSources
            appModel: window.model
            plugins: plan.viewItems
            overviewPageModel: window.overviewPageModel
        }
    }

    // Tooltips anywhere in the window are drawn above all content.
    TooltipHost {
        anchors.fill: parent
        z: 90
        pageKey: window.model.navigation.selection
    }

    SheetHost {
        objectName: "sheetHost"
        anchors.fill: parent
        z: 100
        appModel: window.model
        pageSources: window.pageSources
    }

    // While the model asks for the first-run choice, its picker replaces sidebar and pages.
    readonly property bool choosingFeatures: window.model.navigation.onboardingPhase === "choosing"
    Loader {
        objectName: "onboardingHost"
        anchors.fill: parent
        active: window.choosingFeatures
        Component.onCompleted: show()
        onActiveChanged: show()
        function show() {
            const url = window.pageSources["onboarding"]
            if (active && url !== undefined)
                setSource(url, { "appModel": window.model })
            else if (active)
                sourceComponent = onboardingPlaceholder
        }
        Component {
            id: onboardingPlaceholder
            PlaceholderPage { page: "onboarding" }
        }
    }

    // An alert of the application: its message and OK; closing it in any way dismisses it.
    ConfirmationDialog {
        id: alert
        objectName: "alertDialog"
        readonly property bool due: window.alertDue
        visible: due
        title: "Sorvi"
        message: alert.due ? String(window.model.alertMessage) : ""
        confirmTitle: window.tr("好", "OK")
        confirmKind: "prominent"
        confirmObjectName: "alertOk"
        onClosed: {
            if (!due)
                return
            if (typeof window.model.dismissAlert === "function")
                window.model.dismissAlert()
            else
                window.model.alertMessage = ""
        }
    }
}
