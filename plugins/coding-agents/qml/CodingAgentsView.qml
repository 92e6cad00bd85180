import QtQuick
import QtQuick.Controls.Basic
import Sorvi.Kit
import Sorvi.CodingAgents
import Sorvi.EditorChats

// Delegates and the toolbar read the page by id (no bound component behaviour before Qt 6.5).
// qmllint disable unqualified
// The Coding Agents page: the start or report header with its toolbar, the progress of a
// running scan or clean, and the report body (receipts, the three bucket tiles and the bucket
// panel); the action bar floats at the bottom while entries are chosen. The page's own state
// (bucket, selection, agent filter, freed amount) and every figure and text live in its
// CodingAgentsPageState, made anew with the page; the model scans and cleans.
NativePage {
    id: page
    objectName: "codingAgentsPage"
    required property CodingAgentsModel pageModel
    // The plugin's task status (the plugin kit's PluginTaskStatus).
    readonly property PluginTaskStatus status: pageModel.status
    readonly property bool taskRunning: page.status.isRunning
    readonly property CodingAgentsPageState pageState: CodingAgentsPageState {
        model: page.pageModel
        english: Localization.english
    }
    readonly property ReviewQuickLook quickLook: ReviewQuickLook {}

    property bool showingConfirmation: false
    property bool showingProtectionList: false
    property string highlighted: ""
    readonly property bool hasReport: page.pageState.hasReport
    readonly property bool showsActionBar: page.hasReport && page.pageState.selectedCount > 0 && !page.taskRunning
    // The bucket panel's fixed height: 0.6 of the height offered, at least 420.
    readonly property real listHeight: Math.max(0.6 * page.height, 420)
    readonly property var texts: page.pageState.texts

    // For the automation mode and the tests, as JSON texts.
    readonly property string tilesJson: JSON.stringify(page.pageState.tiles)
    readonly property string selectionJson: JSON.stringify(page.pageState.effectiveSelection)
    readonly property string shownJson: JSON.stringify(page.pageState.shownIDs)
    readonly property string rowsJson: JSON.stringify(page.pageState.rows)
    readonly property bool scanFinished: page.hasReport && !page.taskRunning
    readonly property bool chatsOpen: page.pageModel.chats !== null
    readonly property bool sessionsOpen: page.pageModel.sessions !== null

    title: page.texts.pageTitle
    subtitle: page.texts.pageSubtitle
    pageScrolls: true

    // "Look Inside" of an entry: whether it has one, and what it opens.
    function canInspect(entryID) { return page.pageModel.canLookInside(entryID) }
    function inspect(entryID) {
        if (page.pageModel.canLookInside(entryID))
            page.pageModel.lookInside(entryID)
    }

    function selectBucket(index) { page.pageState.bucket = index }
    function askToClean() {
        page.pageState.refreshMethod()
        page.showingConfirmation = true
    }
    function confirmClean() {
        page.showingConfirmation = false
        page.pageState.cleanSelection()
    }

    Column {
        id: stack
        width: parent.width
        spacing: 14
        bottomPadding: page.showsActionBar ? 64 : 0

        // Start header: no report yet.
        Panel {
            objectName: "startHeader"
            width: parent.width
            visible: !page.hasReport
            Column {
                width: parent.width
                spacing: 10
                Item {
                    width: parent.width
                    height: Math.max(startText.implicitHeight, startToolbar.implicitHeight)
                    Row {
                        id: startText
                        spacing: 10
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width - startToolbar.width - 16
                        SymbolIcon {
                            objectName: "startSymbol"
                            anchors.verticalCenter: parent.verticalCenter
                            symbol: page.pageModel.lastCleanDate > 0 ? "clock.arrow.circlepath" : "terminal"
                            size: 18
                            color: Theme.accent
                        }
                        Column {
                            spacing: 2
                            width: parent.width - 28
                            KitText {
                                objectName: "startLastClean"
                                width: parent.width
                                text: page.pageState.lastCleanSummary.length > 0 ? page.pageState.lastCleanSummary : page.texts.notCleanedYet
                                font: Typography.bodyStrong
                                color: Theme.ink
                                elide: Text.ElideRight
                            }
                            KitText {
                                width: parent.width
                                text: page.texts.scanReadsOnly
                                font: Typography.caption
                                color: Theme.muted
                                wrapMode: Text.Wrap
                            }
                        }
                    }
                    PageToolbar {
                        id: startToolbar
                        objectName: "startToolbar"
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        visible: !page.hasReport
                    }
                }
                BusyElsewhereNotice {
                    objectName: "busyNotice"
                    width: parent.width
                    visible: page.status.isBlocked
                    runningTaskTitle: page.status.blockingTaskTitle
                    blockedAction: page.texts.blockedAction
                    hasShow: page.status.blockingPlugin.length > 0
                    onShowRequested: page.pageState.openPlugin(page.status.blockingPlugin)
                }
            }
        }

        // Report header: the overview column, then the strata chart's place.
        Panel {
            objectName: "reportHeader"
            width: parent.width
            visible: page.hasReport
            compact: true
            Column {
                width: parent.width
                spacing: 10
                Row {
                    id: headerRow
                    width: parent.width
                    spacing: 20
                    Column {
                        id: overview
                        objectName: "overviewColumn"
                        width: 210
                        spacing: 10
                        Column {
                            spacing: 2
                            width: parent.width
                            KitText {
                                objectName: "headlineCaption"
                                text: page.pageState.headlineCaption
                                font: Typography.caption
                                color: Theme.muted
                            }
                            Row {
                                spacing: 8
                                KitText {
                                    id: totalText
                                    objectName: "totalBytes"
                                    text: page.pageState.totalText
                                    font: Typography.system(30, "semibold", "rounded")
                                    color: Theme.ink
                                }
                                KitText {
                                    objectName: "freedAmount"
                                    anchors.baseline: totalText.baseline
                                    text: page.pageState.freedText
                                    font: Typography.system(13, "semibold", "rounded")
                                    color: Theme.success
                                    opacity: page.pageState.freedBytes > 0 ? 1 : 0
                                    visible: opacity > 0
                                    Behavior on opacity { NumberAnimation { duration: 500; easing.type: Easing.OutCubic } }
                                }
                            }
                        }
                        Column {
                            width: parent.width
                            spacing: 5
                            OverviewFigure {
                                objectName: "cleanableFigure"
                                width: parent.width
                                title: page.texts.cleanableTitle
                                value: page.pageState.cleanableText
                                tint: Theme.accent
                            }
                            OverviewFigure {
                                objectName: "selectedFigure"
                                width: parent.width
                                title: page.texts.selectedTitle
                                value: page.pageState.selectedText
                                tint: Theme.ink
                            }
                            OverviewFigure {
                                objectName: "afterwardsFigure"
                                width: parent.width
                                title: page.texts.afterwardsTitle
                                value: page.pageState.afterwardsText
                                tint: Theme.muted
                            }
                        }
                        PageToolbar {
                            objectName: "reportToolbar"
                            visible: page.hasReport
                        }
                        KitText {
                            objectName: "reportLastClean"
                            width: parent.width
                            visible: text.length > 0
                            text: page.pageState.lastCleanSummary
                            font: Typography.captionFont(11)
                            color: Theme.quiet
                            elide: Text.ElideRight
                        }
                    }
                    Rectangle {
                        width: 1
                        height: Math.max(overview.height, strataSlot.height)
                        color: Theme.line
                        opacity: 0.5
                    }
                    // The agent strata chart's place: the rest of the width.
                    Item {
                        id: strataSlot
                        objectName: "strataSlot"
                        width: headerRow.width - overview.width - 1 - 2 * headerRow.spacing
                        height: childrenRect.height
                        AgentStrataChart {
                            objectName: "agentStrata"
                            width: parent.width
                            agents: page.pageState.agents
                            filter: page.pageState.agentFilter
                            onFilterRequested: (agentID) => { page.pageState.agentFilter = agentID }
                        }
                    }
                }
                BusyElsewhereNotice {
                    objectName: "reportBusyNotice"
                    width: parent.width
                    visible: page.status.isBlocked
                    runningTaskTitle: page.status.blockingTaskTitle
                    blockedAction: page.texts.blockedAction
                    hasShow: page.status.blockingPlugin.length > 0
                    onShowRequested: page.pageState.openPlugin(page.status.blockingPlugin)
                }
            }
        }

        // "About This Cleanup": shown before the first report while nothing runs.
        Item {
            id: scanContractSlot
            objectName: "scanContractSlot"
            width: parent.width
            visible: !page.hasReport && !page.taskRunning
            height: visible ? childrenRect.height : 0
            ScanContractSection {
                objectName: "scanContract"
                width: parent.width
            }
        }

        NativeSection {
            objectName: "progressSection"
            width: parent.width
            visible: page.taskRunning
            title: page.texts.progressTitle
            PageStatusView {
                width: parent.width
                taskState: page.status
                cancelAction: page.status.canCancel ? function() { page.pageState.cancelTask() } : null
            }
        }

        Column {
            id: reportBody
            objectName: "reportBody"
            width: parent.width
            visible: page.hasReport && !page.taskRunning
            spacing: 12
            Repeater {
                model: page.pageState.receipts
                CleanupReceiptBanner {
                    required property var modelData
                    width: reportBody.width
                    receipt: modelData
                }
            }
            Row {
                id: tiles
                objectName: "bucketTiles"
                width: parent.width
                spacing: 10
                Repeater {
                    model: page.pageState.tiles
                    BucketTile {
                        required property var modelData
                        required property int index
                        objectName: "bucketTile" + index
                        width: (tiles.width - 2 * tiles.spacing) / 3
                        tileData: modelData
                        isCurrent: page.pageState.bucket === index
                        onClicked: page.selectBucket(index)
                    }
                }
            }
            CodingAgentsBucketPanel {
                id: bucketPanel
                width: parent.width
                height: page.listHeight
                pageState: page.pageState
                quickLook: page.quickLook
                highlighted: page.highlighted
                onHighlightedChanged: page.highlighted = bucketPanel.highlighted
                canInspect: page.canInspect
                inspectTitle: page.texts.lookInside
                inspectHelp: page.texts.lookInsideHelp
                onInspectRequested: (id) => page.inspect(id)
            }
        }
    }

    CodingAgentsActionBar {
        id: actionBar
        objectName: "actionBar"
        parent: page
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: page.showsActionBar ? 18 : -height
        visible: page.showsActionBar || opacity > 0
        opacity: page.showsActionBar ? 1 : 0
        countText: page.pageState.actionBarCount
        bytesText: page.pageState.actionBarBytes
        clearTitle: page.texts.clear
        cleanTitle: page.texts.cleanSelected
        onClearRequested: page.pageState.clearSelection()
        onCleanRequested: page.askToClean()
        Behavior on opacity { enabled: !Motion.reduceMotion; NumberAnimation { duration: 250; easing.type: Easing.OutCubic } }
        Behavior on anchors.bottomMargin { enabled: !Motion.reduceMotion; NumberAnimation { duration: 300; easing.type: Easing.OutBack; easing.overshoot: 0.6 } }
    }

    QuickLookWindow { quickLook: page.quickLook }

    ConfirmationDialog {
        objectName: "cleanConfirmation"
        visible: page.showingConfirmation
        title: page.texts.confirmationTitle
        message: { page.showingConfirmation; page.pageState.selectedCount; return page.pageState.confirmationMessage() }
        cancelTitle: page.texts.cancel
        confirmTitle: page.texts.clean
        confirmEnabled: page.pageState.selectedCount > 0
        cancelObjectName: "confirmCancel"
        confirmObjectName: "confirmClean"
        onCancelled: page.showingConfirmation = false
        onConfirmed: page.confirmClean()
    }

    ProtectionListSheet {
        objectName: "protectionListPopup"
        visible: page.showingProtectionList
        homePath: page.pageState.homePath
        service: page.pageModel.protectionList
        onDismissRequested: page.showingProtectionList = false
    }

    // The session viewer of a history entry, while the model holds one; Done or Escape closes it.
    Loader {
        objectName: "sessionsSheetLoader"
        active: page.sessionsOpen
        sourceComponent: Component {
            ModalSheet {
                id: sessionsSheet
                objectName: "sessionsPopup"
                sheetWidth: Math.min(1080, width - 40)
                sheetHeight: Math.min(760, height - 40)
                contentPadding: 0
                AgentSessionsSheet {
                    objectName: "sessionsSheet"
                    width: sessionsSheet.bodyWidth
                    height: sessionsSheet.bodyHeight
                    model: page.pageModel.sessions
                    focus: true
                    onCloseRequested: page.pageModel.closeSessions()
                }
            }
        }
    }

    // The editor chats of the editor's chat database, while the model has them open: at least
    // 1000 × 680, ideally 1080 × 760. Done or Escape closes it; its model stays with the page's.
    Loader {
        objectName: "chatsSheetLoader"
        active: page.chatsOpen
        sourceComponent: Component {
            ModalSheet {
                id: chatsSheet
                objectName: "chatsPopup"
                sheetWidth: Math.max(1000, Math.min(1080, width - 40))
                sheetHeight: Math.max(680, Math.min(760, height - 40))
                contentPadding: 0
                CursorChatsView {
                    objectName: "chatsSheet"
                    width: chatsSheet.bodyWidth
                    height: chatsSheet.bodyHeight
                    model: page.pageModel.chats
                    focus: true
                    onCloseRequested: page.pageModel.closeChats()
                }
            }
        }
    }

    // The toolbar of both headers: Scan or Rescan, and the protection list.
    component PageToolbar: Row {
        id: toolbar
        spacing: 10
        ToolbarActionButton {
            objectName: toolbar.visible ? "scanButton" : ""
            anchors.verticalCenter: parent.verticalCenter
            title: page.hasReport ? page.texts.rescan : page.texts.scan
            systemImage: "magnifyingglass"
            isPrimary: !page.hasReport
            operationRunning: page.taskRunning
            enabled: !page.taskRunning
            onClicked: page.pageState.scan()
        }
        ToolbarIconButton {
            objectName: toolbar.visible ? "protectionListButton" : ""
            anchors.verticalCenter: parent.verticalCenter
            systemImage: "checklist.checked"
            help: page.texts.protectionList
            operationRunning: page.taskRunning
            enabled: !page.taskRunning
            onClicked: page.showingProtectionList = true
        }
    }
}
