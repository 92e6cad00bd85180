import QtQuick
import Sorvi.Kit

// A short status label on a tag surface, in the caller's tint or ink at 0.85.
Surface {
    id: chip
    property string title
    property string systemImage
    property color tint: "transparent"
    readonly property bool tinted: tint.a > 0
    readonly property color shown: tinted ? tint : Qt.rgba(Theme.ink.r, Theme.ink.g, Theme.ink.b, 0.85)
    role: "tag"
    cornerRadius: 8
    implicitWidth: Math.ceil(row.implicitWidth) + 18
    implicitHeight: row.implicitHeight + 10

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 5
        SymbolIcon {
            visible: chip.systemImage.length > 0
            symbol: chip.systemImage
            size: 10
            font.weight: Font.DemiBold
            color: chip.shown
            anchors.verticalCenter: parent.verticalCenter
        }
        KitText {
            text: chip.title
            font: Typography.system(11, "semibold", "default")
            color: chip.shown
            anchors.verticalCenter: parent.verticalCenter
        }
    }
}
