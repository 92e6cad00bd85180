import QtQuick
import QtQuick.Controls.Basic
import Sorvi.Kit
import Sorvi.Duplicates

// The Duplicates page: the folder to search with its chooser, the scan button, the notice of a
// task that runs elsewhere, the progress of a running task, the scan explanation before any
// report, and the results (receipt, three tiles, the group cards with the batch bar). The page
// owns the selection, the confirmation, how many groups show and the keyboard highlight.
NativePage {
    id: page
    objectName: "duplicatesPage"
    required property DuplicatesModel pageModel
    readonly property PluginTaskStatus status: pageModel.status
    readonly property bool taskRunning: pageModel.running

    // Page-local state.
    property var selectedPaths: []
    property bool showingTrashConfirmation: false
    property int visibleGroupLimit: 20
    property string highlighted: ""
    property ReviewQuickLook quickLook: ReviewQuickLook {}
    // The group identities the selection was last reset for (not reset when the page opens).
    property int seenIdentities: 0

    readonly property int shownGroups: Math.min(page.visibleGroupLimit, page.pageModel.groupCount)
    readonly property var keyboardIds: { page.pageModel.reportRevision; return page.pageModel.keyboardIds(page.visibleGroupLimit) }
    readonly property int defaultCount: { page.pageModel.reportRevision; return page.pageModel.defaultSelection().length }

    // What the page shows, for automation.
    readonly property string selectedPathsJson: JSON.stringify(page.selectedPaths.slice().sort())
    readonly property string receiptJson: page.pageModel.hasReceipt ? JSON.stringify(page.pageModel.receipt) : ""
    readonly property int groupCountShown: page.pageModel.groupCount
    readonly property bool scanFinished: page.pageModel.hasReport && !page.taskRunning

    title: page.pageModel.texts.pageTitle
    subtitle: page.pageModel.texts.pageSubtitle
    pageScrolls: false

    Binding { target: page.pageModel; property: "english"; value: Localization.english }
    Component.onCompleted: page.seenIdentities = page.pageModel.identityRevision

    function resetSelection() {
        page.visibleGroupLimit = 20
        page.selectedPaths = page.pageModel.defaultSelection()
    }
    function toggle(path) { page.selectedPaths = page.pageModel.toggled(path, page.selectedPaths) }
    function keepCopy(path, groupId) { page.selectedPaths = page.pageModel.keepCopy(path, groupId, page.selectedPaths) }
    function showMoreGroups() { page.visibleGroupLimit = page.pageModel.shownAfterMore(page.visibleGroupLimit) }
    function confirmMoveToTrash() {
        page.showingTrashConfirmation = false
        page.pageModel.moveToTrash(page.selectedPaths)
    }
    // The card of the highlighted copy comes into view.
    onHighlightedChanged: {
        const index = page.pageModel.groupIndexOf(page.highlighted)
        if (index >= 0) groupsSection.listView.positionViewAtIndex(index, ListView.Contain)
    }
    function handleKey(event) {
        const action = KitRules.reviewKey(event.key, event.modifiers, page.keyboardIds, page.highlighted)
        // Moving the highlight brings the focus back from a row's button to the list, so Space
        // then toggles the row just highlighted (the ring shows what Space does).
        if (action.kind === "highlight") {
            page.highlighted = action.id
            groupsArea.forceActiveFocus(Qt.TabFocusReason)
        }
        else if (action.kind === "clear") page.highlighted = ""
        else if (action.kind === "toggle") page.toggle(action.id)
        else if (action.kind === "preview") page.quickLook.preview(action.id, false)
        event.accepted = action.consumed
    }
    // Every report change narrows the selection to the members of the groups shown; new group
    // identities reset it to the default selection.
    Connections {
        target: page.pageModel
        function onChanged() {
            if (page.pageModel.identityRevision !== page.seenIdentities) {
                page.seenIdentities = page.pageModel.identityRevision
                page.resetSelection()
            } else {
                page.selectedPaths = page.pageModel.narrowed(page.selectedPaths)
            }
        }
    }

    QuickLookWindow { quickLook: page.quickLook }

    Column {
        id: stack
        width: parent.width
        height: parent.height
        spacing: 16

        Panel {
            objectName: "headerPanel"
            width: parent.width
            Column {
                width: parent.width
                spacing: 12
                Item {
                    width: parent.width
                    height: Math.max(headerText.implicitHeight, scanButton.implicitHeight)
                    Row {
                        id: headerText
                        spacing: 12
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width - scanButton.width - 16
                        SymbolIcon { anchors.verticalCenter: parent.verticalCenter; symbol: "doc.on.doc"; size: 18; color: Theme.accent }
                        Column {
                            spacing: 2
                            width: parent.width - 30
                            KitText { width: parent.width; text: page.pageModel.texts.headerTitle; font: Typography.bodyStrong; color: Theme.ink; elide: Text.ElideRight }
                            KitText { width: parent.width; text: page.pageModel.texts.headerNote; font: Typography.caption; color: Theme.muted; elide: Text.ElideRight }
                        }
                    }
                    ToolbarActionButton {
                        id: scanButton
                        objectName: "scanButton"
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        title: page.pageModel.scanButtonTitle
                        systemImage: "doc.on.doc"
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
                    chooseDisabled: page.taskRunning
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

        NativeSection {
            objectName: "progressSection"
            width: parent.width
            visible: page.taskRunning
            title: page.pageModel.texts.progressTitle
            subtitle: page.pageModel.texts.progressSubtitle
            PageStatusView {
                width: parent.width
                visible: page.status.currentTitle.length > 0
                taskState: page.status
                cancelAction: page.status.canCancel ? function() { page.pageModel.cancelTask() } : null
            }
        }

        NativeSection {
            objectName: "scanContract"
            width: parent.width
            visible: !page.taskRunning && !page.pageModel.hasReport
            title: page.pageModel.texts.contractTitle
            subtitle: page.pageModel.texts.contractSubtitle
            Column {
                width: parent.width
                spacing: 10
                Flow {
                    width: parent.width
                    spacing: 8
                    AppTag { title: page.pageModel.texts.tagUserFolder }
                    AppTag { title: page.pageModel.texts.tagExcludes }
                    AppTag { title: page.pageModel.texts.tagStages; systemImage: "square.3.layers.3d" }
                    AppTag { title: page.pageModel.texts.tagKeepOne }
                }
                KitText { width: parent.width; text: page.pageModel.texts.defaultKeepNote; font: Typography.caption; color: Theme.muted; wrapMode: Text.Wrap }
            }
        }

        Column {
            id: results
            objectName: "results"
            width: parent.width
            height: Math.max(200, stack.height - y)
            visible: !page.taskRunning && page.pageModel.hasReport
            spacing: 16

            CleanupReceiptBanner {
                id: receiptBanner
                objectName: "receiptBanner"
                width: parent.width
                visible: page.pageModel.hasReceipt
                receipt: page.pageModel.receipt
            }
            Row {
                id: tiles
                width: parent.width
                spacing: 10
                Repeater {
                    model: [
                        { title: page.pageModel.texts.groupsTile, value: String(page.pageModel.groupCount), detail: page.pageModel.extraCopies },
                        { title: page.pageModel.texts.reclaimableTile, value: page.pageModel.reclaimableText, detail: page.pageModel.texts.reclaimableDetail },
                        { title: page.pageModel.texts.filesCheckedTile, value: String(page.pageModel.visitedFiles), detail: page.pageModel.scopeDetail }
                    ]
                    // The delegate reads the row by id (no bound component behaviour before Qt 6.5).
                    // qmllint disable unqualified
                    Panel {
                        id: tile
                        required property var modelData
                        compact: true
                        cornerRadius: 12
                        width: (tiles.width - 2 * tiles.spacing) / 3
                        Column {
                            width: parent.width
                            spacing: 2
                            KitText { width: parent.width; text: tile.modelData.title; font: Typography.caption; color: Theme.muted; elide: Text.ElideRight }
                            KitText { width: parent.width; text: tile.modelData.value; font: Typography.system(15, "medium", "monospaced"); color: Theme.ink; elide: Text.ElideRight }
                            KitText { width: parent.width; text: tile.modelData.detail; font: Typography.captionFont(10); color: Theme.quiet; wrapMode: Text.Wrap; maximumLineCount: 2; elide: Text.ElideRight }
                        }
                    }
                    // qmllint enable unqualified
                }
            }
            Panel {
                objectName: "nothingFound"
                width: parent.width
                cornerRadius: 12
                visible: page.pageModel.groupCount === 0
                EmptyState {
                    objectName: "emptyState"
                    width: parent.width
                    height: Math.max(160, implicitHeight)
                    title: page.pageModel.emptyTitle
                    subtitle: page.pageModel.emptySubtitle
                    systemImage: page.pageModel.emptySymbol
                }
            }
            // The groups take the keyboard as a whole; the rows' own buttons stay in the Tab order.
            Item {
                id: groupsArea
                objectName: "groupsSection"
                width: parent.width
                height: results.height - y
                visible: page.pageModel.groupCount > 0
                activeFocusOnTab: true
                Keys.onPressed: (event) => page.handleKey(event)
                FocusRing { target: groupsArea; cornerRadius: 12 }
            ScrollableResultsSection {
                id: groupsSection
                anchors.fill: parent
                title: page.pageModel.texts.groupsTitle
                subtitle: page.pageModel.groupsSubtitle
                listSpacing: 8
                // The header and the delegate read the page by id (no bound component behaviour before Qt 6.5).
                // qmllint disable unqualified
                header: BatchSelectionBar {
                    objectName: "batchBar"
                    selectedCount: page.selectedPaths.length
                    totalCount: page.defaultCount
                    detail: { page.pageModel.english; return page.pageModel.selectionDetail(page.selectedPaths) }
                    destructiveTitle: page.pageModel.texts.moveToTrash
                    onSelectAllRequested: page.selectedPaths = page.pageModel.defaultSelection()
                    onClearSelectionRequested: page.selectedPaths = []
                    onCommitRequested: page.showingTrashConfirmation = true
                }
                model: page.shownGroups
                delegate: DuplicateGroupCard {
                    required property int index
                    width: ListView.view.width
                    pageModel: page.pageModel
                    group: { page.pageModel.reportRevision; page.pageModel.english; return page.pageModel.group(index, page.selectedPaths) }
                    highlighted: page.highlighted
                    onToggleRequested: (path) => page.toggle(path)
                    onKeepRequested: (path) => page.keepCopy(path, group.id)
                    onPreviewRequested: (path) => page.quickLook.preview(path, false)
                    onRevealRequested: (path) => ReviewActions.revealInFileManager(path)
                }
                // qmllint enable unqualified
                // The arrows move the page's highlight (handleKey), not the view's current item.
                Component.onCompleted: {
                    groupsSection.listView.footer = showMoreFooter
                    groupsSection.listView.keyNavigationEnabled = false
                }
            }
            }
        }
    }

    // The footer reads the page by id (no bound component behaviour before Qt 6.5).
    // qmllint disable unqualified
    Component {
        id: showMoreFooter
        Item {
            width: ListView.view ? ListView.view.width : 0
            height: showMore.visible ? showMore.implicitHeight + 20 : 0
            ActionButton {
                id: showMore
                objectName: "showMoreButton"
                anchors.centerIn: parent
                visible: page.visibleGroupLimit < page.pageModel.groupCount
                text: { page.pageModel.reportRevision; page.pageModel.english; return page.pageModel.showMoreText(page.visibleGroupLimit) }
                onClicked: page.showMoreGroups()
            }
        }
    }
    // qmllint enable unqualified

    ConfirmationDialog {
        objectName: "trashConfirmation"
        visible: page.showingTrashConfirmation
        title: page.pageModel.texts.confirmTitle
        message: { page.pageModel.english; return page.pageModel.confirmationMessage(page.selectedPaths) }
        cancelTitle: page.pageModel.texts.cancel
        confirmTitle: page.pageModel.texts.moveToTrash
        confirmKind: "destructive"
        confirmEnabled: page.selectedPaths.length > 0
        confirmObjectName: "confirmTrash"
        cancelObjectName: "confirmCancel"
        onConfirmed: page.confirmMoveToTrash()
        onCancelled: page.showingTrashConfirmation = false
    }
}
