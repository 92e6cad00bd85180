import QtQuick
import QtQuick.Controls.Basic
import Sorvi.Kit
import Sorvi.ICloudCleanup

// The iCloud Cleanup page. Without an allowed folder it invites the user to allow one (on a
// computer without iCloud Drive it says so and offers nothing to allow); with a folder it shows the folder bar, the notice of a task that runs elsewhere, and, by state, the
// scan's progress, the saved-access note, or the listing's tiles, receipt, filter and file list.
// The page owns the selected paths, the filter and the two alerts' flags; the model does the rest.
NativePage {
    id: page
    objectName: "iCloudCleanupPage"
    // The plugin's ICloudCleanupModel.
    required property ICloudCleanupModel pageModel
    readonly property PluginTaskStatus status: pageModel.status
    readonly property bool taskRunning: pageModel.running

    // Page-local state.
    property var selectedPaths: []
    property bool showingTrashConfirmation: false
    // 0 all, 1 cloud only, 2 downloaded.
    property int filter: 0

    readonly property int visibleCount: { page.pageModel.reportRevision; return page.pageModel.entryPaths(page.filter).length }
    // "invite", "progress", "saved", "nothing", "filterEmpty" or "list".
    readonly property string pageState: {
        if (!page.pageModel.hasFolder) return "invite"
        if (!page.pageModel.hasReport) return page.taskRunning ? "progress" : "saved"
        if (page.pageModel.entryCount === 0) return "nothing"
        return page.visibleCount === 0 ? "filterEmpty" : "list"
    }
    // For automation: what the list shows and what is selected.
    readonly property string visiblePathsJson: { page.pageModel.reportRevision; return JSON.stringify(page.pageModel.entryPaths(page.filter)) }
    readonly property string selectedPathsJson: JSON.stringify(page.selectedPaths)
    readonly property string receiptJson: page.pageModel.hasReceipt ? JSON.stringify(page.pageModel.receipt) : ""

    title: page.pageModel.texts.pageTitle
    subtitle: page.pageModel.texts.pageSubtitle
    pageScrolls: false

    Binding { target: page.pageModel; property: "english"; value: Localization.english }

    function chooseFilter(value) {
        if (value === page.filter) return
        page.filter = value
        page.selectedPaths = []
    }
    function confirmRemoval() {
        const paths = page.selectedPaths
        page.showingTrashConfirmation = false
        page.pageModel.moveToTrash(paths)
        page.selectedPaths = []
    }
    // A new, narrowed or cleared listing keeps only the selected paths still listed.
    Connections {
        target: page.pageModel
        function onChanged() {
            const kept = page.pageModel.narrowed(page.selectedPaths)
            if (kept.length !== page.selectedPaths.length) page.selectedPaths = kept
        }
    }

    // Without a folder: the invitation.
    Item {
        id: invitation
        objectName: "invitation"
        visible: page.pageState === "invite"
        width: parent.width
        height: Math.max(300, parent.height)
        Column {
            anchors.centerIn: parent
            width: Math.min(parent.width, 640)
            spacing: 18
            Rectangle {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 64
                height: 64
                radius: 16
                color: Qt.rgba(Theme.info.r, Theme.info.g, Theme.info.b, 0.12)
                SymbolIcon { anchors.centerIn: parent; symbol: "icloud.fill"; size: 28; color: Theme.info }
            }
            Column {
                width: parent.width
                spacing: 6
                KitText {
                    objectName: "inviteTitle"
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: page.pageModel.hasICloudDrive ? page.pageModel.texts.inviteTitle : page.pageModel.texts.noICloudDriveTitle
                    font: Typography.sectionTitle
                    color: Theme.ink
                    wrapMode: Text.Wrap
                }
                KitText {
                    objectName: "inviteText"
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: Math.min(parent.width, 560)
                    horizontalAlignment: Text.AlignHCenter
                    text: page.pageModel.hasICloudDrive ? page.pageModel.texts.inviteText : page.pageModel.texts.noICloudDriveText
                    font: Typography.body
                    color: Theme.muted
                    wrapMode: Text.Wrap
                }
            }
            Row {
                objectName: "badges"
                anchors.horizontalCenter: parent.horizontalCenter
                visible: page.pageModel.hasICloudDrive
                spacing: 18
                Repeater {
                    model: [{ symbol: "lock.shield", text: page.pageModel.texts.accessRemovable },
                            { symbol: "checkmark.circle", text: page.pageModel.texts.confirmDeletion }]
                    Row {
                        id: badge
                        required property var modelData
                        required property int index
                        objectName: "badge" + index
                        spacing: 5
                        SymbolIcon { anchors.verticalCenter: parent.verticalCenter; symbol: badge.modelData.symbol; size: 12; color: Theme.muted }
                        KitText { anchors.verticalCenter: parent.verticalCenter; text: badge.modelData.text; font: Typography.caption; color: Theme.muted }
                    }
                }
            }
            ToolbarActionButton {
                objectName: "chooseFolderButton"
                anchors.horizontalCenter: parent.horizontalCenter
                visible: page.pageModel.hasICloudDrive
                title: page.pageModel.texts.chooseFolder
                systemImage: "folder.badge.plus"
                isPrimary: true
                operationRunning: page.taskRunning || page.status.isBlocked
                onClicked: page.pageModel.authorize()
            }
        }
    }

    // With a folder.
    Column {
        id: stack
        visible: page.pageState !== "invite"
        width: parent.width
        height: parent.height
        spacing: 14

        Panel {
            objectName: "folderBar"
            width: parent.width
            compact: true
            Item {
                width: parent.width
                height: Math.max(folderTexts.implicitHeight, buttons.implicitHeight)
                SymbolIcon {
                    id: folderSymbol
                    objectName: "folderSymbol"
                    anchors.verticalCenter: parent.verticalCenter
                    symbol: page.taskRunning ? "icloud.and.arrow.down" : "checkmark.icloud"
                    size: 16
                    color: Theme.info
                }
                Column {
                    id: folderTexts
                    spacing: 2
                    anchors.left: folderSymbol.right
                    anchors.leftMargin: 12
                    anchors.right: buttons.left
                    anchors.rightMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                    KitText { objectName: "folderTitle"; width: parent.width; text: page.taskRunning ? page.pageModel.texts.scanning : page.pageModel.texts.allowedFolder; font: Typography.bodyStrong; color: Theme.ink; elide: Text.ElideRight }
                    KitText { objectName: "folderPath"; width: parent.width; text: page.pageModel.folderText; font: Typography.caption; color: Theme.muted; elide: Text.ElideMiddle; maximumLineCount: 1 }
                }
                Row {
                    id: buttons
                    spacing: 8
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    ActionButton {
                        objectName: "removeAccessButton"
                        anchors.verticalCenter: parent.verticalCenter
                        kind: "quiet"
                        text: page.pageModel.texts.removeAccess
                        enabled: !page.taskRunning && !page.status.isBlocked
                        // It undoes the choice just made: the focus that falls after a choice
                        // or a scan never lands on it.
                        property bool receivesFallenFocus: false
                        onClicked: page.pageModel.removeAccess()
                    }
                    ToolbarActionButton {
                        objectName: "changeFolderButton"
                        anchors.verticalCenter: parent.verticalCenter
                        title: page.pageModel.texts.changeFolder
                        systemImage: "folder"
                        operationRunning: page.taskRunning || page.status.isBlocked
                        onClicked: page.pageModel.authorize()
                    }
                    ToolbarActionButton {
                        objectName: "scanButton"
                        anchors.verticalCenter: parent.verticalCenter
                        title: page.pageModel.scanTitle
                        systemImage: "magnifyingglass"
                        isPrimary: true
                        operationRunning: page.taskRunning || page.status.isBlocked
                        onClicked: page.pageModel.scan()
                    }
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

        NativeSection {
            objectName: "progressSection"
            width: parent.width
            visible: page.pageState === "progress"
            title: page.pageModel.texts.progressTitle
            subtitle: page.pageModel.texts.progressSubtitle
            PageStatusView {
                width: parent.width
                visible: page.status.currentTitle.length > 0
                taskState: page.status
                cancelAction: page.status.canCancel ? function() { page.pageModel.cancelTask() } : null
            }
        }

        Panel {
            objectName: "savedState"
            width: parent.width
            visible: page.pageState === "saved"
            EmptyState {
                width: parent.width
                title: page.pageModel.texts.savedTitle
                subtitle: page.pageModel.texts.savedText
                systemImage: "icloud.and.arrow.down"
            }
        }

        Row {
            id: tiles
            objectName: "metricTiles"
            width: parent.width
            visible: page.pageModel.hasReport
            spacing: 10
            Repeater {
                model: page.pageModel.metrics
                // The delegate reads the row by id (no bound component behaviour before Qt 6.5).
                // qmllint disable unqualified
                ICloudMetricTile {
                    required property var modelData
                    required property int index
                    objectName: "metric" + index
                    width: (tiles.width - 2 * tiles.spacing) / 3
                    title: modelData.title
                    value: modelData.value
                    detail: modelData.detail
                    systemImage: modelData.systemImage
                }
                // qmllint enable unqualified
            }
        }

        CleanupReceiptBanner {
            objectName: "receiptBanner"
            width: parent.width
            visible: page.pageModel.hasReport && page.pageModel.hasReceipt
            receipt: page.pageModel.receipt
        }

        Panel {
            objectName: "nothingState"
            width: parent.width
            visible: page.pageState === "nothing"
            EmptyState {
                width: parent.width
                title: page.pageModel.texts.nothingTitle
                subtitle: page.pageModel.emptyListSubtitle
                systemImage: "checkmark.icloud"
            }
        }

        // Only a listing with files kept in the cloud alone has anything to filter; a filter
        // chosen before those files left stays until it is set back to all.
        GlassSegmentedControl {
            objectName: "fileFilter"
            visible: (page.pageState === "filterEmpty" || page.pageState === "list")
                     && (page.pageModel.hasCloudOnlyFiles || page.filter !== 0)
            width: Math.min(parent.width, Math.max(implicitWidth, 420))
            options: page.pageModel.filterOptions
            selection: page.filter
            onSelectionRequested: (value) => page.chooseFilter(value)
        }

        Panel {
            objectName: "filterEmptyState"
            width: parent.width
            visible: page.pageState === "filterEmpty"
            EmptyState {
                width: parent.width
                title: page.pageModel.texts.filterEmptyTitle
                subtitle: page.pageModel.texts.filterEmptyText
                systemImage: "line.3.horizontal.decrease.circle"
            }
        }

        Item {
            id: listArea
            width: parent.width
            height: Math.max(160, stack.height - y)
            visible: page.pageState === "list"
            FileReviewSection {
                id: reviewSection
                objectName: "reviewSection"
                width: parent.width
                listHeight: Math.max(120, listArea.height - 150)
                title: page.pageModel.texts.listTitle
                subtitle: { page.pageModel.reportRevision; page.pageModel.english; return page.pageModel.listSubtitle(page.filter) }
                selectionDetail: { page.pageModel.reportRevision; page.pageModel.english; return page.pageModel.selectionDetail(page.selectedPaths) }
                destructiveTitle: page.pageModel.texts.moveToTrash
                reviewModel: ReviewListModel {
                    english: Localization.english
                    homePath: page.pageModel.homePath
                    rows: { page.pageModel.reportRevision; return page.pageModel.entryRows(page.filter) }
                    selectedPaths: page.selectedPaths
                }
                onToggleRequested: (path) => {
                    const next = page.selectedPaths.slice()
                    const at = next.indexOf(path)
                    if (at >= 0) next.splice(at, 1); else next.push(path)
                    page.selectedPaths = next
                }
                onSelectAllRequested: page.selectedPaths = page.pageModel.offeredPaths(page.filter)
                onClearSelectionRequested: page.selectedPaths = []
                onCommitRequested: page.showingTrashConfirmation = true
            }
        }
    }

    ConfirmationDialog {
        objectName: "removalConfirmation"
        visible: page.showingTrashConfirmation
        title: page.pageModel.texts.confirmationTitle
        message: { page.pageModel.english; page.pageModel.reportRevision; return page.pageModel.confirmationMessage(page.selectedPaths) }
        cancelTitle: page.pageModel.texts.cancel
        confirmTitle: page.pageModel.texts.moveToTrash
        confirmKind: "destructive"
        confirmEnabled: page.selectedPaths.length > 0
        confirmObjectName: "confirmRemoval"
        cancelObjectName: "confirmCancel"
        onConfirmed: page.confirmRemoval()
        onCancelled: page.showingTrashConfirmation = false
    }

    // The refused folder: an alert with one button; closing it in any way clears the error.
    ConfirmationDialog {
        objectName: "authorizationAlert"
        visible: page.pageModel.authorizationError.length > 0
        title: page.pageModel.texts.alertTitle
        message: page.pageModel.authorizationError
        cancelTitle: ""
        confirmTitle: page.pageModel.texts.ok
        confirmKind: "prominent"
        titleObjectName: "alertTitle"
        messageObjectName: "alertMessage"
        confirmObjectName: "alertOK"
        cancelObjectName: "alertCancel"
        onConfirmed: page.pageModel.clearAuthorizationError()
        onCancelled: page.pageModel.clearAuthorizationError()
    }
}
