import QtQuick
import Sorvi.Kit

// One figure of a row of three: title, value and caption in a compact panel.
Panel {
    id: tile
    property string title
    property string value
    property string caption
    property color valueColor: Theme.ink
    compact: true

    KitText {
        width: parent.width
        text: tile.title
        font: Typography.caption
        color: Theme.muted
        elide: Text.ElideRight
    }
    Item { width: 1; height: 2 }
    KitText {
        objectName: "value"
        width: parent.width
        text: tile.value
        font: Typography.system(15, "medium", "monospaced")
        color: tile.valueColor
        elide: Text.ElideRight
    }
    Item { width: 1; height: 2 }
    KitText {
        width: parent.width
        text: tile.caption
        font: Typography.captionFont(10)
        color: Theme.quiet
        elide: Text.ElideRight
    }
}
