import QtQuick
import Sorvi.Kit

// The line above a project's artifacts: its selection mark (the only control), the folder, the
// name and path, how long it has been unchanged, and the count and size of its artifacts.
Item {
    id: header
    // The project: its folder's name and path, how long it has been unchanged (long: 30 days or
    // more), its artifacts' count and size, and its spoken label.
    property string name
    property string path
    property string idleText
    property bool idleLong: false
    property string countSize
    property string label
    // "none", "some" or "all".
    property string selection: "none"
    property string selectionValue
    property string toggleTip
    signal toggleRequested()

    implicitHeight: row.implicitHeight + 16
    Accessible.role: Accessible.Button
    Accessible.name: header.label
    Accessible.description: header.selectionValue
    Accessible.onPressAction: header.toggleRequested()

    Row {
        id: row
        x: 12
        y: 12
        width: header.width - 24
        spacing: 10
        KitButton {
            id: mark
            objectName: "projectToggle"
            implicitWidth: 18
            implicitHeight: 18
            anchors.verticalCenter: parent.verticalCenter
            Accessible.name: header.toggleTip
            background: Item {}
            contentItem: SymbolIcon {
                symbol: header.selection === "all" ? "checkmark.circle.fill"
                        : header.selection === "some" ? "minus.circle.fill" : "circle"
                size: 14
                color: header.selection === "none" ? Theme.quiet : Theme.accent
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
            onClicked: header.toggleRequested()
            SorviTooltip { text: header.toggleTip; maxWidth: 280 }
        }
        SymbolIcon { symbol: "folder"; size: 13; color: Theme.accent; anchors.verticalCenter: parent.verticalCenter }
        Column {
            width: row.width - 18 - 13 - 3 * row.spacing - idle.width - sizes.width - 8 - row.spacing
            spacing: 2
            anchors.verticalCenter: parent.verticalCenter
            KitText { width: parent.width; text: header.name; font: Typography.system(13, "semibold", "default"); color: Theme.ink; elide: Text.ElideRight }
            KitText { width: parent.width; text: header.path; font: Typography.system(11, "regular", "default"); color: Theme.muted; elide: Text.ElideMiddle }
        }
        Item { width: 8; height: 1 }
        KitText {
            id: idle
            objectName: "idleText"
            text: header.idleText
            font: Typography.caption
            color: header.idleLong ? Theme.accent : Theme.quiet
            anchors.verticalCenter: parent.verticalCenter
        }
        KitText {
            id: sizes
            text: header.countSize
            font: Typography.system(12, "semibold", "monospaced")
            color: Theme.ink
            anchors.verticalCenter: parent.verticalCenter
        }
    }
}
