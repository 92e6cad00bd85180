import QtQuick
import Sorvi.Kit
import Sorvi.PhotoCleanup

// A photo of the review on its card: the whole picture on a dark ground with rounded corners,
// a red border while it is marked, and the KEEP and REMOVE stamps that fade in as it is dragged.
Item {
    id: card
    required property PhotoCleanupModel pageModel
    property string photoId
    property bool marked: false
    property string keepStampText
    property string removeStampText
    property real keepStampOpacity: 0
    property real removeStampOpacity: 0

    Rectangle {
        // The shadow.
        anchors.fill: parent
        anchors.topMargin: 8
        anchors.bottomMargin: -8
        radius: 18
        color: Qt.rgba(0, 0, 0, 0.18)
    }
    Rectangle {
        anchors.fill: parent
        radius: 18
        color: Qt.rgba(0.08, 0.08, 0.08, 1)
        clip: true
        PhotoImage {
            anchors.fill: parent
            anchors.margins: 6
            pageModel: card.pageModel
            photoId: card.photoId
            pixels: 1400
            fill: false
            isLarge: true
        }
    }
    Rectangle {
        objectName: "cardBorder"
        anchors.fill: parent
        radius: 18
        color: "transparent"
        border.width: 2
        border.color: card.marked ? Qt.rgba(Theme.danger.r, Theme.danger.g, Theme.danger.b, 0.8) : Qt.rgba(1, 1, 1, 0.08)
    }

    component Stamp: Item {
        id: stamp
        property string text
        property color tint
        property real tilt: 0
        width: label.implicitWidth + 28
        height: label.implicitHeight + 12
        rotation: tilt
        Rectangle {
            anchors.fill: parent
            radius: 10
            color: "transparent"
            border.width: 3
            border.color: stamp.tint
        }
        KitText {
            id: label
            anchors.centerIn: parent
            text: stamp.text
            font: Typography.system(26, "bold", "rounded")
            color: stamp.tint
        }
    }

    Stamp {
        objectName: "keepStamp"
        x: 26
        y: 26
        text: card.keepStampText
        tint: Theme.success
        tilt: -12
        opacity: card.keepStampOpacity
    }
    Stamp {
        objectName: "removeStamp"
        x: card.width - width - 26
        y: 26
        text: card.removeStampText
        tint: Theme.danger
        tilt: 12
        opacity: card.removeStampOpacity
    }
}
