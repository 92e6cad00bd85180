import QtQuick
import Sorvi.Kit

// One installer file: its mark (a selection mark in selection mode), name and path, the row
// buttons, source, type and disk usage. In selection mode a click anywhere on the row asks to
// flip its selection. A file the removal would refuse is never selectable: it says why instead.
ResultsTableRow {
    id: row
    required property var entry
    required property ReviewQuickLook quickLook
    property bool selectionMode: false
    property bool isSelected: false
    property bool highlighted: false
    signal toggleRequested()
    readonly property bool removable: row.entry.removable !== false

    objectName: "installerRow"
    Accessible.role: Accessible.ListItem
    Accessible.name: row.entry.accessibility
    Accessible.selected: row.selectionMode && row.isSelected

    Rectangle {
        visible: row.highlighted
        parent: row
        anchors.fill: parent
        radius: 8
        color: "transparent"
        border.color: Theme.accent
        border.width: 1.5
    }
    RowSelection {
        parent: row
        selectable: row.selectionMode && row.removable
        isSelected: row.isSelected
        onSelectionToggled: row.toggleRequested()
    }

    Row {
        width: parent.width
        height: Math.max(nameCell.height, 30)
        Item {
            id: nameCell
            width: parent.width - 120 - 110 - 92
            height: Math.max(texts.implicitHeight, 30)
            Item {
                id: mark
                width: 22
                height: 22
                anchors.verticalCenter: parent.verticalCenter
                SelectionMark { anchors.centerIn: parent; visible: row.selectionMode && row.removable; isOn: row.isSelected; size: 14 }
                SymbolIcon {
                    anchors.centerIn: parent
                    visible: !row.selectionMode || !row.removable
                    symbol: row.removable ? "shippingbox" : "lock"
                    size: 14
                    color: row.removable ? Theme.accent : Theme.quiet
                }
            }
            Column {
                id: texts
                x: mark.width + 10
                width: parent.width - x - actions.width - 20
                anchors.verticalCenter: parent.verticalCenter
                spacing: 2
                KitText { objectName: "entryName"; width: parent.width; text: row.entry.name; font: Typography.system(13, "semibold", "default"); color: Theme.ink; elide: Text.ElideMiddle }
                KitText { width: parent.width; objectName: "installerPath"; text: row.entry.displayPath; font: Typography.system(11, "regular", "default"); color: Theme.muted; elide: Text.ElideMiddle }
                KitText {
                    objectName: "notRemovableReason"
                    width: parent.width
                    visible: !row.removable
                    text: row.entry.notRemovable || ""
                    font: Typography.system(11, "regular", "default")
                    color: Theme.amber
                    wrapMode: Text.Wrap
                }
            }
            ReviewItemActionButtons {
                id: actions
                anchors.right: parent.right
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                path: row.entry.path
                quickLook: row.quickLook
            }
        }
        KitText { width: 120; anchors.verticalCenter: parent.verticalCenter; text: row.entry.source; font: Typography.system(12, "medium", "default"); color: Theme.muted; elide: Text.ElideRight }
        KitText { width: 110; anchors.verticalCenter: parent.verticalCenter; text: row.entry.type; font: Typography.system(12, "medium", "default"); color: Theme.muted; elide: Text.ElideRight }
        KitText { width: 92; anchors.verticalCenter: parent.verticalCenter; horizontalAlignment: Text.AlignRight; text: row.entry.size; font: Typography.system(12, "semibold", "monospaced"); color: Theme.ink }
    }
}
