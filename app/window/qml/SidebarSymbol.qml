import QtQuick
import Sorvi.Kit

// A sidebar symbol in the kit's symbol font. The few window symbols the kit's catalogue does
// not carry are mapped here to their icon-font glyphs.
Text {
    property string symbol
    property real size: 16

    readonly property var windowGlyphs: ({
        "gauge.with.dots.needle.bottom.50percent": "\ue9e4",
        "square.grid.3x3.square": "\ue5c3",
        "arrow.down.circle.fill": "\uf090",
        // The built-in features' icons.
        "square.grid.2x2": "\ue9b0",
        "app.dashed": "\ue162",
        "speedometer": "\ue9e4",
        "shippingbox": "\ue1a1",
        "externaldrive.badge.minus": "\ue169",
        "chart.line.uptrend.xyaxis": "\ue6e1",
        "icloud": "\ue2bd",
        "menubar.rectangle": "\ue069",
        "photo.stack": "\ue413",
        "terminal": "\ueb8e"
    })

    text: windowGlyphs[symbol] !== undefined ? windowGlyphs[symbol] : KitRules.symbol(symbol)
    textFormat: Text.PlainText
    font.family: KitRules.symbolFamily()
    font.pixelSize: Math.round(size * 1.2)
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
    Accessible.ignored: true
}
