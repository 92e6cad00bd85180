import QtQuick

// Shows the window's sheets over its content, one at a time, in the order upgrade notice,
// install prompt, update progress: the first that is due is shown, the next once it closes.
// Each sheet comes from its page module; a sheet whose module is not built is not shown.
Item {
    id: host

    required property var appModel
    property var pageSources: ({})

    // The install prompt's plugin, or null when none is asked for or the id is unknown (then no
    // sheet shows and the model keeps its value until something else clears it).
    readonly property var promptPlugin: {
        const id = host.appModel.navigation.installPrompt || ""
        if (id === "")
            return null
        const plugins = host.appModel.navigation.marketPlugins || []
        return plugins.find(p => p.id === id) || null
    }
    readonly property string due: {
        if (host.appModel.navigation.onboardingPhase === "upgradeNotice")
            return "upgradeNotice"
        if (host.promptPlugin !== null)
            return "installPrompt"
        if (host.appModel.updates.showingUpdateSheet === true)
            return "updateSheet"
        return ""
    }
    readonly property bool showing: loader.item !== null

    onDueChanged: show()
    Component.onCompleted: show()

    function show() {
        const url = host.due === "" ? undefined : host.pageSources[host.due]
        loader.source = ""
        if (url === undefined)
            return
        if (host.due === "installPrompt")
            loader.setSource(url, { "plugin": host.promptPlugin })
        else
            loader.setSource(url, { "appModel": host.appModel })
    }

    function closePrompt() {
        host.appModel.navigation.installPrompt = ""
    }

    Loader {
        id: loader
        objectName: "sheetLoader"
        anchors.fill: parent
    }

    Connections {
        target: host.due === "installPrompt" ? loader.item : null
        ignoreUnknownSignals: true
        function onInstallRequested() {
            const id = host.promptPlugin.id
            host.closePrompt()
            host.appModel.navigation.installPlugin(id)
            host.appModel.navigation.open("plugin:" + id)
        }
        function onShowInMarketRequested() {
            host.closePrompt()
            host.appModel.navigation.selection = "market"
        }
        function onCancelRequested() { host.closePrompt() }
    }

    Connections {
        target: host.due === "updateSheet" ? loader.item : null
        ignoreUnknownSignals: true
        function onCloseRequested() { host.appModel.updates.showingUpdateSheet = false }
    }
}
