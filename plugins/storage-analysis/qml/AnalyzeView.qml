import QtQuick
import QtQuick.Controls.Basic
import Sorvi.Kit
import Sorvi.StorageAnalysis

// The Storage Analysis page: the location bar, the receipt of the last move to the Trash and one
// panel holding the running task, the browser of the report on screen, or the first-run card.
// Each time it is shown it restores a recent index and loads the notices. The page owns the list
// mode, the highlighted row and the entry waiting for the move-to-Trash confirmation.
NativePage {
    id: page
    objectName: "storageAnalysisPage"
    required property StorageAnalysisModel pageModel
    // The plugin's task status (the plugin kit's PluginTaskStatus).
    readonly property PluginTaskStatus status: pageModel.status
    readonly property bool taskRunning: page.status.isRunning
    readonly property var texts: page.pageModel.texts
    readonly property var entryRows: page.pageModel.entryRows
    readonly property var largeFileRows: page.pageModel.largeFileRows
    readonly property var notices: page.pageModel.notices
    property var pendingTrash: null
    // The path of the last row a move to the Trash was confirmed for: a row the move left in the
    // list takes the keyboard back when the alert about it closes.
    property string movedPath: ""
    // Where its row was listed then.
    property int movedIndex: -1
    property string listMode: "contents"
    property string highlighted: ""
    readonly property bool popupOpen: trashConfirmation.visible || errorAlert.visible || bar.showsNumbersHelp || bar.showsInsights

    // For the automation mode, as texts: the location, whether the browser shows a report, the
    // rows on screen ([{path, size}]), the large files, the notices' kinds and the receipt.
    // Writing `openedFolder` opens that folder; writing `pendingTrashPath` asks to move the row
    // of that path to the Trash.
    readonly property string locationPath: page.pageModel.path
    readonly property bool browsing: !page.taskRunning && page.pageModel.hasReport
    readonly property string rowsJson: JSON.stringify(page.entryRows.map(row => ({ path: row.path, size: row.size })))
    readonly property string largeFilesJson: JSON.stringify(page.largeFileRows.map(row => row.path))
    readonly property string noticesJson: JSON.stringify(page.notices.map(notice => notice.kind))
    readonly property string trashMessageJson: JSON.stringify([trashConfirmation.message])
    readonly property string receiptJson: page.pageModel.hasReceipt ? JSON.stringify(page.pageModel.receipt) : ""
    property string openedFolder: ""
    onOpenedFolderChanged: if (page.openedFolder !== "") page.pageModel.openFolder(page.openedFolder)
    property string pendingTrashPath: ""
    onPendingTrashPathChanged: {
        const rows = page.entryRows
        for (let i = 0; i < rows.length; ++i) {
            if (rows[i].path === page.pendingTrashPath)
                page.pendingTrash = rows[i]
        }
    }

    title: page.texts.pageTitle
    subtitle: page.texts.pageSubtitle
    pageScrolls: false

    Binding { target: page.pageModel; property: "english"; value: Localization.english }
    Component.onCompleted: page.pageModel.appear()
    onListModeChanged: page.highlighted = ""
    Connections {
        target: page.pageModel
        function onPathChanged() { page.highlighted = "" }
    }

    Column {
        id: stack
        width: parent.width
        height: parent.height
        spacing: 20

        AnalysisLocationBar {
            id: bar
            objectName: "locationBar"
            width: parent.width
            pageModel: page.pageModel
            status: page.status
            isScanning: page.taskRunning
            onAnalyzeRequested: page.pageModel.analyze()
        }

        CleanupReceiptBanner {
            id: banner
            objectName: "receiptBanner"
            width: parent.width
            visible: page.pageModel.hasReceipt
            receipt: page.pageModel.receipt
        }

        Panel {
            id: content
            objectName: "contentPanel"
            compact: true
            width: parent.width
            height: Math.max(200, stack.height - bar.height - (banner.visible ? banner.height + stack.spacing : 0) - stack.spacing)

            Item {
                width: parent.width
                height: content.height - 2 * content.padding

                PageStatusView {
                    objectName: "taskStatus"
                    width: parent.width
                    visible: page.taskRunning
                    taskState: page.status
                    cancelAction: page.status.canCancel ? function() { page.pageModel.cancelTask() } : null
                }

                AnalysisBrowserList {
                    id: browserList
                    objectName: "browser"
                    anchors.fill: parent
                    visible: !page.taskRunning && page.pageModel.hasReport
                    pageModel: page.pageModel
                    listMode: page.listMode
                    highlighted: page.highlighted
                    keysSuspended: page.popupOpen
                    onListModeRequested: (mode) => page.listMode = mode
                    onHighlightRequested: (id) => page.highlighted = id
                    onTrashRequested: (entry) => page.pendingTrash = entry
                }

                AnalysisEmptyState {
                    objectName: "emptyState"
                    anchors.fill: parent
                    visible: !page.taskRunning && !page.pageModel.hasReport
                    texts: page.pageModel.texts
                    analyzeTitle: page.pageModel.analyzeTitle
                    operationRunning: page.taskRunning
                    onAnalyzeRequested: page.pageModel.analyze()
                }
            }
        }
    }

    // Move to Trash? with the full path, the estimate and the Trash note.
    ConfirmationDialog {
        id: trashConfirmation
        objectName: "trashConfirmation"
        visible: page.pendingTrash !== null
        title: page.texts.trashTitle
        message: page.pendingTrash !== null ? page.pageModel.confirmationMessage(page.pendingTrash) : ""
        cancelTitle: page.texts.cancel
        confirmTitle: page.texts.moveToTrash
        titleObjectName: "trashTitle"
        messageObjectName: "trashMessage"
        cancelObjectName: "trashCancel"
        confirmObjectName: "trashConfirm"
        onCancelled: {
            page.pendingTrash = null
            page.pendingTrashPath = ""
        }
        onConfirmed: {
            const entry = page.pendingTrash
            page.pendingTrash = null
            page.pendingTrashPath = ""
            if (entry !== null) {
                page.movedPath = entry.path
                page.movedIndex = browserList.indexOfPath(entry.path)
                page.pageModel.moveToTrash(entry)
            }
        }
    }

    // The model's alert; closing it in any way clears it.
    ConfirmationDialog {
        id: errorAlert
        objectName: "errorAlert"
        visible: page.pageModel.alertMessage !== ""
        title: page.texts.alertTitle
        message: page.pageModel.alertMessage
        confirmTitle: page.texts.ok
        confirmKind: "prominent"
        titleObjectName: "alertTitle"
        messageObjectName: "alertText"
        confirmObjectName: "alertOk"
        onClosed: {
            page.pageModel.clearAlert()
            // The sheet hands the keyboard back to what held it when it opened; the row the move
            // was asked from was made again meanwhile, so the ring goes back to that row (its
            // opener) once the sheet is done, while the move left it in the list; when the row
            // left (its item was already gone), to the row that took its place.
            focusBack.restart()
        }
    }
    // Runs once the sheet has handed the keyboard back.
    Timer {
        id: focusBack
        interval: 0
        onTriggered: page.focusMovedRow()
    }
    function focusMovedRow() {
        if (page.movedPath !== "" && !page.popupOpen && browserList.visible && !browserList.focusRow(page.movedPath))
            browserList.focusRowAt(page.movedIndex)
    }
}
