import QtQuick
import Sorvi.Kit

// "Up One Level" at the top of a folder's contents, with the parent folder's name.
KitButton {
    id: control
    property string parentName
    property string title
    property string help

    implicitHeight: 36
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    leftPadding: 10
    rightPadding: 10
    Accessible.name: control.title + " " + control.parentName
    contentItem: Row {
        spacing: 10
        SymbolIcon {
            width: 20
            anchors.verticalCenter: parent.verticalCenter
            horizontalAlignment: Text.AlignHCenter
            symbol: "arrow.turn.up.left"
            size: 14
            color: Theme.muted
        }
        KitText {
            anchors.verticalCenter: parent.verticalCenter
            text: control.title
            font: Typography.system(13, "semibold", "default")
            color: Theme.ink
        }
        KitText {
            anchors.verticalCenter: parent.verticalCenter
            width: Math.max(0, control.availableWidth - x)
            text: control.parentName
            font: Typography.caption
            color: Theme.quiet
            elide: Text.ElideRight
        }
    }
    background: Rectangle {
        radius: 8
        color: control.hovered ? Theme.row : "transparent"
    }
    SorviTooltip { text: control.help }
}
