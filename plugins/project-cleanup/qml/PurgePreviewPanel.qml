import QtQuick
import Sorvi.Kit
import Sorvi.ProjectCleanup

// The preview's results: the summary line, the selection bar and column titles, then each
// project's header above its artifact rows. The page owns the selection and the confirmations;
// the panel asks for changes through its signals. The list is one Tab stop; with it focused,
// Up and Down move the highlight, Space ticks, Ctrl+Y previews and Escape clears.
Item {
    id: panel
    required property ProjectCleanupModel pageModel
    property var selectedPaths: []
    property string highlighted: ""
    readonly property bool hasEntries: panel.pageModel.entryCount > 0
    readonly property var rows: panel.pageModel.rows
    readonly property alias quickLook: quickLook

    signal selectionReplaced(var paths)
    signal trashRequested(string path)
    signal trashSelectedRequested()

    function toggle(path) {
        const next = panel.selectedPaths.slice()
        const at = next.indexOf(path)
        if (at >= 0) next.splice(at, 1); else next.push(path)
        panel.selectionReplaced(next)
    }
    function handleKey(event) {
        const action = panel.pageModel.keyAction(event.key, event.modifiers, panel.highlighted)
        if (action.kind === "highlight") panel.highlighted = action.id
        else if (action.kind === "toggle") panel.toggle(action.id)
        else if (action.kind === "preview") quickLook.preview(action.id, false)
        else if (action.kind === "clear") panel.highlighted = ""
        event.accepted = action.kind !== "ignore" && action.kind !== "clear"
    }

    ReviewQuickLook { id: quickLook }
    QuickLookWindow { quickLook: quickLook }

    NativeSection {
        objectName: "emptyResults"
        width: parent.width
        visible: !panel.hasEntries
        title: panel.pageModel.texts.resultsTitle
        subtitle: panel.pageModel.summaryLine
        EmptyState {
            width: parent.width
            height: Math.max(160, implicitHeight)
            title: panel.pageModel.texts.emptyTitle
            subtitle: panel.pageModel.texts.emptySubtitle
            systemImage: "checkmark.circle"
        }
    }

    ScrollableResultsSection {
        id: results
        objectName: "results"
        anchors.fill: parent
        visible: panel.hasEntries
        title: panel.pageModel.texts.resultsTitle
        subtitle: panel.pageModel.summaryLine
        listSpacing: 8
        scrollTarget: panel.highlighted
        rowIds: panel.rows.map(row => row.kind === "entry" ? row.path : "project:" + row.id)
        // The header and the delegate read the panel by id (no bound component behaviour before Qt 6.5).
        // qmllint disable unqualified
        header: Column {
            spacing: 8
            BatchSelectionBar {
                objectName: "selectionBar"
                width: parent.width
                selectedCount: panel.selectedPaths.length
                totalCount: panel.pageModel.entryCount
                detail: panel.selectedPaths.length > 0 ? panel.pageModel.selectionDetail(panel.selectedPaths) : null
                destructiveTitle: panel.pageModel.texts.moveToTrash
                onSelectAllRequested: panel.selectionReplaced(panel.pageModel.selectAllPaths())
                onClearSelectionRequested: panel.selectionReplaced([])
                onCommitRequested: panel.trashSelectedRequested()
            }
            PurgeTableHeader {
                width: parent.width
                nameTitle: panel.pageModel.texts.columnName
                typeTitle: panel.pageModel.texts.columnType
                sizeTitle: panel.pageModel.texts.columnSize
            }
        }
        model: panel.rows
        delegate: Item {
            id: line
            required property var modelData
            readonly property bool isProject: line.modelData.kind === "project"
            readonly property bool isOn: !line.isProject && panel.selectedPaths.indexOf(line.modelData.path) >= 0
            width: ListView.view.width
            height: line.isProject ? projectHeader.implicitHeight : entryRow.implicitHeight

            PurgeProjectHeader {
                id: projectHeader
                objectName: "projectHeader"
                visible: line.isProject
                width: parent.width
                project: line.modelData
                selection: line.isProject ? panel.pageModel.projectSelection(line.modelData.id, panel.selectedPaths) : "none"
                selectionValue: line.isProject ? panel.pageModel.projectSelectionValue(line.modelData.id, panel.selectedPaths) : ""
                toggleTip: panel.pageModel.texts.projectToggleTip
                onToggleRequested: panel.selectionReplaced(panel.pageModel.toggledProject(line.modelData.id, panel.selectedPaths))
            }

            ResultsTableRow {
                id: entryRow
                objectName: "entryRow"
                visible: !line.isProject
                width: parent.width
                Accessible.role: Accessible.CheckBox
                Accessible.name: line.modelData.label || ""
                Accessible.checkable: true
                Accessible.checked: line.isOn
                Accessible.onToggleAction: panel.toggle(line.modelData.path)
                Accessible.onPressAction: panel.toggle(line.modelData.path)

                Rectangle {
                    // The keyboard highlight.
                    x: -10
                    y: -6
                    width: parent.width + 20
                    height: rowContent.height + 12
                    radius: 8
                    visible: !line.isProject && panel.highlighted === line.modelData.path
                    color: Qt.alpha(Theme.accent, 0.10)
                    border.color: Theme.accent
                    border.width: 1
                }
                MouseArea {
                    width: parent.width
                    height: rowContent.height
                    onClicked: panel.toggle(line.modelData.path)
                }
                Row {
                    id: rowContent
                    width: parent.width
                    spacing: 12
                    Item { width: 18; height: 1 }
                    SelectionMark { isOn: line.isOn; size: 14; anchors.verticalCenter: parent.verticalCenter }
                    Column {
                        width: rowContent.width - 18 - 14 - 92 - 100 - 88 - 5 * rowContent.spacing
                        spacing: 3
                        anchors.verticalCenter: parent.verticalCenter
                        Row {
                            width: parent.width
                            spacing: 6
                            KitText {
                                width: Math.min(implicitWidth, parent.width - (reviewTag.visible ? reviewTag.implicitWidth + 6 : 0))
                                text: line.modelData.name || ""
                                font: Typography.system(13, "semibold", "default")
                                color: Theme.ink
                                elide: Text.ElideRight
                            }
                            KitText {
                                id: reviewTag
                                objectName: "reviewTag"
                                visible: line.modelData.review === true
                                text: panel.pageModel.texts.review
                                font: Typography.system(10, "medium", "default")
                                color: Theme.amber
                                anchors.verticalCenter: parent.verticalCenter
                            }
                        }
                        KitText {
                            width: parent.width
                            visible: (line.modelData.explanation || "").length > 0
                            text: line.modelData.explanation || ""
                            font: Typography.system(11, "regular", "default")
                            color: Theme.quiet
                            elide: Text.ElideRight
                        }
                    }
                    KitText {
                        width: 92
                        text: line.modelData.target || ""
                        font: Typography.system(12, "medium", "default")
                        color: Theme.muted
                        elide: Text.ElideRight
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    KitText {
                        width: 100
                        text: line.modelData.size || ""
                        font: Typography.system(12, "semibold", "monospaced")
                        color: Theme.ink
                        horizontalAlignment: Text.AlignRight
                        elide: Text.ElideLeft
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    Row {
                        width: 88
                        spacing: 8
                        anchors.verticalCenter: parent.verticalCenter
                        ReviewIconButton {
                            systemImage: "arrow.up.forward.app"
                            help: panel.pageModel.texts.showInFileManager
                            onClicked: ReviewActions.revealInFileManager(line.modelData.path)
                        }
                        ReviewIconButton {
                            systemImage: "folder"
                            help: panel.pageModel.texts.open
                            onClicked: {
                                const url = panel.pageModel.openableFolder(line.modelData.path)
                                if (url.toString().length > 0) Qt.openUrlExternally(url)
                            }
                        }
                        ReviewIconButton {
                            objectName: "rowTrashButton"
                            systemImage: "trash"
                            help: panel.pageModel.texts.moveToTrash
                            contentItem: SymbolIcon { symbol: "trash"; size: 13; color: Theme.danger }
                            onClicked: panel.trashRequested(line.modelData.path)
                        }
                    }
                }
            }
        }
        // qmllint enable unqualified
    }

    // The list as one Tab stop: the keys of review lists while it has the focus.
    Item {
        id: keyTarget
        objectName: "listKeys"
        x: results.x
        y: results.y
        width: results.width
        height: results.height
        visible: panel.hasEntries
        activeFocusOnTab: panel.hasEntries
        Keys.onPressed: (event) => panel.handleKey(event)
        FocusRing { cornerRadius: 12 }
    }
}
