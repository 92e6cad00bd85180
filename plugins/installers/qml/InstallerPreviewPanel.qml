import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Sorvi.Kit
import Sorvi.Installers

// The installer list: the empty state when the report lists nothing, else a four-column table
// (name and path, source, type, disk usage) sorted by size, with the batch bar in selection mode.
// Down and Up move the highlight, Space toggles the highlighted file in selection mode, Ctrl+Y
// previews it and Escape clears the highlight. Keeps only its sort direction, highlight and
// Quick Look; the selection belongs to the page.
Item {
    id: panel
    required property InstallersModel pageModel
    property bool selectionMode: false
    property var selectedPaths: []
    property bool sortDescending: true
    property string highlighted: ""
    property ReviewQuickLook quickLook: ReviewQuickLook {}

    signal toggleRequested(string path)
    signal selectAllRequested()
    signal clearSelectionRequested()
    signal deleteSelectedRequested()

    readonly property var rows: { panel.pageModel.reportRevision; panel.pageModel.english; return panel.pageModel.rows(panel.sortDescending) }
    readonly property var rowPaths: panel.rows.map(row => row.path)
    readonly property string subtitle: { panel.pageModel.reportRevision; panel.pageModel.english; return panel.pageModel.listSubtitle(panel.selectionMode) }

    function handleKey(event) {
        const action = KitRules.reviewKey(event.key, event.modifiers, panel.rowPaths, panel.highlighted)
        if (action.kind === "highlight") panel.highlighted = action.id
        else if (action.kind === "clear") panel.highlighted = ""
        else if (action.kind === "toggle" && panel.selectionMode) panel.toggleRequested(action.id)
        else if (action.kind === "preview") panel.quickLook.preview(action.id, false)
        event.accepted = action.consumed
    }

    QuickLookWindow { quickLook: panel.quickLook }

    NativeSection {
        objectName: "emptyList"
        width: parent.width
        visible: panel.rows.length === 0
        title: panel.pageModel.texts.listTitle
        subtitle: panel.subtitle
        EmptyState {
            objectName: "emptyState"
            width: parent.width
            height: Math.max(160, implicitHeight)
            title: panel.pageModel.emptyTitle
            subtitle: panel.pageModel.emptyText
            systemImage: panel.pageModel.emptySymbol
        }
    }

    // The list takes the keyboard as a whole: the rows' own buttons stay in the Tab order.
    Item {
        id: listArea
        objectName: "installerList"
        anchors.fill: parent
        visible: panel.rows.length > 0
        activeFocusOnTab: true
        Accessible.role: Accessible.List
        Accessible.name: panel.pageModel.texts.listTitle
        Keys.onPressed: (event) => panel.handleKey(event)
        FocusRing { target: listArea; cornerRadius: 12 }
    ScrollableResultsSection {
        id: section
        anchors.fill: parent
        title: panel.pageModel.texts.listTitle
        subtitle: panel.subtitle
        listSpacing: 8
        scrollTarget: panel.highlighted
        rowIds: panel.rowPaths
        // The header and the delegate read the panel by id (no bound component behaviour before Qt 6.5).
        // qmllint disable unqualified
        header: Column {
            spacing: 8
            BatchSelectionBar {
                objectName: "batchBar"
                width: parent.width
                visible: panel.selectionMode
                selectedCount: panel.selectedPaths.length
                // Only what the removal takes up can be chosen.
                totalCount: panel.rows.filter(row => row.removable !== false).length
                detail: { panel.pageModel.reportRevision; panel.pageModel.english; return panel.pageModel.selectionDetail(panel.selectedPaths) }
                destructiveTitle: panel.pageModel.texts.moveToTrash
                onSelectAllRequested: panel.selectAllRequested()
                onClearSelectionRequested: panel.clearSelectionRequested()
                onCommitRequested: panel.deleteSelectedRequested()
            }
            InstallerTableHeader {
                width: parent.width
                pageModel: panel.pageModel
                sortDescending: panel.sortDescending
                onToggleSizeSort: panel.sortDescending = !panel.sortDescending
            }
        }
        model: panel.rows
        delegate: InstallerPreviewRow {
            required property var modelData
            width: ListView.view.width
            entry: modelData
            quickLook: panel.quickLook
            selectionMode: panel.selectionMode
            isSelected: panel.selectedPaths.indexOf(modelData.path) >= 0
            highlighted: panel.highlighted === modelData.path
            onToggleRequested: panel.toggleRequested(modelData.path)
        }
        // qmllint enable unqualified
    }
    }
}
