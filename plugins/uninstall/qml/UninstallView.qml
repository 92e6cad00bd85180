import QtQuick
import Sorvi.Kit
import Sorvi.Uninstall

// The Uninstall page: the last-uninstall line with the preview and selection buttons, the card
// of what the preview checks before the first preview, the running task, or the receipt and the
// preview panel. State, selection and texts are the model's (reset when the page is made); the
// page owns only whether its confirmation is open.
NativePage {
    id: page
    objectName: "uninstallPage"
    required property UninstallModel pageModel
    // The plugin's task status (the plugin kit's PluginTaskStatus).
    readonly property PluginTaskStatus status: pageModel.status
    readonly property bool taskRunning: page.status.isRunning

    property bool showingUninstallConfirmation: false

    // For the automation mode: every entry's path and the selection as JSON texts, and the last
    // receipt. Writing `selectedPaths` chooses those entries.
    readonly property string entryPathsJson: JSON.stringify(page.pageModel.entryPaths)
    readonly property string selectedPathsJson: JSON.stringify(page.pageModel.selectedPaths)
    readonly property string receiptJson: page.pageModel.hasReceipt ? JSON.stringify(page.pageModel.receipt) : ""
    readonly property string alertText: page.pageModel.alertMessage
    readonly property string flatpakReceiptText: page.pageModel.flatpakReceiptText
    readonly property string confirmationTitle: page.pageModel.confirmationTitle
    readonly property string confirmationMessage: page.pageModel.confirmationMessage
    property var selectedPaths: page.pageModel.selectedPaths
    onSelectedPathsChanged: page.pageModel.selectedPaths = page.selectedPaths

    title: page.pageModel.texts.title
    subtitle: page.pageModel.texts.subtitle
    pageScrolls: false

    Binding { target: page.pageModel; property: "english"; value: Localization.english }
    Component.onCompleted: page.pageModel.resetPage()

    Column {
        id: stack
        width: parent.width
        spacing: 20

        Panel {
            objectName: "headerPanel"
            width: parent.width
            Column {
                width: parent.width
                spacing: 10
                Item {
                    width: parent.width
                    height: Math.max(headerText.implicitHeight, buttons.implicitHeight)
                    Row {
                        id: headerText
                        spacing: 10
                        width: parent.width - buttons.width - 16
                        anchors.verticalCenter: parent.verticalCenter
                        SymbolIcon {
                            objectName: "headerSymbol"
                            property string name: page.pageModel.lastUninstallDate > 0 ? "clock.arrow.circlepath" : "app.dashed"
                            symbol: name
                            size: 18
                            color: Theme.accent
                            anchors.verticalCenter: parent.verticalCenter
                        }
                        Column {
                            spacing: 2
                            width: parent.width - 28
                            KitText {
                                objectName: "lastUninstallLine"
                                width: parent.width
                                elide: Text.ElideRight
                                text: page.pageModel.lastUninstallText
                                font: Typography.bodyStrong
                            }
                            KitText {
                                width: parent.width
                                wrapMode: Text.Wrap
                                text: page.pageModel.texts.headerNote
                                font: Typography.caption
                                color: Theme.muted
                            }
                        }
                    }
                    Row {
                        id: buttons
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 8
                        ToolbarActionButton {
                            objectName: "previewButton"
                            title: page.pageModel.previewButtonTitle
                            systemImage: "eye"
                            isPrimary: true
                            operationRunning: page.taskRunning
                            enabled: !page.taskRunning
                            onClicked: page.pageModel.preview()
                        }
                        ToolbarActionButton {
                            objectName: "chooseAppsButton"
                            visible: page.pageModel.hasReport
                            title: page.pageModel.selectButtonTitle
                            systemImage: page.pageModel.selecting ? "checkmark" : "app.badge"
                            operationRunning: page.taskRunning
                            enabled: !page.taskRunning
                            onClicked: page.pageModel.toggleSelecting()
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

        UninstallScanContract {
            objectName: "scanContract"
            width: parent.width
            visible: !page.pageModel.hasReport && !page.taskRunning
            pageModel: page.pageModel
        }

        NativeSection {
            objectName: "taskSection"
            width: parent.width
            visible: page.taskRunning
            title: page.pageModel.texts.resultsTitle
            PageStatusView {
                width: parent.width
                taskState: page.status
                cancelAction: page.status.canCancel ? function() { page.pageModel.cancelTask() } : null
            }
        }

        Column {
            id: reportSection
            objectName: "reportSection"
            width: parent.width
            spacing: 12
            visible: page.pageModel.hasReport && !page.taskRunning
            CleanupReceiptBanner {
                objectName: "receiptBanner"
                width: parent.width
                visible: page.pageModel.showsReceiptBanner
                receipt: page.pageModel.receipt
            }
            // What Flatpak uninstalled: gone for good, never in the Trash.
            Panel {
                objectName: "flatpakReceipt"
                width: parent.width
                compact: true
                visible: page.pageModel.hasReceipt && page.pageModel.flatpakReceiptText.length > 0
                Row {
                    width: parent.width
                    spacing: 10
                    SymbolIcon { symbol: "checkmark.circle.fill"; size: 14; color: Theme.accent }
                    KitText {
                        objectName: "flatpakReceiptLine"
                        width: parent.width - 24
                        text: page.pageModel.flatpakReceiptText
                        font: Typography.caption
                        color: Theme.muted
                        wrapMode: Text.Wrap
                    }
                }
            }
            UninstalledPermissionsHint {
                objectName: "permissionsHint"
                width: parent.width
                visible: page.pageModel.showsPermissionsHint
                text: page.pageModel.texts.permissionsHint
            }
            UninstallPreviewPanel {
                objectName: "previewPanel"
                width: parent.width
                height: page.height > 0 ? Math.max(360, page.height - reportSection.y - y - 150) : 480
                pageModel: page.pageModel
                onDeleteRequested: page.showingUninstallConfirmation = true
            }
            // The panel starts over (search, sort, expansion) whenever it comes back.
            onVisibleChanged: if (visible) page.pageModel.resetPanel()
        }
    }

    ConfirmationDialog {
        objectName: "uninstallConfirmation"
        visible: page.showingUninstallConfirmation
        title: page.pageModel.confirmationTitle
        message: page.pageModel.confirmationMessage
        cancelTitle: page.pageModel.texts.cancel
        confirmTitle: page.pageModel.confirmButtonTitle
        confirmEnabled: page.pageModel.selectedCount > 0
        cancelObjectName: "confirmCancel"
        confirmObjectName: "confirmUninstall"
        onCancelled: page.showingUninstallConfirmation = false
        onConfirmed: {
            page.showingUninstallConfirmation = false
            page.pageModel.confirmUninstall()
        }
    }

    ConfirmationDialog {
        objectName: "messageAlert"
        visible: page.pageModel.hasAlert
        title: "Sorvi"
        message: page.pageModel.alertMessage
        confirmKind: "prominent"
        confirmTitle: page.pageModel.texts.ok
        cancelTitle: ""
        confirmObjectName: "alertOk"
        onConfirmed: page.pageModel.clearAlert()
        onCancelled: page.pageModel.clearAlert()
    }
}
