import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Shapes
import Sorvi.Kit
import Sorvi.CategoryCleanup

// The Category Cleanup page: the last-scan header with its scan button, the notice of a task
// that runs elsewhere, the progress of a running scan, the strip of the eight categories and, for
// the selected one, an explanation or its review list. The page owns the selected category, the
// selected paths and the confirmation; the model scans and removes.
NativePage {
    id: page
    objectName: "categoryCleanupPage"
    required property CategoryCleanupModel pageModel
    readonly property PluginTaskStatus status: pageModel.status
    readonly property bool taskRunning: pageModel.running

    // Page-local state.
    property int selectedKind: 0
    property var selectedPaths: []
    property bool showingTrashConfirmation: false

    readonly property string reviewArea: { page.pageModel.reportRevision; page.taskRunning; return page.pageModel.reviewArea(page.selectedKind) }
    readonly property string destination: { page.pageModel.reportRevision; page.taskRunning; return page.pageModel.destinationName(page.selectedKind) }
    // What the page shows, as JSON texts for the automation mode.
    readonly property string summariesJson: {
        page.pageModel.reportRevision
        page.taskRunning
        const out = []
        for (let i = 0; i < page.pageModel.categoryCount; ++i)
            out.push({ area: page.pageModel.reviewArea(i), status: page.pageModel.tabStatus(i),
                       line: page.pageModel.summaryLine(i), paths: page.pageModel.entryPaths(i) })
        return JSON.stringify(out)
    }
    readonly property string tabStatusLine: {
        page.pageModel.reportRevision
        page.taskRunning
        const out = []
        for (let i = 0; i < page.pageModel.categoryCount; ++i) out.push(page.pageModel.tabStatus(i))
        return out.join(" | ")
    }
    readonly property string selectedPathsJson: JSON.stringify(page.selectedPaths)
    readonly property string receiptJson: page.pageModel.hasReceipt ? JSON.stringify(page.pageModel.receipt) : ""
    readonly property bool scanFinished: page.pageModel.hasReport && !page.taskRunning

    title: page.pageModel.texts.pageTitle
    subtitle: page.pageModel.texts.pageSubtitle
    pageScrolls: false

    Binding { target: page.pageModel; property: "english"; value: Localization.english }

    function selectKind(kind) {
        if (kind === page.selectedKind) return
        page.selectedKind = kind
        page.selectedPaths = []
    }
    function narrowSelection() {
        page.selectedPaths = page.pageModel.narrowed(page.selectedKind, page.selectedPaths)
    }
    function confirmRemoval() {
        const paths = page.selectedPaths
        const kind = page.selectedKind
        page.showingTrashConfirmation = false
        page.pageModel.remove(paths, kind)
        page.selectedPaths = []
    }
    // A new or narrowed report keeps only the selected paths the list still shows.
    Connections {
        target: page.pageModel
        function onChanged() { page.narrowSelection() }
    }

    Column {
        id: stack
        width: parent.width
        height: parent.height
        spacing: 16

        Panel {
            objectName: "headerPanel"
            width: parent.width
            compact: true
            Item {
                width: parent.width
                height: Math.max(headerText.implicitHeight, scanButton.implicitHeight)
                Row {
                    id: headerText
                    spacing: 14
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - scanButton.width - 12
                    Item {
                        width: 18
                        height: 18
                        anchors.verticalCenter: parent.verticalCenter
                        // An open ring turning while a task of the feature runs.
                        Shape {
                            anchors.fill: parent
                            visible: page.taskRunning
                            ShapePath {
                                strokeColor: Theme.accent
                                strokeWidth: 2
                                fillColor: "transparent"
                                capStyle: ShapePath.RoundCap
                                PathAngleArc { centerX: 9; centerY: 9; radiusX: 7.5; radiusY: 7.5; startAngle: 0; sweepAngle: 270 }
                            }
                            RotationAnimator on rotation {
                                from: 0; to: 360; duration: 900; loops: Animation.Infinite
                                running: page.taskRunning && !Motion.reduceMotion
                            }
                        }
                        SymbolIcon {
                            anchors.centerIn: parent
                            visible: !page.taskRunning
                            symbol: "square.grid.2x2"
                            size: 18
                            color: Theme.accent
                        }
                    }
                    Column {
                        spacing: 2
                        width: parent.width - 32
                        KitText { objectName: "headline"; width: parent.width; text: page.pageModel.headline; font: Typography.bodyStrong; color: Theme.ink; elide: Text.ElideRight }
                        KitText { objectName: "detailLine"; width: parent.width; text: page.pageModel.detailLine; font: Typography.caption; color: Theme.muted; elide: Text.ElideRight }
                    }
                }
                ToolbarActionButton {
                    id: scanButton
                    objectName: "scanButton"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    title: page.pageModel.scanButtonTitle
                    systemImage: "magnifyingglass"
                    isPrimary: true
                    operationRunning: page.taskRunning
                    enabled: !page.taskRunning
                    onClicked: page.pageModel.scan()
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

        Panel {
            objectName: "categoryStrip"
            width: parent.width
            compact: true
            // Every tab keeps its badge and its type size: the kit's tab strip rule gives each
            // the width it needs, in one row or, when the column is too narrow, in rows.
            Item {
                id: strip
                objectName: "categoryTabs"
                property int measured: 0
                readonly property var contentWidths: {
                    strip.measured
                    const out = []
                    for (let i = 0; i < tabs.count; ++i) {
                        const tab = tabs.itemAt(i)
                        out.push(tab ? tab.naturalContentWidth : 0)
                    }
                    return out
                }
                readonly property var layout: KitRules.tabStrip(width, contentWidths, 52)
                width: parent.width
                height: strip.layout.height
                Repeater {
                    id: tabs
                    model: page.pageModel.categoryCount
                    onItemAdded: strip.measured++
                    // The delegate reads the page by id (no bound component behaviour before Qt 6.5).
                    // qmllint disable unqualified
                    CategoryCleanupTab {
                        required property int index
                        readonly property var frame: strip.layout.frames.length > index ? strip.layout.frames[index] : null
                        objectName: "categoryTab" + index
                        x: frame ? frame.x : 0
                        y: frame ? frame.y : 0
                        width: frame ? frame.width : 0
                        height: 52
                        title: { page.pageModel.english; return page.pageModel.title(index) }
                        symbol: page.pageModel.symbol(index)
                        tint: Theme.color(page.pageModel.tint(index))
                        statusText: { page.pageModel.reportRevision; page.pageModel.english; page.taskRunning; return page.pageModel.tabStatus(index) }
                        isSelected: page.selectedKind === index
                        onClicked: page.selectKind(index)
                    }
                    // qmllint enable unqualified
                }
            }
        }

        Item {
            id: reviewArea
            objectName: "reviewArea"
            width: parent.width
            height: Math.max(160, stack.height - y)

            NativeSection {
                objectName: "chooseCategory"
                width: parent.width
                visible: page.reviewArea === "choose"
                title: page.pageModel.texts.chooseTitle
                subtitle: page.pageModel.texts.chooseSubtitle
                EmptyState {
                    width: parent.width
                    title: page.pageModel.texts.scanFirstTitle
                    subtitle: page.pageModel.texts.scanFirstText
                    systemImage: "externaldrive.badge.magnifyingglass"
                }
            }
            NativeSection {
                objectName: "categoryEmpty"
                width: parent.width
                visible: page.reviewArea === "waiting" || page.reviewArea === "empty"
                title: { page.pageModel.english; return page.pageModel.title(page.selectedKind) }
                subtitle: { page.pageModel.english; return page.pageModel.description(page.selectedKind) }
                EmptyState {
                    objectName: page.reviewArea === "waiting" ? "waitingState" : "emptyState"
                    width: parent.width
                    height: Math.max(160, implicitHeight)
                    title: page.reviewArea === "waiting" ? page.pageModel.texts.waitingTitle : page.pageModel.texts.nothingTitle
                    subtitle: { page.pageModel.reportRevision; page.pageModel.english
                                return page.reviewArea === "waiting" ? page.pageModel.texts.waitingText : page.pageModel.emptyText(page.selectedKind) }
                    systemImage: page.reviewArea === "waiting" ? "hourglass" : "checkmark.circle"
                }
            }
            FileReviewSection {
                id: reviewSection
                objectName: "reviewSection"
                width: parent.width
                visible: page.reviewArea === "list"
                // Below the heading, the receipt when there is one, and the selection bar.
                listHeight: Math.max(160, reviewArea.height - 150 - (page.pageModel.hasReceipt ? 80 : 0))
                title: { page.pageModel.english; return page.pageModel.title(page.selectedKind) }
                subtitle: { page.pageModel.reportRevision; page.pageModel.english; return page.pageModel.summaryLine(page.selectedKind) }
                selectionDetail: { page.pageModel.reportRevision; page.pageModel.english; return page.pageModel.selectionDetail(page.selectedPaths) }
                receipt: page.pageModel.hasReceipt ? page.pageModel.receipt : null
                destructiveTitle: { page.destination; page.pageModel.english; return page.pageModel.destructiveTitle(page.selectedKind) }
                reviewModel: ReviewListModel {
                    english: Localization.english
                    homePath: page.pageModel.homePath
                    rows: { page.pageModel.reportRevision; return page.pageModel.entryRows(page.selectedKind) }
                    selectedPaths: page.selectedPaths
                }
                onToggleRequested: (path) => {
                    const next = page.selectedPaths.slice()
                    const at = next.indexOf(path)
                    if (at >= 0) next.splice(at, 1); else next.push(path)
                    page.selectedPaths = next
                }
                onSelectAllRequested: page.selectedPaths = page.pageModel.offeredPaths(page.selectedKind)
                onClearSelectionRequested: page.selectedPaths = []
                onCommitRequested: page.showingTrashConfirmation = true
            }
        }
    }

    // The confirmation: its title, message and button follow where the selected category goes.
    ConfirmationDialog {
        objectName: "removalConfirmation"
        visible: page.showingTrashConfirmation
        title: { page.destination; page.pageModel.english; return page.pageModel.confirmationTitle(page.selectedKind) }
        message: { page.destination; page.pageModel.english; page.pageModel.reportRevision
                   return page.pageModel.confirmationMessage(page.selectedKind, page.selectedPaths) }
        cancelTitle: page.pageModel.texts.cancel
        confirmTitle: { page.destination; page.pageModel.english; return page.pageModel.destructiveTitle(page.selectedKind) }
        confirmKind: "destructive"
        confirmEnabled: page.selectedPaths.length > 0
        confirmObjectName: "confirmRemoval"
        cancelObjectName: "confirmCancel"
        onConfirmed: page.confirmRemoval()
        onCancelled: page.showingTrashConfirmation = false
    }
}
