import QtQuick
import Sorvi.Kit

// A battery outline filled to the charge, with a bolt while charging and the terminal cap.
Item {
    id: glyph
    property var percent
    property color tint: Theme.quiet
    property bool isCharging: false
    property var pageModel
    implicitWidth: 64
    implicitHeight: 26

    Rectangle {
        width: glyph.width - 4
        height: glyph.height
        radius: 5
        color: "transparent"
        border.width: 1.1
        border.color: Qt.rgba(Theme.line.r, Theme.line.g, Theme.line.b, 0.55)
    }
    Rectangle {
        id: charge
        objectName: "charge"
        x: 2
        y: 2
        height: glyph.height - 4
        width: glyph.pageModel ? glyph.pageModel.batteryChargeWidth(glyph.percent, glyph.width) : 0
        radius: 4
        color: Qt.rgba(glyph.tint.r, glyph.tint.g, glyph.tint.b, 0.86)
    }
    SymbolIcon {
        visible: glyph.isCharging
        x: 0
        width: glyph.width - 4
        height: glyph.height
        symbol: "bolt.fill"
        size: 11
        font.weight: Font.Bold
        color: Theme.ink
    }
    Rectangle {
        x: glyph.width - 4
        anchors.verticalCenter: parent.verticalCenter
        width: 3
        height: glyph.height * 0.45
        radius: 1.5
        color: Qt.rgba(Theme.line.r, Theme.line.g, Theme.line.b, 0.55)
    }
}
