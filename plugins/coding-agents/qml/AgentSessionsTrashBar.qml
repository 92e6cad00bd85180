import QtQuick
import Sorvi.Kit

// The floating bar while sessions are marked: how many and about how large, Clear, and the
// button that asks to move them to the Trash (disabled while a move runs).
Item {
    id: bar
    property string chosenText
    property string aboutText
    property string clearTitle
    property string trashTitle
    property bool isTrashing: false
    signal clearRequested()
    signal trashRequested()

    implicitWidth: row.implicitWidth + 32
    implicitHeight: row.implicitHeight + 20

    Rectangle {
        anchors.fill: parent
        anchors.topMargin: 6
        anchors.bottomMargin: -6
        radius: height / 2
        color: Qt.rgba(0, 0, 0, 0.14)
        opacity: 0.6
    }
    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: Theme.raisedSurface
        border.color: Theme.line
        border.width: 0.75
    }
    Row {
        id: row
        x: 20
        anchors.verticalCenter: parent.verticalCenter
        spacing: 14
        Column {
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2
            KitText { objectName: "chosenText"; text: bar.chosenText; font: Typography.system(14, "semibold", "default"); color: Theme.ink }
            KitText { text: bar.aboutText; font: Typography.caption; color: Theme.muted }
        }
        ActionButton {
            objectName: "clearMarks"
            anchors.verticalCenter: parent.verticalCenter
            text: bar.clearTitle
            onClicked: bar.clearRequested()
        }
        ActionButton {
            objectName: "trashMarked"
            anchors.verticalCenter: parent.verticalCenter
            kind: "prominent"
            systemImage: "trash"
            text: bar.trashTitle
            enabled: !bar.isTrashing
            onClicked: bar.trashRequested()
        }
    }
}
