import QtQuick
import QtQuick.Controls.Basic
import Sorvi.Kit

// The Smart Clean page: the last-clean line and the preview and protection-list buttons, the
// card of what the preview checks before the first preview, the running task, or the review
// panel of the latest report. The page owns the selection and asks for confirmation before the
// model cleans; the method shown in the confirmation is the one the cleanup uses.
NativePage {
    id: page
    objectName: "smartCleanPage"
    // The plugin's SmartCleanModel.
    required property QtObject pageModel
    readonly property QtObject status: pageModel.status
    readonly property bool taskRunning: status.isRunning

    // Page-local state.
    property int selectedBucket: 0
    property var selectedPaths: []
    // The default rows of the report the selection was made on: a row among them that is not
    // selected was unticked by the user, and stays so in the next report.
    property var offeredDefaults: []
    property bool showingCleanConfirmation: false
    property bool showingProtectionList: false
    // The method the open confirmation shows, fixed when it opened.
    property string confirmedDestination: "permanent"
    // What the page shows, as JSON texts for the automation mode: the row paths of the three
    // buckets, the suggested rows with their sizes, the selection and the last receipt.
    readonly property string bucketPathsJson: {
        page.pageModel.reportStamp
        return JSON.stringify([0, 1, 2].map(b => page.pageModel.bucketPaths(b)))
    }
    readonly property string suggestedRowsJson: {
        page.pageModel.reportStamp
        return JSON.stringify(page.pageModel.bucketRows(0).map(r => ({ path: r.path, bytes: r.allocatedBytes })))
    }
    readonly property string selectedPathsJson: JSON.stringify(page.selectedPaths)
    readonly property string reportStamp: String(page.pageModel.reportStamp)
    readonly property string receiptJson: page.pageModel.hasReceipt ? JSON.stringify(page.pageModel.receipt) : ""

    title: Localization.text("智能清理", "Smart Clean")
    subtitle: Localization.text("一次预览后完成复核、清理与结果确认；缓存、日志、浏览器残留与废纸篓内容都会进入统一流程。",
                                "Preview once, then review, clean, and confirm results. Caches, logs, browser leftovers, and Trash contents share one flow.")
    pageScrolls: false

    Binding { target: page.pageModel; property: "english"; value: Localization.english }

    function resetSelection() {
        page.selectedPaths = page.pageModel.carriedSelection(page.offeredDefaults, page.selectedPaths)
        page.offeredDefaults = page.pageModel.defaultSelectedPaths()
        page.selectedBucket = 0
    }
    function askToClean() {
        page.pageModel.refreshDestination()
        page.confirmedDestination = page.pageModel.destination
        page.showingCleanConfirmation = true
    }
    Component.onCompleted: {
        page.pageModel.refreshDestination()
        reportWatcher.lastStamp = page.pageModel.reportStamp
        page.offeredDefaults = page.pageModel.defaultSelectedPaths()
        if (page.selectedPaths.length === 0)
            page.selectedPaths = page.offeredDefaults
    }
    // A new report (a new generation time, or none) resets the selection and the bucket. The
    // stamp seen last is kept here, not bound, so the comparison sees the change.
    Connections {
        id: reportWatcher
        target: page.pageModel
        property real lastStamp: -2
        function onChanged() {
            if (page.pageModel.reportStamp !== lastStamp) {
                lastStamp = page.pageModel.reportStamp
                page.resetSelection()
            }
        }
    }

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
                            KitText { text: Localization.text("预览不会删除任何内容。", "Preview does not delete anything."); font: Typography.caption; color: Theme.muted }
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
                            help: Localization.text("保护名单", "Protection List")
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
                    blockedAction: Localization.text("预览", "preview")
                    hasShow: page.status.blockingPlugin.length > 0
                    onShowRequested: page.pageModel.openPlugin(page.status.blockingPlugin)
                }
            }
        }

        CleanScanContract {
            objectName: "scanContract"
            width: parent.width
            visible: !page.pageModel.hasReport && !page.taskRunning
        }

        NativeSection {
            objectName: "taskSection"
            width: parent.width
            visible: page.taskRunning
            title: Localization.text("扫描进度", "Scan Progress")
            subtitle: { page.pageModel.english; return page.pageModel.taskSubtitle(page.status.canCancel) }
            PageStatusView {
                width: parent.width
                taskState: ({ title: page.status.currentTitle, detail: page.status.currentDetail,
                              progress: page.status.currentProgress >= 0 ? page.status.currentProgress : undefined,
                              canCancel: page.status.canCancel })
                cancelAction: page.status.canCancel ? function() { page.pageModel.cancelTask() } : null
            }
        }

        SmartCleanReviewPanel {
            objectName: "reviewPanel"
            width: parent.width
            height: page.height > 0 ? Math.max(360, page.height - y - 150) : 480
            visible: page.pageModel.hasReport && !page.taskRunning
            reviewModel: page.pageModel
            selectedBucket: page.selectedBucket
            selectedPaths: page.selectedPaths
            destructiveTitle: page.pageModel.destructiveTitle
            onBucketRequested: (bucket) => page.selectedBucket = bucket
            onSelectionRequested: (paths) => page.selectedPaths = paths
            onCommitRequested: page.askToClean()
        }
    }

    // The confirmation: its title, message and button name the method the cleanup will use.
    Popup {
        id: confirmation
        objectName: "cleanConfirmation"
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        visible: page.showingCleanConfirmation
        onClosed: page.showingCleanConfirmation = false
        width: 420
        padding: 20
        readonly property bool toTrash: page.confirmedDestination === "trash"
        background: Rectangle { radius: 12; color: Theme.canvas; border.color: Theme.line }
        contentItem: Column {
            spacing: 12
            KitText {
                objectName: "confirmationTitle"
                text: confirmation.toTrash ? Localization.text("移到废纸篓？", "Move to Trash?")
                                           : Localization.text("直接删除？", "Delete Permanently?")
                font: Typography.sectionTitle
            }
            KitText {
                objectName: "confirmationMessage"
                width: 380
                wrapMode: Text.Wrap
                // Says when the Trash row is selected that the Trash is emptied for good.
                text: {
                    page.pageModel.english
                    page.pageModel.destination
                    return page.pageModel.confirmationMessage(page.selectedPaths)
                }
            }
            Row {
                anchors.right: parent.right
                spacing: 10
                QuietButton {
                    objectName: "confirmCancel"
                    text: Localization.text("取消", "Cancel")
                    onClicked: page.showingCleanConfirmation = false
                }
                DestructiveButton {
                    objectName: "confirmClean"
                    text: confirmation.toTrash ? Localization.text("移到废纸篓", "Move to Trash")
                                               : Localization.text("直接删除", "Delete Permanently")
                    enabled: page.selectedPaths.length > 0
                    onClicked: {
                        page.showingCleanConfirmation = false
                        page.pageModel.clean(page.selectedPaths, page.confirmedDestination)
                    }
                }
            }
        }
    }

    Popup {
        objectName: "protectionListPopup"
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        padding: 0
        visible: page.showingProtectionList
        onClosed: page.showingProtectionList = false
        ProtectionListSheet {
            homePath: page.pageModel.homePath
            onDismissRequested: page.showingProtectionList = false
        }
    }
}
