import QtQuick
import Sorvi.Kit

// A small tinted capsule: the text and symbol in the tint, the background and outline tinted
// faintly from the same colour.
Rectangle {
    id: badge
    property string text
    property color tint: Theme.accent
    property string systemImage
    implicitWidth: Math.ceil(row.implicitWidth) + 20
    implicitHeight: row.implicitHeight + 12
    radius: height / 2
    color: Qt.rgba(tint.r, tint.g, tint.b, 0.14)
    border.color: Qt.rgba(tint.r, tint.g, tint.b, 0.22)
    border.width: 0.6

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 4
        SymbolIcon {
            visible: badge.systemImage.length > 0
            symbol: badge.systemImage
            size: 12
            color: badge.tint
            anchors.verticalCenter: parent.verticalCenter
        }
        KitText {
            text: badge.text
            font: Typography.system(12, "semibold", "default")
            color: badge.tint
            anchors.verticalCenter: parent.verticalCenter
        }
    }
}
