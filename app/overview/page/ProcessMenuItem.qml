import QtQuick
import QtQuick.Controls.Basic
import Sorvi.Kit

// One entry of the process row's context menu: symbol and title in the kit's look, the title
// in the danger colour for a destructive entry, dimmed while disabled.
MenuItem {
    id: entry
    property string systemImage
    property bool destructive: false
    readonly property color tint: destructive ? Theme.danger : Theme.ink
    implicitWidth: Math.max(200, Math.ceil(implicitContentWidth) + leftPadding + rightPadding)
    implicitHeight: 28
    leftPadding: 10
    rightPadding: 10

    contentItem: Row {
        spacing: 8
        opacity: entry.enabled ? 1 : 0.4
        SymbolIcon {
            anchors.verticalCenter: parent.verticalCenter
            width: 16
            symbol: entry.systemImage
            size: 12
            color: entry.tint
        }
        KitText {
            anchors.verticalCenter: parent.verticalCenter
            text: entry.text
            font: Typography.system(12.5, "regular", "default")
            color: entry.tint
        }
    }
    background: Rectangle {
        radius: 5
        color: entry.highlighted && entry.enabled ? Theme.selectedRow : "transparent"
    }
}
