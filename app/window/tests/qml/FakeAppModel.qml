import QtQuick

// A stand-in for the application model with the names the window binds, part by part as the
// real model has them, recording the requests the window makes.
QtObject {
    id: fake

    property string alertMessage: ""
    function raiseAlert(message) { alertMessage = message; hasAlertMessage = true }
    property bool hasAlertMessage: false
    function dismissAlert() { alertMessage = ""; hasAlertMessage = false }
    function launch() { launches += 1 }

    readonly property QtObject navigation: QtObject {
        property string selection: "overview"
        property string onboardingPhase: "none"
        property string installPrompt: ""
        property var marketPlugins: []
        property var pagePlugins: []
        property bool canCancelRunningTask: false
        property string runningPluginId: ""
        property string currentPageActionTitle: ""
        property bool currentPageActionEnabled: true
        property string currentPageProblem: ""
        property bool hasCurrentPageProblem: false

        // What the tests steer or read back; not names of the application model.
        readonly property var standInOnly: ["installs", "opened", "reorders", "pageActions", "cancels", "pluginPages",
                                            "problemDismissals", "standInOnly"]
        property var installs: []
        property var opened: []
        property var reorders: []
        property int pageActions: 0
        property int cancels: 0
        property int problemDismissals: 0
        // Plugin identifier to the page the model gives for it ({component, model}).
        property var pluginPages: ({})

        function installPlugin(id) { installs = installs.concat([id]); return true }
        function open(page) { opened = opened.concat([page]); selection = page }
        function movePagePlugins(order) {
            reorders = reorders.concat([order])
            return true
        }
        function performCurrentPageAction() { pageActions += 1; return true }
        function cancelRunningTask() { cancels += 1 }
        function pluginPage(id) { return pluginPages[id] === undefined ? ({}) : pluginPages[id] }
        function dismissCurrentPageProblem() {
            problemDismissals += 1
            hasCurrentPageProblem = false
            currentPageProblem = ""
        }
    }

    readonly property QtObject status: QtObject {
        property bool hasStatusReport: false
        property var healthScore: undefined
        readonly property var standInOnly: ["standInOnly"]
    }

    readonly property QtObject settings: QtObject {
        property bool showHealthAura: true
        property url customWindowBackgroundURL: ""
        property int windowBackgroundRevision: 0
        readonly property var standInOnly: ["standInOnly"]
    }

    readonly property QtObject updates: QtObject {
        property bool showingUpdateSheet: false
        property bool isCheckingForUpdates: false
        property bool hasUpdateDownloadURL: false
        readonly property var standInOnly: ["updateInstalls", "standInOnly"]
        property int updateInstalls: 0
        function checkForUpdates(quiet) {}
        function downloadAndInstallUpdate() { updateInstalls += 1 }
    }

    // What the tests steer or read back; not names of the application model.
    readonly property var standInOnly: ["launches", "raiseAlert", "standInOnly"]
    property int launches: 0
}
