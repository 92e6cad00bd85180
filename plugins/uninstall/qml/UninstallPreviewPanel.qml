pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Sorvi.Kit
import Sorvi.Uninstall

// The results of the uninstall preview: the search field, the selection bar in selection mode,
// the table header with its two sort buttons and one row per matching entry, with keyboard
// navigation (arrows move the highlight, Space toggles in selection mode, Return expands).
// It changes nothing on disk: it asks the page to confirm and the model to change agents.
Item {
    id: panel
    required property UninstallModel pageModel
    signal deleteRequested()

    // The path of the keyboard-highlighted row.
    property string highlighted: ""
    readonly property var rows: pageModel.rows
    readonly property var ids: pageModel.visiblePaths
    readonly property ReviewQuickLook quickLook: ReviewQuickLook {}

    function moveHighlight(step) {
        if (panel.ids.length === 0) return
        const at = panel.ids.indexOf(panel.highlighted)
        const next = at < 0 ? (step > 0 ? 0 : panel.ids.length - 1)
                            : Math.max(0, Math.min(panel.ids.length - 1, at + step))
        panel.highlighted = panel.ids[next]
        list.positionViewAtIndex(next, ListView.Contain)
    }

    onVisibleChanged: if (!visible) panel.highlighted = ""

    EmptyState {
        objectName: "reportEmpty"
        anchors.fill: parent
        visible: panel.pageModel.entryCount === 0
        title: panel.pageModel.texts.emptyTitle
        subtitle: panel.pageModel.texts.emptySubtitle
        systemImage: "checkmark.circle"
    }

    ColumnLayout {
        id: results
        objectName: "resultsSection"
        anchors.fill: parent
        visible: panel.pageModel.entryCount > 0
        spacing: 10

        SectionHeading {
            Layout.fillWidth: true
            objectName: "summaryHeading"
            title: panel.pageModel.texts.resultsTitle
            subtitle: panel.pageModel.summaryText
        }
        Panel {
            id: resultsPanel
            Layout.fillWidth: true
            Layout.fillHeight: true
            ColumnLayout {
                width: parent.width
                height: resultsPanel.height - 2 * resultsPanel.padding
                spacing: 8
                Surface {
                    objectName: "searchBar"
                    role: "field"
                    Layout.fillWidth: true
                    Layout.preferredHeight: 36
                    cornerRadius: 10
                    SymbolIcon {
                        id: searchSymbol
                        x: 12
                        anchors.verticalCenter: parent.verticalCenter
                        symbol: "magnifyingglass"
                        size: 13
                        color: Theme.muted
                    }
                    KitTextField {
                        id: searchField
                        objectName: "searchField"
                        x: searchSymbol.x + searchSymbol.width + 8
                        width: parent.width - x - 40
                        anchors.verticalCenter: parent.verticalCenter
                        placeholderText: panel.pageModel.texts.searchPlaceholder
                        text: panel.pageModel.searchText
                        background: Item {}
                        onTextEdited: panel.pageModel.searchText = text
                        Keys.onDownPressed: { panel.moveHighlight(1); keyboard.forceActiveFocus() }
                    }
                    ReviewIconButton {
                        objectName: "clearSearch"
                        anchors.right: parent.right
                        anchors.rightMargin: 8
                        anchors.verticalCenter: parent.verticalCenter
                        visible: panel.pageModel.searchText.length > 0
                        systemImage: "xmark.circle.fill"
                        help: panel.pageModel.texts.clearSearch
                        onClicked: panel.pageModel.searchText = ""
                    }
                }
                BatchSelectionBar {
                    objectName: "selectionBar"
                    Layout.fillWidth: true
                    visible: panel.pageModel.selecting
                    selectedCount: panel.pageModel.selectedCount
                    totalCount: panel.pageModel.selectableTotal
                    detail: panel.pageModel.selectionDetail
                    destructiveTitle: panel.pageModel.confirmButtonTitle
                    onSelectAllRequested: panel.pageModel.selectAll()
                    onClearSelectionRequested: panel.pageModel.clearSelection()
                    onCommitRequested: panel.deleteRequested()
                }
                UninstallTableHeader {
                    objectName: "tableHeader"
                    Layout.fillWidth: true
                    nameTitle: panel.pageModel.texts.nameColumn
                    lastOpenedTitle: panel.pageModel.texts.lastOpenedColumn
                    sourceTitle: panel.pageModel.texts.sourceColumn
                    sizeTitle: panel.pageModel.texts.sizeColumn
                    sortKey: panel.pageModel.sortKey
                    sortDescending: panel.pageModel.sortDescending
                    onToggleLastOpenedSort: panel.pageModel.toggleLastOpenedSort()
                    onToggleSizeSort: panel.pageModel.toggleSizeSort()
                }
                EmptyState {
                    objectName: "noMatch"
                    Layout.fillWidth: true
                    visible: panel.rows.length === 0
                    title: panel.pageModel.texts.noMatchTitle
                    subtitle: panel.pageModel.texts.noMatchSubtitle
                    systemImage: "magnifyingglass"
                }
                ListView {
                    id: list
                    objectName: "resultsList"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    clip: true
                    spacing: 8
                    topMargin: 4
                    bottomMargin: 8
                    boundsBehavior: Flickable.StopAtBounds
                    ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
                    model: panel.rows
                    delegate: UninstallPreviewRow {
                        id: rowDelegate
                        required property var modelData
                        width: ListView.view.width
                        row: rowDelegate.modelData
                        selectionMode: panel.pageModel.selecting
                        highlighted: panel.highlighted === rowDelegate.modelData.path
                        quickLook: panel.quickLook
                        heading: panel.pageModel.texts.lifecycleHeading
                        agentsHeading: panel.pageModel.texts.agentsHeading
                        revealTitle: panel.pageModel.texts.reveal
                        onToggleSelected: (path, selected) => panel.pageModel.setSelected(path, selected)
                        onToggleExpanded: (path) => panel.pageModel.toggleExpanded(path)
                        onDisableAgent: (label, plistPath) => panel.pageModel.disableLoginAgent(label, plistPath)
                        onRestoreAgent: (label, archive) => panel.pageModel.restoreLoginAgent(label, archive)
                    }
                }
            }
        }
    }

    // The list's keyboard: takes the focus from Tab after the search field.
    FocusScope {
        id: keyboard
        objectName: "rowKeyboard"
        anchors.fill: results
        z: 2
        activeFocusOnTab: panel.pageModel.entryCount > 0
        Accessible.role: Accessible.List
        Accessible.name: panel.pageModel.texts.resultsTitle
        onActiveFocusChanged: if (activeFocus && panel.highlighted.length === 0) panel.moveHighlight(1)
        Keys.onDownPressed: panel.moveHighlight(1)
        Keys.onUpPressed: panel.moveHighlight(-1)
        Keys.onSpacePressed: if (panel.highlighted.length > 0) panel.pageModel.toggleFromKeyboard(panel.highlighted)
        Keys.onReturnPressed: if (panel.highlighted.length > 0) panel.pageModel.toggleExpanded(panel.highlighted)
        FocusRing { cornerRadius: 12 }
    }
}
