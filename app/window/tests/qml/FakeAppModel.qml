import QtQuick

// A stand-in for the application model with the names the window binds, recording the
// requests the window makes.
QtObject {
    property string selection: "overview"
    property string onboardingPhase: "none"
    property string installPrompt: ""
    property var marketPlugins: []
    property bool showingUpdateSheet: false
    property var installs: []
    property var opened: []
    property var pagePlugins: []
    property string alertMessage: ""
    function raiseAlert(message) { alertMessage = message; hasAlertMessage = true }
    property bool hasAlertMessage: false
    function dismissAlert() { alertMessage = ""; hasAlertMessage = false }
    property bool isCheckingForUpdates: false
    property bool hasUpdateDownloadURL: false
    property bool canCancelRunningTask: false
    property string runningPluginId: ""
    property string currentPageActionTitle: ""
    property bool currentPageActionEnabled: true
    property bool showHealthAura: true
    property bool hasStatusReport: false
    property var healthScore: undefined
    property url customWindowBackgroundURL: ""
    property int windowBackgroundRevision: 0
    property string currentPageProblem: ""
    property bool hasCurrentPageProblem: false
    // Plugin identifier to the page the model gives for it ({component, model}).
    property var pluginPages: ({})

    // What the tests steer or read back; not names of the application model.
    readonly property var standInOnly: ["installs", "opened", "reorders", "launches", "pageActions", "cancels",
                                        "updateInstalls", "pluginPages", "problemDismissals", "raiseAlert", "standInOnly"]
    property int problemDismissals: 0
    property var reorders: []
    property int launches: 0
    property int pageActions: 0
    property int cancels: 0
    property int updateInstalls: 0

    function launch() { launches += 1 }
    function installPlugin(id) { installs = installs.concat([id]); return true }
    function open(page) { opened = opened.concat([page]); selection = page }
    function movePagePlugins(order) {
        reorders = reorders.concat([order])
        return true
    }
    function checkForUpdates(quiet) {}
    function downloadAndInstallUpdate() { updateInstalls += 1 }
    function performCurrentPageAction() { pageActions += 1; return true }
    function cancelRunningTask() { cancels += 1 }
    function pluginPage(id) { return pluginPages[id] === undefined ? ({}) : pluginPages[id] }
    function dismissCurrentPageProblem() {
        problemDismissals += 1
        hasCurrentPageProblem = false
        currentPageProblem = ""
    }
}
