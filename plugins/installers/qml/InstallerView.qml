import QtQuick
import QtQuick.Controls.Basic
import Sorvi.Kit
import Sorvi.Installers

// The Installer Cleanup page: the last-cleanup header with the preview and selection buttons,
// the notice of a task that runs elsewhere, the scan explanation before any report, the running
// task, and the preview list with its receipt. The page owns the selection mode, the selected
// paths and the confirmation; the model scans and moves to the Trash.
NativePage {
    id: page
    objectName: "installersPage"
    required property InstallersModel pageModel
    readonly property PluginTaskStatus status: pageModel.status
    readonly property bool taskRunning: pageModel.running

    // Page-local state.
    property bool isSelectingInstallers: false
    property var selectedPaths: []
    property bool showingDeleteConfirmation: false
    // A move to the Trash runs: the list stays in place (its header's controls keep the focus
    // that the batch bar's button leaves) until the receipt trims it.
    property bool removing: false
    onTaskRunningChanged: if (!page.taskRunning) page.removing = false

    // What the page shows, for automation.
    readonly property string selectedPathsJson: JSON.stringify(page.selectedPaths)
    readonly property string receiptJson: page.pageModel.hasReceipt ? JSON.stringify(page.pageModel.receipt) : ""
    readonly property string entryPathsJson: { page.pageModel.reportRevision; return JSON.stringify(page.pageModel.entryPaths()) }
    readonly property bool scanFinished: page.pageModel.hasReport && !page.taskRunning

    title: page.pageModel.texts.pageTitle
    subtitle: page.pageModel.texts.pageSubtitle
    pageScrolls: false

    Binding { target: page.pageModel; property: "english"; value: Localization.english }

    function toggleSelectionMode() {
        if (page.isSelectingInstallers) {
            page.isSelectingInstallers = false
            page.selectedPaths = []
            return
        }
        page.isSelectingInstallers = true
        if (page.pageModel.hasEntries) {
            page.selectedPaths = page.pageModel.narrowed(page.selectedPaths)
        } else {
            page.selectedPaths = []
            page.removing = false
            page.pageModel.scan()
        }
    }
    function toggle(path) {
        // A file the removal would refuse is never chosen.
        if (page.selectedPaths.indexOf(path) < 0 && page.pageModel.narrowed([path]).length === 0)
            return
        const next = page.selectedPaths.slice()
        const at = next.indexOf(path)
        if (at >= 0) next.splice(at, 1); else next.push(path)
        page.selectedPaths = next
    }
    function confirmRemoval() {
        const paths = page.selectedPaths
        page.showingDeleteConfirmation = false
        page.removing = paths.length > 0
        page.pageModel.moveToTrash(paths)
        page.selectedPaths = []
        page.isSelectingInstallers = false
    }
    // A rescan or a cleanup keeps only the selected paths the list still shows.
    Connections {
        target: page.pageModel
        function onChanged() { if (page.isSelectingInstallers) page.selectedPaths = page.pageModel.narrowed(page.selectedPaths) }
    }

    Column {
        id: stack
        width: parent.width
        height: parent.height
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
                        spacing: 12
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width - buttons.width - 16
                        SymbolIcon {
                            anchors.verticalCenter: parent.verticalCenter
                            symbol: page.pageModel.headerSymbol
                            size: 18
                            color: Theme.accent
                        }
                        Column {
                            spacing: 2
                            width: parent.width - 30
                            KitText { objectName: "headline"; width: parent.width; text: page.pageModel.headline; font: Typography.bodyStrong; color: Theme.ink; elide: Text.ElideRight }
                            KitText { width: parent.width; text: page.pageModel.texts.previewNote; font: Typography.caption; color: Theme.muted; elide: Text.ElideRight }
                        }
                    }
                    Row {
                        id: buttons
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 8
                        ToolbarActionButton {
                            objectName: "scanButton"
                            title: page.pageModel.scanButtonTitle
                            systemImage: "eye"
                            isPrimary: true
                            operationRunning: page.taskRunning
                            onClicked: { page.removing = false; page.pageModel.scan() }
                        }
                        ToolbarActionButton {
                            objectName: "selectionButton"
                            visible: page.pageModel.hasReport
                            title: page.isSelectingInstallers ? page.pageModel.texts.doneSelecting : page.pageModel.texts.chooseFiles
                            systemImage: page.isSelectingInstallers ? "checkmark" : "checklist"
                            operationRunning: page.taskRunning
                            onClicked: page.toggleSelectionMode()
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

        InstallerScanContract {
            objectName: "scanContract"
            width: parent.width
            visible: !page.pageModel.hasReport && !page.taskRunning
            pageModel: page.pageModel
        }

        NativeSection {
            objectName: "progressSection"
            width: parent.width
            visible: page.taskRunning
            title: page.pageModel.texts.listTitle
            PageStatusView {
                width: parent.width
                visible: page.status.currentTitle.length > 0
                taskState: page.status
                cancelAction: page.status.canCancel ? function() { page.pageModel.cancelTask() } : null
            }
        }

        Column {
            id: results
            objectName: "results"
            width: parent.width
            height: Math.max(160, stack.height - y)
            visible: page.pageModel.hasReport && (!page.taskRunning || page.removing)
            spacing: 12
            CleanupReceiptBanner {
                id: receiptBanner
                objectName: "receiptBanner"
                width: parent.width
                visible: page.pageModel.hasReceipt
                receipt: page.pageModel.receipt
            }
            InstallerPreviewPanel {
                objectName: "previewPanel"
                width: parent.width
                height: results.height - (receiptBanner.visible ? receiptBanner.height + results.spacing : 0)
                pageModel: page.pageModel
                selectionMode: page.isSelectingInstallers
                selectedPaths: page.selectedPaths
                onToggleRequested: (path) => page.toggle(path)
                onSelectAllRequested: page.selectedPaths = page.pageModel.narrowed(page.pageModel.entryPaths())
                onClearSelectionRequested: page.selectedPaths = []
                onDeleteSelectedRequested: page.showingDeleteConfirmation = true
            }
        }
    }

    ConfirmationDialog {
        objectName: "removalConfirmation"
        visible: page.showingDeleteConfirmation
        title: page.pageModel.texts.confirmTitle
        message: { page.pageModel.reportRevision; page.pageModel.english; return page.pageModel.confirmationMessage(page.selectedPaths) }
        cancelTitle: page.pageModel.texts.cancel
        confirmTitle: page.pageModel.texts.moveToTrash
        confirmKind: "destructive"
        confirmEnabled: page.selectedPaths.length > 0
        confirmObjectName: "confirmRemoval"
        cancelObjectName: "confirmCancel"
        onConfirmed: page.confirmRemoval()
        onCancelled: page.showingDeleteConfirmation = false
    }
}
