import QtQuick
import Sorvi.Kit

// A caption and a size of the disk card's figures line. The caption keeps its natural width;
// the size shrinks to about 0.82 of its type before the line runs out of room.
Item {
    id: figure
    property string label
    property string value
    property bool emphasized: false
    implicitWidth: caption.implicitWidth + 4 + amount.implicitWidth
    implicitHeight: Math.max(caption.implicitHeight, amount.implicitHeight)

    KitText {
        id: caption
        anchors.verticalCenter: parent.verticalCenter
        text: figure.label
        font: Typography.system(9.5, "medium", "default")
        color: Theme.quiet
    }
    KitText {
        id: amount
        x: caption.implicitWidth + 4
        width: Math.max(0, figure.width - x)
        anchors.verticalCenter: parent.verticalCenter
        text: figure.value
        font: Typography.system(10.5, figure.emphasized ? "semibold" : "medium", "monospaced")
        color: Qt.rgba(Theme.ink.r, Theme.ink.g, Theme.ink.b, figure.emphasized ? 0.9 : 0.7)
        fontSizeMode: Text.HorizontalFit
        minimumPointSize: 8
        minimumPixelSize: 8
        elide: Text.ElideRight
    }
}
