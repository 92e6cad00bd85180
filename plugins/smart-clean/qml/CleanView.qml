import QtQuick
import QtQuick.Controls.Basic
import Sorvi.Kit
import Sorvi.SmartClean

// The Smart Clean page: the last-clean line and the preview and protection-list buttons, the
// card of what the preview checks before the first preview, the running task, or the review
// panel of the latest report. State, selection and texts are the model's; the page owns only
// which dialog is open and the method the open confirmation showed, which the cleanup uses.
NativePage {
    id: page
    objectName: "smartCleanPage"
    required property SmartCleanModel pageModel
    // The plugin's task status (the plugin kit's PluginTaskStatus).
    readonly property PluginTaskStatus status: pageModel.status
    readonly property bool taskRunning: page.status.isRunning

    property bool showingCleanConfirmation: false
    property bool showingProtectionList: false
    // The method the open confirmation shows, fixed when it opened.
    property string confirmedDestination: "permanent"

    // For the automation mode, as JSON texts: the row paths of the three buckets, the suggested
    // rows with their sizes, the selection and the last receipt. Writing `selectedPaths`
    // selects those rows.
    readonly property string bucketPathsJson: JSON.stringify(page.pageModel.bucketPaths)
    readonly property string suggestedRowsJson: JSON.stringify(page.pageModel.suggestedSizes)
    readonly property string selectedPathsJson: JSON.stringify(page.pageModel.selectedPaths)
    readonly property string reportStamp: String(page.pageModel.reportStamp)
    readonly property string receiptJson: page.pageModel.hasReceipt ? JSON.stringify(page.pageModel.receipt) : ""
    property var selectedPaths: page.pageModel.selectedPaths
    onSelectedPathsChanged: page.pageModel.selectedPaths = page.selectedPaths

    title: page.pageModel.texts.title
    subtitle: page.pageModel.texts.subtitle
    pageScrolls: false

    Binding { target: page.pageModel; property: "english"; value: Localization.english }

    function askToClean() {
        page.pageModel.refreshDestination()
        page.confirmedDestination = page.pageModel.destination
        page.showingCleanConfirmation = true
    }
    Component.onCompleted: page.pageModel.refreshDestination()

    Column {
        id: stack
        width: parent.width
        spacing: 20

        Panel {
            objectName: "headerPanel"
            width: parent.width
            Column {
                width: parent.width
                spacing: 12
                Item {
                    width: parent.width
                    height: Math.max(headerText.implicitHeight, previewButton.implicitHeight)
                    Row {
                        id: headerText
                        spacing: 10
                        anchors.verticalCenter: parent.verticalCenter
                        SymbolIcon { symbol: "sparkles"; size: 18; color: Theme.accent; anchors.verticalCenter: parent.verticalCenter }
                        Column {
                            spacing: 2
                            KitText { objectName: "lastCleanLine"; text: page.pageModel.lastCleanText; font: Typography.bodyStrong }
                            KitText { text: page.pageModel.texts.previewNote; font: Typography.caption; color: Theme.muted }
                        }
                    }
                    Row {
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 8
                        ToolbarActionButton {
                            id: previewButton
                            objectName: "previewButton"
                            title: page.pageModel.previewButtonTitle
                            systemImage: "eye"
                            isPrimary: true
                            operationRunning: page.taskRunning
                            enabled: !page.taskRunning
                            onClicked: page.pageModel.preview()
                        }
                        ToolbarIconButton {
                            objectName: "protectionListButton"
                            systemImage: "checklist.checked"
                            help: page.pageModel.texts.protectionList
                            operationRunning: page.taskRunning
                            enabled: !page.taskRunning
                            onClicked: page.showingProtectionList = true
                        }
                    }
                }
                BusyElsewhereNotice {
                    objectName: "busyNotice"
                    width: parent.width
                    visible: page.status.isBlocked
                    runningTaskTitle: page.status.blockingTaskTitle
                    blockedAction: page.pageModel.texts.blockedAction
                    hasShow: page.status.blockingPlugin.length > 0
                    onShowRequested: page.pageModel.openPlugin(page.status.blockingPlugin)
                }
            }
        }

        CleanScanContract {
            objectName: "scanContract"
            width: parent.width
            visible: !page.pageModel.hasReport && !page.taskRunning
            pageModel: page.pageModel
        }

        NativeSection {
            objectName: "taskSection"
            width: parent.width
            visible: page.taskRunning
            title: page.pageModel.texts.progressTitle
            subtitle: page.pageModel.taskSubtitle
            PageStatusView {
                width: parent.width
                taskState: page.status
                cancelAction: page.status.canCancel ? function() { page.pageModel.cancelTask() } : null
            }
        }

        SmartCleanReviewPanel {
            objectName: "reviewPanel"
            width: parent.width
            height: page.height > 0 ? Math.max(360, page.height - y - 150) : 480
            visible: page.pageModel.hasReport && !page.taskRunning
            pageModel: page.pageModel
            onCommitRequested: page.askToClean()
        }
    }

    // The confirmation: its title, message and button name the method the cleanup will use.
    ConfirmationDialog {
        objectName: "cleanConfirmation"
        visible: page.showingCleanConfirmation
        title: page.pageModel.confirmationTitle
        message: page.pageModel.confirmationMessage
        cancelTitle: page.pageModel.texts.cancel
        confirmTitle: page.pageModel.destructiveTitle
        confirmEnabled: page.pageModel.selectedCount > 0
        cancelObjectName: "confirmCancel"
        confirmObjectName: "confirmClean"
        onCancelled: page.showingCleanConfirmation = false
        onConfirmed: {
            page.showingCleanConfirmation = false
            page.pageModel.clean(page.pageModel.selectedPaths, page.confirmedDestination)
        }
    }

    ProtectionListSheet {
        objectName: "protectionListPopup"
        visible: page.showingProtectionList
        homePath: page.pageModel.homePath
        service: page.pageModel.protectionList
        onDismissRequested: page.showingProtectionList = false
    }
}
