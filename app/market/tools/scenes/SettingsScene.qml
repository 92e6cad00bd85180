import QtQuick
import Sorvi.Kit
import Sorvi.Settings

// The settings page with an installed command-line tool, a feature section and the low-space
// alerts either off or on with notifications denied.
Item {
    id: scene
    property string alerts: "off"
    // A picture to show as the custom window background, or "" for the built-in one.
    property string customBackground: ""
    // Shows the kit's protection-list sheet over the page.
    property bool protectionSheet: false
    implicitHeight: page.children[0].contentHeight

    QtObject {
        id: notifier
        function openNotificationSettings() {}
    }
    QtObject {
        id: model
        // One stand-in plays every part of the application model.
        readonly property QtObject navigation: model
        readonly property QtObject status: model
        readonly property QtObject settings: model
        readonly property QtObject updates: model
        property var pagePlugins: [{ id: "storageHistory", name: { zh: "空间变化", en: "Space History" } }]
        property bool showingCleanProtectionSheet: scene.protectionSheet
        // A folder of no one: the sheet reads no real protection list.
        property string homePath: "/tmp/sorvi-snapshot-no-home"
        property url picturesFolder: "file:///tmp/sorvi-snapshot-no-home"
        property url downloadsFolder: "file:///tmp/sorvi-snapshot-no-home"
        // The host's list, which the tool gives the scene.
        property var protectionList: hostProtectionList
        property string lowSpaceNotificationPermission: scene.alerts === "denied" ? "denied" : "allowed"
        property string cleanupDestinationRaw: "permanent"
        property bool lowSpaceAlertsEnabled: scene.alerts !== "off"
        property double lowSpaceThresholdBytes: 21474836480
        property string customWindowBackgroundPath: scene.customBackground
        property bool hasCustomWindowBackground: scene.customBackground.length > 0
        property int windowBackgroundRevision: scene.customBackground.length > 0 ? 1 : 0
        property bool showHealthAura: true
        property string latestUpdateVersionText: "1.2.0"
        property string updateStatusDetail: Localization.english ? "You are already on the latest version." : "当前已经是最新版。"
        property bool isCheckingForUpdates: false
        property string updateDownloadURL: ""
        property bool isUpdateFeedConfigured: true
        property string agentToolsStatusDetail: Localization.english ? "Installed v1.2.0 (57)." : "已安装 v1.2.0（57）。"
        property string agentToolsStage: ""
        property string agentToolsInstallation: "installed"
        property string agentToolsExecutablePath: "/home/ada/.local/share/sorvi/agent-tools/1.2.0/bin/sorvi"
        property string agentToolsPathLink: "linked"
        property string agentToolsAvailableUpdate: "1.3.0"
        property bool agentToolsSnippetAllowsCleanup: false
        function pluginSettingsSection(id) { return { component: Qt.resolvedUrl("FeatureSettingsScene.qml"), model: null } }
        function refreshNotificationPermission() {}
        function refreshAgentToolsState() {}
        function checkForAgentToolsUpdate() {}
    }
    SettingsPage {
        id: page
        width: scene.width
        height: scene.height
        appModel: model
        notifier: notifier
        shortVersion: "1.2.0"
    }
}
