import QtQuick
import Sorvi.Kit
import Sorvi.ProjectCleanup

// The preview's results: the summary line, the selection bar and column titles, then each
// project's header above its artifact rows, read from the model's list, which also keeps the
// selection. The page owns the confirmations; the panel asks for them through its signals. The
// list is one Tab stop; with it focused, Up and Down move the highlight, Space ticks, Ctrl+Y
// previews and Escape clears. An entry its removal road refuses is shown locked with the reason:
// no mark, no click, no Move to Trash.
Item {
    id: panel
    required property ProjectCleanupModel pageModel
    readonly property ProjectCleanupList list: panel.pageModel.list
    property string highlighted: ""
    readonly property bool hasEntries: panel.pageModel.entryCount > 0
    readonly property alias quickLook: quickLook

    signal trashRequested(string path)
    signal trashSelectedRequested()

    function handleKey(event) {
        const action = panel.list.keyAction(event.key, event.modifiers, panel.highlighted)
        if (action.kind === "highlight") panel.highlighted = action.id
        else if (action.kind === "toggle") panel.list.toggle(action.id)
        else if (action.kind === "preview") quickLook.preview(action.id, false)
        else if (action.kind === "clear") panel.highlighted = ""
        event.accepted = action.kind !== "ignore" && action.kind !== "clear"
    }
    // The highlighted row comes into view.
    onHighlightedChanged: {
        const row = panel.list.rowOfPath(panel.highlighted)
        if (row >= 0) results.listView.positionViewAtIndex(row, ListView.Contain)
    }

    // A row's folder the model found to be one, off the window's thread, opens in the desktop.
    Connections {
        target: panel.pageModel
        function onFolderOpenable(folder) { ReviewActions.openInDefaultApp(folder) }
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
        // The header and the delegate read the panel by id (no bound component behaviour before Qt 6.5).
        // qmllint disable unqualified
        header: Column {
            spacing: 8
            BatchSelectionBar {
                objectName: "selectionBar"
                width: parent.width
                selectedCount: panel.list.selectedCount
                totalCount: panel.list.offeredCount
                detail: panel.list.selectedCount > 0 ? panel.list.selectionDetail : null
                destructiveTitle: panel.pageModel.texts.moveToTrash
                onSelectAllRequested: panel.list.selectAll()
                onClearSelectionRequested: panel.list.clearSelection()
                onCommitRequested: panel.trashSelectedRequested()
            }
            PurgeTableHeader {
                width: parent.width
                nameTitle: panel.pageModel.texts.columnName
                typeTitle: panel.pageModel.texts.columnType
                sizeTitle: panel.pageModel.texts.columnSize
            }
        }
        model: panel.list
        delegate: Item {
            id: line
            // The row's roles (ProjectCleanupList): a project's header or one of its entries.
            required property bool isProject
            required property string itemId
            required property string name
            required property string path
            required property string label
            required property string idleText
            required property bool idleLong
            required property string countSize
            required property string selection
            required property string selectionValue
            required property string target
            required property string sizeText
            required property bool review
            required property string explanation
            required property bool selected
            required property bool locked
            required property string lockedReason
            width: ListView.view.width
            height: line.isProject ? projectHeader.implicitHeight : entryRow.implicitHeight

            PurgeProjectHeader {
                id: projectHeader
                objectName: "projectHeader"
                visible: line.isProject
                width: parent.width
                name: line.name
                path: KitRules.shownPath(line.path, panel.pageModel.homePath)
                idleText: line.idleText
                idleLong: line.idleLong
                countSize: line.countSize
                label: line.label
                selection: line.selection
                selectionValue: line.selectionValue
                toggleTip: panel.pageModel.texts.projectToggleTip
                onToggleRequested: panel.list.toggleProject(line.itemId)
            }

            ResultsTableRow {
                id: entryRow
                objectName: "entryRow"
                visible: !line.isProject
                width: parent.width
                Accessible.role: Accessible.CheckBox
                Accessible.name: line.label
                Accessible.checkable: !line.locked
                Accessible.checked: line.selected
                Accessible.onToggleAction: panel.list.toggle(line.path)
                Accessible.onPressAction: panel.list.toggle(line.path)

                Rectangle {
                    // The keyboard highlight.
                    x: -10
                    y: -6
                    width: parent.width + 20
                    height: rowContent.height + 12
                    radius: 8
                    visible: !line.isProject && panel.highlighted === line.path
                    color: Qt.alpha(Theme.accent, 0.10)
                    border.color: Theme.accent
                    border.width: 1
                }
                MouseArea {
                    width: parent.width
                    height: rowContent.height
                    enabled: !line.locked
                    onClicked: panel.list.toggle(line.path)
                }
                Row {
                    id: rowContent
                    width: parent.width
                    spacing: 12
                    Item { width: 18; height: 1 }
                    Item {
                        width: 14
                        height: 14
                        anchors.verticalCenter: parent.verticalCenter
                        SelectionMark { visible: !line.locked; isOn: line.selected; size: 14; anchors.centerIn: parent }
                        SymbolIcon {
                            objectName: "lockMark"
                            visible: line.locked
                            anchors.centerIn: parent
                            symbol: "lock"
                            size: 13
                            color: Theme.quiet
                        }
                    }
                    Column {
                        width: rowContent.width - 18 - 14 - 92 - 100 - 88 - 5 * rowContent.spacing
                        spacing: 3
                        anchors.verticalCenter: parent.verticalCenter
                        Row {
                            width: parent.width
                            spacing: 6
                            KitText {
                                width: Math.min(implicitWidth, parent.width - (reviewTag.visible ? reviewTag.implicitWidth + 6 : 0))
                                text: line.name
                                font: Typography.system(13, "semibold", "default")
                                color: Theme.ink
                                elide: Text.ElideRight
                            }
                            KitText {
                                id: reviewTag
                                objectName: "reviewTag"
                                visible: line.review
                                text: panel.pageModel.texts.review
                                font: Typography.system(10, "medium", "default")
                                color: Theme.amber
                                anchors.verticalCenter: parent.verticalCenter
                            }
                        }
                        KitText {
                            objectName: "lockedReason"
                            width: parent.width
                            visible: line.locked
                            text: line.lockedReason
                            font: Typography.system(11, "regular", "default")
                            color: Theme.amber
                            wrapMode: Text.Wrap
                        }
                        KitText {
                            width: parent.width
                            visible: line.explanation.length > 0
                            text: line.explanation
                            font: Typography.system(11, "regular", "default")
                            color: Theme.quiet
                            elide: Text.ElideRight
                        }
                    }
                    KitText {
                        width: 92
                        text: line.target
                        font: Typography.system(12, "medium", "default")
                        color: Theme.muted
                        elide: Text.ElideRight
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    KitText {
                        width: 100
                        text: line.sizeText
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
                            objectName: "rowRevealButton"
                            systemImage: "arrow.up.forward.app"
                            help: panel.pageModel.texts.showInFileManager
                            onClicked: ReviewActions.revealInFileManager(line.path)
                        }
                        ReviewIconButton {
                            objectName: "rowOpenButton"
                            systemImage: "folder"
                            help: panel.pageModel.texts.open
                            onClicked: panel.pageModel.openFolder(line.path)
                        }
                        ReviewIconButton {
                            objectName: "rowTrashButton"
                            visible: !line.locked
                            systemImage: "trash"
                            help: panel.pageModel.texts.moveToTrash
                            contentItem: SymbolIcon { symbol: "trash"; size: 13; color: Theme.danger }
                            onClicked: panel.trashRequested(line.path)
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
