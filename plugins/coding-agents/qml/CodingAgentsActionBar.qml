import QtQuick
import Sorvi.Kit

// The floating bar while entries are chosen: how many and about how much, Clear, and
// "Clean Selected…" (Ctrl+Delete).
Rectangle {
    id: bar
    property string countText
    property string bytesText
    property string clearTitle
    property string cleanTitle
    signal clearRequested()
    signal cleanRequested()

    implicitWidth: content.implicitWidth + 32
    implicitHeight: content.implicitHeight + 20
    radius: height / 2
    color: Theme.raisedSurface
    border.color: Theme.line
    border.width: 0.75

    Rectangle {
        // The shadow under the capsule.
        z: -1
        anchors.fill: parent
        anchors.topMargin: 6
        anchors.bottomMargin: -6
        radius: parent.radius
        color: Qt.rgba(0, 0, 0, 0.14)
    }

    Row {
        id: content
        x: 20
        anchors.verticalCenter: parent.verticalCenter
        spacing: 14
        Column {
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2
            KitText {
                objectName: "actionBarCount"
                text: bar.countText
                font: Qt.font({ family: Typography.bodyStrong.family, pixelSize: 14, weight: Typography.bodyStrong.weight })
                color: Theme.ink
            }
            KitText {
                objectName: "actionBarBytes"
                text: bar.bytesText
                font: Typography.caption
                color: Theme.muted
            }
        }
        ActionButton {
            objectName: "clearButton"
            anchors.verticalCenter: parent.verticalCenter
            kind: "quiet"
            text: bar.clearTitle
            onClicked: bar.clearRequested()
        }
        ActionButton {
            id: cleanButton
            objectName: "cleanSelectedButton"
            anchors.verticalCenter: parent.verticalCenter
            kind: "prominent"
            systemImage: "trash"
            text: bar.cleanTitle
            onClicked: bar.cleanRequested()
        }
    }
    Shortcut {
        sequence: "Ctrl+Delete"
        enabled: bar.visible
        onActivated: cleanButton.clicked()
    }
}
