import QtQuick
import Sorvi.Kit

// Floats at the bottom while photos are marked: how many and about how much they free, and
// the button that asks to remove them (Ctrl+Delete does the same; the page holds the key).
Item {
    id: bar
    // {count, countLine, bytesLine, buttonTitle}
    property var values: ({})
    signal removeRequested()

    implicitWidth: row.implicitWidth + 32
    implicitHeight: row.implicitHeight + 20
    width: implicitWidth
    height: implicitHeight

    Rectangle {
        // The shadow under the capsule.
        anchors.fill: parent
        anchors.topMargin: 6
        anchors.bottomMargin: -6
        radius: height / 2
        color: Qt.rgba(0, 0, 0, 0.14)
        opacity: 0.7
    }
    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: Theme.raisedSurface
        border.width: 0.75
        border.color: Theme.line
    }
    Row {
        id: row
        x: 20
        y: 10
        spacing: 16
        Column {
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2
            KitText {
                objectName: "actionBarCount"
                text: bar.values.countLine ?? ""
                font: Typography.system(14, "semibold", "default")
                color: Theme.ink
            }
            KitText {
                objectName: "actionBarBytes"
                text: bar.values.bytesLine ?? " "
                font: Typography.caption
                color: Theme.muted
            }
        }
        ActionButton {
            objectName: "actionBarRemove"
            anchors.verticalCenter: parent.verticalCenter
            kind: "prominent"
            systemImage: "trash"
            text: bar.values.buttonTitle ?? ""
            onClicked: bar.removeRequested()
        }
    }
}
