import QtQuick
import Sorvi.Kit
import Sorvi.ProjectCleanup

// The Project Cleanup page: the last cleanup with the preview button, the chosen folder and the
// notice of a task that runs elsewhere; then the explanation before any preview, the running
// task, or the receipt and the results; and the two confirmations. The page owns the artifact
// waiting for its single confirmation and whether the batch confirmation is open; the rows and
// the selection are the model's list, whose selection starts empty with every page.
NativePage {
    id: page
    objectName: "projectCleanupPage"
    required property ProjectCleanupModel pageModel
    readonly property PluginTaskStatus status: pageModel.status
    readonly property bool taskRunning: page.status.isRunning
    readonly property ProjectCleanupList list: pageModel.list

    // Page-local state.
    property string pendingTrash: ""
    property bool showingBatchTrash: false

    // For the automation mode, as JSON texts (the rows and the selection: list.rowsJson and
    // list.selectedPathsJson).
    readonly property string receiptJson: page.pageModel.receiptJson
    readonly property bool previewFinished: page.pageModel.hasReport && !page.taskRunning
    readonly property string shownState: page.taskRunning ? "running"
                                         : !page.pageModel.hasReport ? "explanation"
                                         : page.pageModel.hasReceipt ? "receipt" : "results"

    title: page.pageModel.texts.pageTitle
    subtitle: page.pageModel.texts.pageSubtitle
    pageScrolls: page.taskRunning || !page.pageModel.hasReport

    Binding { target: page.pageModel; property: "english"; value: Localization.english }
    Component.onCompleted: page.list.clearSelection()

    function confirmSingle() {
        const path = page.pendingTrash
        page.pendingTrash = ""
        if (path.length === 0) return
        page.pageModel.moveToTrash([path])
        page.list.deselect(path)
    }
    function confirmBatch() {
        page.showingBatchTrash = false
        page.pageModel.moveSelectedToTrash()
    }

    Column {
        id: stack
        width: parent.width
        height: page.pageScrolls ? implicitHeight : parent.height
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
                        spacing: 16
                        width: parent.width - previewButton.width - 16
                        anchors.verticalCenter: parent.verticalCenter
                        SymbolIcon {
                            symbol: page.pageModel.lastScanDate > 0 ? "clock.arrow.circlepath" : "shippingbox"
                            size: 18
                            color: Theme.accent
                            anchors.verticalCenter: parent.verticalCenter
                        }
                        Column {
                            spacing: 2
                            width: parent.width - 34
                            KitText { objectName: "headline"; width: parent.width; text: page.pageModel.headline; font: Typography.bodyStrong; color: Theme.ink; elide: Text.ElideRight }
                            KitText { width: parent.width; text: page.pageModel.texts.previewNote; font: Typography.caption; color: Theme.muted; elide: Text.ElideRight }
                        }
                    }
                    ToolbarActionButton {
                        id: previewButton
                        objectName: "previewButton"
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        title: page.pageModel.previewButtonTitle
                        systemImage: "eye"
                        isPrimary: true
                        operationRunning: page.taskRunning
                        enabled: !page.taskRunning
                        onClicked: page.pageModel.scan()
                    }
                }
                Rectangle { width: parent.width; height: 1; color: Theme.line; opacity: 0.5 }
                FolderPathPickerRow {
                    objectName: "folderRow"
                    width: parent.width
                    path: page.pageModel.scanPath
                    homePath: page.pageModel.homePath
                    chooseTitle: page.pageModel.texts.chooseFolder
                    onChooseRequested: page.pageModel.chooseFolder()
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

        PurgeScanContract {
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
            id: resultsArea
            objectName: "resultsArea"
            width: parent.width
            visible: page.pageModel.hasReport && !page.taskRunning
            spacing: 12
            CleanupReceiptBanner {
                objectName: "receiptBanner"
                width: parent.width
                visible: page.pageModel.hasReceipt
                receipt: page.pageModel.bannerReceipt
                homePath: page.pageModel.homePath
            }
            Loader {
                // A fresh panel after every task: no highlight, a new preview window.
                active: resultsArea.visible
                width: parent.width
                height: Math.max(320, stack.height - resultsArea.y - (page.pageModel.hasReceipt ? 100 : 0))
                // The panel reads the page by id (no bound component behaviour before Qt 6.5).
                // qmllint disable unqualified
                sourceComponent: PurgePreviewPanel {
                    objectName: "previewPanel"
                    pageModel: page.pageModel
                    onTrashRequested: (path) => page.pendingTrash = path
                    onTrashSelectedRequested: page.showingBatchTrash = true
                }
                // qmllint enable unqualified
            }
        }
    }

    ConfirmationDialog {
        objectName: "singleConfirmation"
        visible: page.pendingTrash.length > 0
        title: page.pageModel.texts.confirmTitle
        message: page.pendingTrash.length > 0 ? page.pageModel.singleMessage(page.pendingTrash) : ""
        cancelTitle: page.pageModel.texts.cancel
        confirmTitle: page.pageModel.texts.moveToTrash
        confirmKind: "destructive"
        titleObjectName: "singleTitle"
        messageObjectName: "singleMessage"
        confirmObjectName: "confirmSingle"
        cancelObjectName: "cancelSingle"
        onConfirmed: page.confirmSingle()
        onCancelled: page.pendingTrash = ""
    }

    ConfirmationDialog {
        objectName: "batchConfirmation"
        visible: page.showingBatchTrash
        title: page.pageModel.texts.confirmTitle
        message: page.showingBatchTrash ? page.list.batchMessage : ""
        cancelTitle: page.pageModel.texts.cancel
        confirmTitle: page.pageModel.texts.moveToTrash
        confirmKind: "destructive"
        titleObjectName: "batchTitle"
        messageObjectName: "batchMessage"
        confirmObjectName: "confirmBatch"
        cancelObjectName: "cancelBatch"
        onConfirmed: page.confirmBatch()
        onCancelled: page.showingBatchTrash = false
    }
}
