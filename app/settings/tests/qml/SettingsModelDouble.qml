import QtQuick

// A stand-in for the application model with the names the settings page binds to; it records
// the calls the page makes.
QtObject {
    id: model
    // One stand-in plays every part of the application model.
    readonly property QtObject navigation: model
    readonly property QtObject status: model
    readonly property QtObject settings: model
    readonly property QtObject updates: model
    property var pagePlugins: []
    property var settingsSections: ({})
    property bool showingCleanProtectionSheet: false
    property string lowSpaceNotificationPermission: "unknown"
    property var cleanupDestinationRaw: undefined
    property bool lowSpaceAlertsEnabled: false
    property double lowSpaceThresholdBytes: 21474836480
    property string customWindowBackgroundPath: ""
    property bool hasCustomWindowBackground: false
    property int windowBackgroundRevision: 0
    property bool showHealthAura: true
    property string latestUpdateVersionText: ""
    property string updateStatusDetail: "Updates have not been checked yet."
    property bool isCheckingForUpdates: false
    property string updateDownloadURL: ""
    property bool isUpdateFeedConfigured: false
    property string agentToolsStatusDetail: "Not installed."
    property string agentToolsStage: ""
    property string agentToolsInstallation: "notInstalled"
    property string agentToolsExecutablePath: ""
    property string agentToolsPathLink: "missing"
    property string agentToolsAvailableUpdate: ""
    property bool agentToolsSnippetAllowsCleanup: false
    // The desktop notification service's answer, as refreshNotificationPermission reads it.
    property string serviceAnswer: "allowed"
    property int permissionReads: 0
    property var calls: []

    function record(name) { calls = calls.concat([name]) }
    function count(name) { return calls.filter(c => c === name).length }
    function pluginSettingsSection(id) { return settingsSections[id] || null }
    function setLowSpaceAlertsEnabled(on) { record("setLowSpaceAlertsEnabled:" + on); lowSpaceAlertsEnabled = on }
    function refreshAgentToolsState() { record("refreshAgentToolsState") }
    function checkForAgentToolsUpdate() { record("checkForAgentToolsUpdate") }
    function open(selection) { record("open:" + selection) }
    function refreshNotificationPermission() {
        permissionReads += 1
        lowSpaceNotificationPermission = serviceAnswer
    }
    function pickWindowBackground() { record("pickWindowBackground") }
    function clearWindowBackground() { record("clearWindowBackground") }
    function checkForUpdates(quiet) { record("checkForUpdates:" + quiet) }
    function downloadAndInstallUpdate() { record("downloadAndInstallUpdate") }
    function installAgentTools() { record("installAgentTools") }
    function pickAgentToolsArchive() { record("pickAgentToolsArchive") }
    function removeAgentTools() { record("removeAgentTools") }
    function linkAgentToolsCommand() { record("linkAgentToolsCommand") }
    function unlinkAgentToolsCommand() { record("unlinkAgentToolsCommand") }
    // As the model does: only an installed tool's configuration is copied, for its stable path.
    function copyAgentConfig(host) {
        record("copyAgentConfig:" + host)
        if (agentToolsInstallation !== "installed")
            return
        settingsTestSupport.copySnippet(host, "/home/tester/.local/share/sorvi/agent-tools/current/bin/sorvi",
                                        agentToolsSnippetAllowsCleanup)
    }
}
