import QtQuick
import Sorvi.Kit

// One summary tile of the iCloud listing: a symbol, a caption, the figure and a detail line.
Panel {
    id: tile
    property string title
    property string value
    property string detail
    property string systemImage
    compact: true

    Item {
        width: parent.width
        height: Math.max(symbol.height, texts.implicitHeight)
        SymbolIcon {
            id: symbol
            width: 22
            anchors.verticalCenter: parent.verticalCenter
            symbol: tile.systemImage
            size: 16
            color: Theme.info
        }
        Column {
            id: texts
            spacing: 2
            anchors.left: symbol.right
            anchors.leftMargin: 10
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            KitText { objectName: "metricTitle"; width: parent.width; text: tile.title; font: Typography.caption; color: Theme.muted; elide: Text.ElideRight }
            KitText {
                objectName: "metricValue"
                width: parent.width
                text: tile.value
                font: Typography.system(15, "medium", "monospaced")
                // One line of the same height in either language.
                lineHeightMode: Text.FixedHeight
                lineHeight: 20
                color: Theme.ink
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            KitText { objectName: "metricDetail"; width: parent.width; text: tile.detail; font: Typography.captionFont(10); color: Theme.quiet; elide: Text.ElideRight }
        }
    }
}
