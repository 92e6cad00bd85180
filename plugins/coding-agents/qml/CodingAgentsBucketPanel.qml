import QtQuick
import QtQuick.Controls.Basic
import Sorvi.Kit
import Sorvi.CodingAgents

// Delegates read the enclosing component by id (no bound component behaviour before Qt 6.5).
// qmllint disable unqualified
// The current bucket: its description with Select All, the place of the retention timeline
// (Needs Review only), then the agents' groups of entries or the bucket's empty state. The list
// is worked from the keyboard: arrows move the highlight, Space ticks, Ctrl+Y previews, Escape
// clears the highlight.
Panel {
    id: panel
    objectName: "bucketPanel"
    required property CodingAgentsPageState pageState
    required property ReviewQuickLook quickLook
    // The id of the row under the keyboard highlight ("" for none).
    property string highlighted: ""
    property string inspectTitle
    property string inspectHelp
    // Whether an entry offers "Look Inside" (the page decides).
    property var canInspect: function(entryID) { return false }
    signal inspectRequested(string id)

    readonly property var ids: panel.pageState.shownIDs
    readonly property bool isEmpty: panel.ids.length === 0

    compact: true

    function rowIndexOf(id) {
        const rows = panel.pageState.rows
        for (let i = 0; i < rows.length; ++i) if (rows[i].kind === "entry" && rows[i].id === id) return i
        return -1
    }
    function moveHighlight(step) {
        if (panel.ids.length === 0) return
        const at = panel.ids.indexOf(panel.highlighted)
        const next = at < 0 ? (step > 0 ? 0 : panel.ids.length - 1)
                            : Math.max(0, Math.min(panel.ids.length - 1, at + step))
        panel.highlighted = panel.ids[next]
    }
    function toggleHighlighted() {
        if (panel.highlighted.length > 0) panel.pageState.toggle(panel.highlighted)
    }
    function previewHighlighted() {
        if (panel.highlighted.length === 0) return
        const path = panel.pageState.revealPath(panel.highlighted)
        if (path.length > 0) panel.quickLook.preview(path, panel.pageState.isKept(panel.highlighted))
    }
    onHighlightedChanged: {
        if (panel.highlighted.length === 0) return
        const at = panel.rowIndexOf(panel.highlighted)
        if (at >= 0) list.positionViewAtIndex(at, ListView.Contain)
    }

    Column {
        id: stack
        width: parent.width
        height: panel.height - 2 * panel.padding
        spacing: 10

        Item {
            id: descriptionRow
            width: parent.width
            height: Math.max(description.implicitHeight, selectAllButton.visible ? selectAllButton.implicitHeight : 0)
            KitText {
                id: description
                objectName: "bucketDescription"
                width: parent.width - (selectAllButton.visible ? selectAllButton.width + 12 : 0) - 8
                text: panel.pageState.bucketDescription
                font: Typography.caption
                color: Theme.muted
                wrapMode: Text.Wrap
            }
            ActionButton {
                id: selectAllButton
                objectName: "selectAllButton"
                anchors.right: parent.right
                visible: panel.pageState.selectAllTitle.length > 0
                kind: "quiet"
                text: panel.pageState.selectAllTitle
                onClicked: panel.pageState.selectAllShown()
            }
        }

        // The retention timeline's place, in Needs Review only (its own component fills it).
        Item {
            id: timelineSlot
            objectName: "timelineSlot"
            width: parent.width
            visible: panel.pageState.bucket === 1
            height: visible ? timeline.implicitHeight : 0
            RetentionTimeline {
                id: timeline
                objectName: "retentionTimeline"
                width: parent.width
                pageModel: panel.pageState.model
                entryIDs: panel.pageState.timelineEntryIDs
            }
        }

        EmptyState {
            objectName: "bucketEmpty"
            width: parent.width
            visible: panel.isEmpty
            height: Math.max(140, stack.height - descriptionRow.height - timelineSlot.height - 2 * stack.spacing)
            title: panel.pageState.emptyTitle
            subtitle: panel.pageState.emptySubtitle
            systemImage: "checkmark.circle"
        }

        // The list as one stop of the Tab chain, with its keys and, around it, its focus ring
        // (the view clips what lies outside it and hands its focus to a row).
        Item {
            id: listFrame
            objectName: "entryList"
            activeFocusOnTab: true
            Accessible.role: Accessible.List
            // Moving the highlight brings the focus back from a row's button to the list, so
            // Space then ticks the row just highlighted (the ring shows what Space does).
            Keys.onDownPressed: { panel.moveHighlight(1); listFrame.forceActiveFocus(Qt.TabFocusReason) }
            Keys.onUpPressed: { panel.moveHighlight(-1); listFrame.forceActiveFocus(Qt.TabFocusReason) }
            Keys.onPressed: (event) => {
                if (event.key === Qt.Key_Space && event.modifiers === Qt.NoModifier) {
                    panel.toggleHighlighted()
                    event.accepted = true
                } else if (event.key === Qt.Key_Y && (event.modifiers & Qt.ControlModifier)) {
                    panel.previewHighlighted()
                    event.accepted = true
                } else if (event.key === Qt.Key_Escape && panel.highlighted.length > 0) {
                    panel.highlighted = ""
                    event.accepted = true
                }
            }
            width: parent.width
            visible: !panel.isEmpty
            height: visible ? Math.max(120, stack.height - descriptionRow.height - timelineSlot.height - 2 * stack.spacing) : 0
            ListView {
                id: list
                objectName: "entryListView"
                anchors.fill: parent
                clip: true
                spacing: 6
                topMargin: 4
                bottomMargin: 4
                boundsBehavior: Flickable.StopAtBounds
                // The highlight is the page's; the view keeps no current item of its own.
                currentIndex: -1
                keyNavigationEnabled: false
                model: panel.pageState.rows
                ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }


                delegate: Item {
                    id: delegateItem
                    required property var modelData
                    width: ListView.view ? ListView.view.width - 12 : 0
                    height: loader.implicitHeight
                    Loader {
                        id: loader
                        width: parent.width
                        sourceComponent: delegateItem.modelData.kind === "group" ? groupComponent : entryComponent
                    }
                    Component {
                        id: groupComponent
                        CodingAgentGroupHeader {
                            width: loader.width
                            group: delegateItem.modelData
                        }
                    }
                    Component {
                        id: entryComponent
                        CodingAgentEntryRow {
                            width: loader.width
                            entry: delegateItem.modelData
                            isSelected: { panel.pageState.selection; return panel.pageState.isSelected(delegateItem.modelData.id) }
                            highlighted: panel.highlighted === delegateItem.modelData.id
                            quickLook: panel.quickLook
                            inspectable: panel.canInspect(delegateItem.modelData.id)
                            inspectTitle: panel.inspectTitle
                            inspectHelp: panel.inspectHelp
                            onToggleRequested: (id) => panel.pageState.toggle(id)
                            onInspectRequested: (id) => panel.inspectRequested(id)
                        }
                    }
                }
            }
            FocusRing { cornerRadius: 10 }
        }
    }
}
