import QtQuick
import Sorvi.Kit

// A designed symbol name drawn with its Material Icons glyph (see the symbol catalogue).
Text {
    property string symbol
    property real size: 12

    text: KitRules.symbol(symbol)
    textFormat: Text.PlainText
    color: Theme.ink
    font.family: KitRules.symbolFamily()
    // Icon glyphs fill their em box; 1.2 × the text size matches the weight of adjacent text.
    font.pixelSize: Math.round(size * 1.2)
    verticalAlignment: Text.AlignVCenter
    horizontalAlignment: Text.AlignHCenter
    Accessible.ignored: true
}
