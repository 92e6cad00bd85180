import QtQuick
import Sorvi.Kit
import Sorvi.Market

// The square, tinted symbol badge of a feature.
Item {
    id: tile
    property string icon
    property real size: 40
    readonly property var geometry: MarketRules.iconTile(size)
    width: size
    height: size

    Rectangle {
        anchors.fill: parent
        radius: tile.geometry.cornerRadius
        color: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.1)
    }
    SymbolIcon {
        anchors.centerIn: parent
        symbol: tile.icon
        // SymbolIcon draws glyphs at 1.2 × its size.
        size: tile.geometry.glyphSize / 1.2
        color: Theme.accent
    }
}
