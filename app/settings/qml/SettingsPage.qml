import QtQuick
import QtQuick.Layouts
import Sorvi.Kit
import Sorvi.Settings

// The settings page: one section per installed page feature that offers settings, then the
// application's nine sections in a fixed order. It keeps no state: every value is read from
// the application model or the kit's settings, and every control writes through them at once.
//
// From the application model it reads pagePlugins ([{id, name}], the name a text or
// {zh, en}), pluginSettingsSection(id) ({component, model} or null, when the model offers it),
// showingCleanProtectionSheet, lowSpaceNotificationPermission, cleanupDestinationRaw,
// lowSpaceAlertsEnabled, lowSpaceThresholdBytes, customWindowBackgroundPath,
// hasCustomWindowBackground, windowBackgroundRevision, showHealthAura,
// latestUpdateVersionText, updateStatusDetail, isCheckingForUpdates, updateDownloadURL,
// agentToolsStatusDetail, agentToolsStage, agentToolsInstallation,
// agentToolsExecutablePath, agentToolsPathLink, agentToolsAvailableUpdate and
// agentToolsSnippetAllowsCleanup; it calls the model's actions of the same names, and
// refreshNotificationPermission() for the desktop notification service's answer.
// Delegates read the page by id (no bound component behaviour before Qt 6.5).
// qmllint disable unqualified
NativePage {
    id: page
    required property var appModel
    // Opens the desktop's notification settings (openNotificationSettings()), when it has some.
    property var notifier: null
    // Announces the application's activation (its state becoming Qt.ApplicationActive).
    property var activationSource: Qt.application
    property string shortVersion: Qt.application.version
    property string buildNumber: ""
    property url documentationUrl: "https://github.com/sorvi-app/sorvi#readme"
    // The home folder whose protection list the sheet edits: the model's, unless given.
    property string homePath: appModel && appModel.settings.homePath !== undefined ? appModel.settings.homePath : ""
    // The service the sheet reads and writes the list through: the model's, unless given.
    property var protectionList: appModel && appModel.settings.protectionList !== undefined ? appModel.settings.protectionList : null
    // The kit's protection-list editor, presented over the page while the model asks for it.
    property url protectionSheetSource: "qrc:/qt/qml/Sorvi/Kit/ProtectionListSheet.qml"

    readonly property bool english: Localization.english
    readonly property var t: SettingsRules.texts(english)
    readonly property string versionText: SettingsRules.versionText(shortVersion, buildNumber, english)

    title: t.pageTitle
    subtitle: t.pageSubtitle
    pageScrolls: true

    // The kit caps a choice row's control at 80 per option; longer labels (such as "Delete
    // permanently") get the width they need instead of being cut.
    function widenChoiceToFit(row) {
        const control = page.findNamed(row, "choiceControl")
        if (control)
            control.Layout.maximumWidth = Qt.binding(() => Math.max(KitRules.settingsChoiceMaxWidth(row.options.length),
                                                                     control.implicitWidth))
    }

    function findNamed(item, name) {
        for (let i = 0; i < item.children.length; ++i) {
            if (item.children[i].objectName === name)
                return item.children[i]
        }
        return null
    }

    function refreshNotificationPermission() {
        page.appModel.status.refreshNotificationPermission()
    }

    function featureName(plugin) {
        if (typeof plugin.name === "string")
            return plugin.name
        return page.english ? plugin.name.en : plugin.name.zh
    }

    function settingsSectionOf(id) {
        return typeof page.appModel.navigation.pluginSettingsSection === "function" ? page.appModel.navigation.pluginSettingsSection(id) : null
    }

    // The start task: runs each time the page is shown (the window builds a new page then).
    Component.onCompleted: {
        refreshNotificationPermission()
        appModel.updates.refreshAgentToolsState()
        appModel.updates.checkForAgentToolsUpdate()
    }

    // The user may change the notification permission in the desktop's settings meanwhile.
    Connections {
        target: page.activationSource
        function onStateChanged() {
            if (page.activationSource.state === Qt.ApplicationActive)
                page.refreshNotificationPermission()
        }
    }

    function runAgentToolsAction(action) {
        // The archive is chosen in the application's file panel; the model installs from it.
        if (action === "installAgentToolsFromDiskImage")
            page.appModel.updates.pickAgentToolsArchive()
        else
            page.appModel.updates[action]()
    }

    Column {
        id: sections
        width: parent.width
        spacing: 24

        // Feature sections, in the registry's order; features without settings show nothing.
        Repeater {
            // Read again when the language changes: the model picks names when the list is read.
            model: {
                page.english
                if (!page.appModel)
                    return []
                const navigation = page.appModel.navigation
                return navigation.settingsPlugins !== undefined ? navigation.settingsPlugins : navigation.pagePlugins
            }
            delegate: Loader {
                id: featureSection
                required property var modelData
                readonly property var settingsSection: page.settingsSectionOf(featureSection.modelData.id)
                width: sections.width
                active: settingsSection !== null && settingsSection !== undefined
                visible: active
                sourceComponent: NativeSection {
                    objectName: "featureSection-" + featureSection.modelData.id
                    title: page.featureName(featureSection.modelData)
                    Loader {
                        width: parent.width
                        Component.onCompleted: setSource(featureSection.settingsSection.component,
                                                         { "pageModel": featureSection.settingsSection.model })
                    }
                }
            }
        }

        NativeSection {
            objectName: "permissionsSection"
            width: parent.width
            title: page.t.permissionsTitle
            Column {
                width: parent.width
                spacing: 12
                Repeater {
                    model: SettingsRules.permissionRows(page.appModel.status.lowSpaceNotificationPermission, page.english)
                    delegate: Row {
                        id: permissionRow
                        required property var modelData
                        width: sections.width - 40
                        spacing: 10
                        SymbolIcon {
                            y: 3
                            symbol: permissionRow.modelData.state === "allowed" ? "checkmark.circle.fill"
                                  : permissionRow.modelData.state === "denied" ? "bell.slash"
                                  : permissionRow.modelData.state === "notNeeded" ? "minus" : "info.circle"
                            color: permissionRow.modelData.state === "allowed" ? Theme.success
                                 : permissionRow.modelData.state === "denied" ? Theme.amber : Theme.quiet
                        }
                        SettingsInfoRow {
                            objectName: "permissionRow-" + permissionRow.modelData.key
                            width: permissionRow.width - 30
                            title: permissionRow.modelData.title
                            detail: permissionRow.modelData.detail
                        }
                    }
                }
                SettingsNote { width: parent.width; text: page.t.permissionsNote }
            }
        }

        NativeSection {
            objectName: "protectionSection"
            width: parent.width
            title: page.t.protectionTitle
            Column {
                width: parent.width
                spacing: 12
                ActionButton {
                    objectName: "protectionListButton"
                    text: page.t.protectionListButton
                    systemImage: "checklist.checked"
                    onClicked: page.appModel.showingCleanProtectionSheet = true
                }
                SettingsNote { width: parent.width; text: page.t.protectionNote }
            }
        }

        NativeSection {
            objectName: "cleanupMethodSection"
            width: parent.width
            title: page.t.cleanupMethodTitle
            Column {
                width: parent.width
                spacing: 12
                SettingsChoiceRow {
                    objectName: "cleanupMethodRow"
                    width: parent.width
                    title: page.t.deletionModeTitle
                    options: SettingsRules.cleanupMethodOptions(page.english)
                    selection: SettingsRules.cleanupMethodChoice(page.appModel.settings.cleanupDestinationRaw)
                    onSelectionRequested: function(value) { page.appModel.settings.cleanupDestinationRaw = value }
                    Component.onCompleted: page.widenChoiceToFit(this)
                }
                SettingsNote {
                    objectName: "cleanupMethodNote"
                    width: parent.width
                    text: SettingsRules.cleanupMethodNote(page.appModel.settings.cleanupDestinationRaw, page.english)
                }
                SettingsNote { width: parent.width; text: page.t.alwaysTrashNote }
            }
        }

        NativeSection {
            objectName: "lowSpaceSection"
            width: parent.width
            title: page.t.lowSpaceTitle
            Column {
                id: lowSpace
                readonly property var state: SettingsRules.lowSpaceState(page.appModel.status.lowSpaceAlertsEnabled,
                                                                         page.appModel.status.lowSpaceNotificationPermission)
                width: parent.width
                spacing: 12
                SorviSwitch {
                    objectName: "lowSpaceSwitch"
                    label: page.t.lowSpaceSwitch
                    isOn: page.appModel.status.lowSpaceAlertsEnabled
                    onToggleRequested: function(on) { page.appModel.status.setLowSpaceAlertsEnabled(on) }
                }
                SettingsChoiceRow {
                    objectName: "thresholdRow"
                    width: parent.width
                    enabled: lowSpace.state.thresholdEnabled
                    title: page.t.thresholdTitle
                    options: SettingsRules.thresholdOptions()
                    selection: SettingsRules.thresholdSelection(page.appModel.status.lowSpaceThresholdBytes)
                    onSelectionRequested: function(value) { page.appModel.status.lowSpaceThresholdBytes = value }
                    Component.onCompleted: page.widenChoiceToFit(this)
                }
                SettingsNote { width: parent.width; text: page.t.lowSpaceNote }
                Row {
                    objectName: "permissionWarning"
                    visible: lowSpace.state.permissionWarningShown
                    spacing: 8
                    SymbolIcon { anchors.verticalCenter: parent.verticalCenter; symbol: "bell.slash"; color: Theme.amber }
                    KitText {
                        anchors.verticalCenter: parent.verticalCenter
                        width: Math.min(implicitWidth, lowSpace.width - 200)
                        text: page.t.notificationsOffWarning
                        font: Typography.system(12, "regular", "default")
                        color: Theme.amber
                        wrapMode: Text.Wrap
                    }
                    KitButton {
                        id: notificationSettingsButton
                        objectName: "openNotificationSettings"
                        anchors.verticalCenter: parent.verticalCenter
                        text: page.t.openNotificationSettings
                        implicitWidth: implicitContentWidth
                        implicitHeight: implicitContentHeight
                        Accessible.role: Accessible.Button
                        Accessible.name: text
                        contentItem: KitText {
                            text: notificationSettingsButton.text
                            font: Typography.system(12, "regular", "default")
                            color: Theme.accent
                        }
                        visible: page.notifier !== null
                        onClicked: page.notifier.openNotificationSettings()
                    }
                }
                ActionButton {
                    objectName: "openSpaceHistory"
                    text: page.t.openSpaceHistory
                    systemImage: "chart.line.uptrend.xyaxis"
                    onClicked: page.appModel.navigation.open("plugin:storageHistory")
                }
            }
        }

        NativeSection {
            objectName: "appearanceSection"
            width: parent.width
            title: page.t.appearanceTitle
            Column {
                width: parent.width
                spacing: 16
                Column {
                    width: parent.width
                    spacing: 10
                    KitText { text: page.t.themeTitle; font: Typography.system(13, "semibold", "default"); color: Theme.ink }
                    GlassSegmentedControl {
                        objectName: "themeControl"
                        width: Math.min(parent.width, 320)
                        options: SettingsRules.themeOptions(page.english)
                        selection: Theme.theme
                        onSelectionRequested: function(value) { Theme.theme = value }
                    }
                    SettingsNote { width: parent.width; text: SettingsRules.themeNote(Theme.theme, page.english) }
                }
                Rectangle { width: parent.width; height: 1; color: Theme.line; opacity: 0.35 }
                Column {
                    width: parent.width
                    spacing: 10
                    KitText { text: page.t.windowBackgroundTitle; font: Typography.system(13, "semibold", "default"); color: Theme.ink }
                    Row {
                        width: parent.width
                        spacing: 12
                        WindowBackgroundPreview {
                            objectName: "backgroundPreview"
                            anchors.verticalCenter: parent.verticalCenter
                            path: page.appModel.settings.hasCustomWindowBackground ? page.appModel.settings.customWindowBackgroundPath : ""
                            revision: page.appModel.settings.windowBackgroundRevision
                            previewSize: 80
                        }
                        Column {
                            anchors.verticalCenter: parent.verticalCenter
                            width: parent.width - 92
                            spacing: 8
                            SettingsNote {
                                objectName: "backgroundStatus"
                                width: parent.width
                                text: SettingsRules.backgroundStatus(page.appModel.settings.hasCustomWindowBackground,
                                                                     page.appModel.settings.customWindowBackgroundPath,
                                                                     Theme.theme, page.english)
                            }
                            Row {
                                spacing: 10
                                ActionButton {
                                    objectName: "chooseBackground"
                                    text: page.t.chooseBackgroundButton
                                    systemImage: "photo.on.rectangle"
                                    onClicked: page.appModel.settings.pickWindowBackground()
                                }
                                ActionButton {
                                    objectName: "useDefaultBackground"
                                    text: page.t.useDefaultBackgroundButton
                                    enabled: page.appModel.settings.hasCustomWindowBackground
                                    onClicked: page.appModel.settings.clearWindowBackground()
                                }
                            }
                            SettingsNote {
                                width: parent.width
                                size: 11
                                color: Theme.quiet
                                text: SettingsRules.backgroundHint(Theme.theme, page.english)
                            }
                        }
                    }
                }
                Rectangle { width: parent.width; height: 1; color: Theme.line; opacity: 0.35 }
                Row {
                    width: parent.width
                    spacing: 12
                    Column {
                        width: parent.width - auraSwitch.width - 12
                        spacing: 2
                        KitText { text: page.t.healthTintTitle; font: Typography.system(13, "semibold", "default"); color: Theme.ink }
                        SettingsNote { width: parent.width; text: SettingsRules.healthTintDetail(Theme.theme, page.english) }
                    }
                    SorviSwitch {
                        id: auraSwitch
                        objectName: "healthTintSwitch"
                        anchors.verticalCenter: parent.verticalCenter
                        isOn: page.appModel.settings.showHealthAura
                        Accessible.name: page.t.healthTintTitle
                        onToggleRequested: function(on) { page.appModel.settings.showHealthAura = on }
                    }
                }
            }
        }

        NativeSection {
            objectName: "languageSection"
            width: parent.width
            title: page.t.languageTitle
            Column {
                width: parent.width
                spacing: 12
                GlassSegmentedControl {
                    objectName: "languageControl"
                    width: Math.min(parent.width, 360)
                    options: SettingsRules.languageOptions(page.english)
                    selection: Localization.preference
                    onSelectionRequested: function(value) { Localization.preference = value }
                }
                SettingsNote { width: parent.width; text: page.t.languageNote }
            }
        }

        NativeSection {
            objectName: "updatesSection"
            width: parent.width
            title: page.t.updatesTitle
            Column {
                id: updates
                readonly property var state: SettingsRules.updateState(page.appModel.updates.latestUpdateVersionText,
                                                                       page.appModel.updates.isCheckingForUpdates,
                                                                       page.appModel.updates.updateDownloadURL.toString().length > 0,
                                                                       page.english)
                width: parent.width
                spacing: 12
                SettingsInfoRow { width: parent.width; title: page.t.currentVersionTitle; detail: page.versionText }
                SettingsInfoRow {
                    objectName: "latestVersionRow"
                    width: parent.width
                    visible: updates.state.latestRowShown
                    title: page.t.latestVersionTitle
                    detail: page.appModel.updates.latestUpdateVersionText
                }
                // Read again when the language changes: the model writes the line in the language of the moment.
                SettingsNote { objectName: "updateStatus"; width: parent.width; text: { Localization.language; return page.appModel.updates.updateStatusDetail } }
                Row {
                    spacing: 12
                    ActionButton {
                        objectName: "checkForUpdates"
                        text: updates.state.checkLabel
                        systemImage: "arrow.clockwise"
                        enabled: updates.state.checkEnabled
                        onClicked: page.appModel.updates.checkForUpdates(false)
                    }
                    ActionButton {
                        objectName: "downloadAndInstall"
                        visible: updates.state.installShown
                        kind: "prominent"
                        text: page.t.downloadAndInstallButton
                        systemImage: "square.and.arrow.down"
                        onClicked: page.appModel.updates.downloadAndInstallUpdate()
                    }
                }
            }
        }

        NativeSection {
            objectName: "agentToolsSection"
            width: parent.width
            title: page.t.agentToolsTitle
            Column {
                id: agentTools
                readonly property var state: SettingsRules.agentToolsState(page.appModel.updates.agentToolsInstallation,
                                                                           page.appModel.updates.agentToolsStage,
                                                                           page.appModel.updates.agentToolsPathLink,
                                                                           page.appModel.updates.agentToolsAvailableUpdate,
                                                                           page.english)
                width: parent.width
                spacing: 12
                SettingsInfoRow { objectName: "agentToolsInstallation"; width: parent.width; title: page.t.installationTitle; detail: { Localization.language; return page.appModel.updates.agentToolsStatusDetail } }
                SettingsNote { width: parent.width; text: page.t.agentToolsDescription }
                Row {
                    objectName: "agentToolsProgress"
                    visible: agentTools.state.progressShown
                    spacing: 10
                    IndeterminateStatusBar { anchors.verticalCenter: parent.verticalCenter; width: 60; height: 4 }
                    SettingsNote { text: agentTools.state.stageText }
                }
                Row {
                    objectName: "agentToolsActions"
                    spacing: 10
                    enabled: agentTools.state.actionsEnabled
                    Repeater {
                        model: agentTools.state.actions
                        delegate: ActionButton {
                            id: agentAction
                            required property var modelData
                            objectName: "agentAction-" + agentAction.modelData.action
                            text: agentAction.modelData.label
                            systemImage: agentAction.modelData.symbol
                            kind: agentAction.modelData.prominent ? "prominent" : "quiet"
                            destructiveRole: agentAction.modelData.destructive
                            onClicked: page.runAgentToolsAction(agentAction.modelData.action)
                        }
                    }
                }
                Column {
                    objectName: "agentToolsInstalledGroup"
                    width: parent.width
                    spacing: 12
                    visible: agentTools.state.installedGroupShown
                    SettingsInfoRow { width: parent.width; title: page.t.commandPathTitle; detail: page.appModel.updates.agentToolsExecutablePath || "" }
                    SettingsInfoRow { width: parent.width; title: page.t.terminalCommandTitle; detail: agentTools.state.pathLinkText }
                    SorviSwitch {
                        objectName: "allowCleanupSwitch"
                        label: page.t.allowCleanupSwitch
                        isOn: page.appModel.updates.agentToolsSnippetAllowsCleanup
                        onToggleRequested: function(on) { page.appModel.updates.agentToolsSnippetAllowsCleanup = on }
                    }
                    SettingsNote { width: parent.width; text: page.t.allowCleanupNote }
                    Flow {
                        width: parent.width
                        spacing: 10
                        ActionButton { objectName: "copyCursor"; text: page.t.copyCursorConfig; onClicked: page.appModel.updates.copyAgentConfig("cursor") }
                        ActionButton { objectName: "copyCodex"; text: page.t.copyCodexConfig; onClicked: page.appModel.updates.copyAgentConfig("codex") }
                        ActionButton { objectName: "copyClaudeCode"; text: page.t.copyClaudeCodeConfig; onClicked: page.appModel.updates.copyAgentConfig("claudeCode") }
                        ActionButton {
                            objectName: "documentation"
                            text: page.t.documentationLink
                            systemImage: "book.closed"
                            onClicked: Qt.openUrlExternally(page.documentationUrl)
                        }
                    }
                }
            }
        }

        NativeSection {
            objectName: "aboutSection"
            width: parent.width
            title: page.t.aboutTitle
            Column {
                width: parent.width
                spacing: 12
                SettingsInfoRow { width: parent.width; title: page.t.productName; detail: page.t.productDescription }
                SettingsInfoRow { objectName: "versionRow"; width: parent.width; title: page.t.versionTitle; detail: page.versionText }
            }
        }
    }

    // The protection-list sheet while the model asks for it: the kit's sheet covers the window
    // and holds the keyboard; its own Cancel (or Escape) or a successful save clears the flag.
    Loader {
        id: protectionSheet
        objectName: "protectionSheetHost"
        active: page.appModel ? page.appModel.showingCleanProtectionSheet === true : false
        // The sheet is made with its home folder and service, so the list it loads when it
        // is shown is that home's, read through that service.
        Component.onCompleted: setSource(page.protectionSheetSource,
                                         { "homePath": page.homePath, "service": page.protectionList })
        // A kit without the editor leaves nothing to show: the flag is cleared again.
        onStatusChanged: if (status === Loader.Error) page.appModel.showingCleanProtectionSheet = false
    }
    Connections {
        target: protectionSheet.item
        ignoreUnknownSignals: true
        function onDismissRequested() { page.appModel.showingCleanProtectionSheet = false }
    }
}
