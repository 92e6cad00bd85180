import QtQuick
import QtQuick.Controls
import Sorvi.Kit

// A menu item in the kit's look, with its key hint at the trailing edge. An item that is not
// shown takes no room.
MenuItem {
    id: item
    property string hint
    height: visible ? implicitHeight : 0
    implicitWidth: Math.max(240, label.implicitWidth + hintText.implicitWidth + 56)
    implicitHeight: 28
    leftPadding: 12
    rightPadding: 12

    contentItem: Item {
        implicitHeight: label.implicitHeight
        KitText {
            id: label
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            text: item.text
            color: item.enabled ? (item.highlighted ? Theme.canvas : Theme.ink) : Theme.quiet
        }
        KitText {
            id: hintText
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            text: item.hint
            font: Typography.caption
            color: item.enabled ? (item.highlighted ? Theme.canvas : Theme.muted) : Theme.quiet
        }
    }
    background: Rectangle {
        radius: 6
        color: item.highlighted && item.enabled ? Theme.accent : "transparent"
    }
}
