import QtQuick
import Sorvi.Kit

// One location that grew: its kind's symbol, name (with the New tag), path, growth and size.
Panel {
    id: rowPanel
    // {key, name, path, symbol, isNew, growth, current}
    property var row
    property string newTag
    compact: true

    Row {
        id: line
        width: parent.width
        spacing: 10
        SymbolIcon {
            width: 20
            symbol: rowPanel.row.symbol
            size: 14
            color: Theme.accent
            anchors.verticalCenter: parent.verticalCenter
        }
        Column {
            width: line.width - 20 - figures.width - 2 * line.spacing
            spacing: 2
            anchors.verticalCenter: parent.verticalCenter
            Row {
                width: parent.width
                spacing: 6
                KitText {
                    objectName: "growthName"
                    width: Math.min(implicitWidth, parent.width - (newTagText.visible ? newTagText.width + 6 : 0))
                    text: rowPanel.row.name
                    font: Typography.system(12, "semibold", "default")
                    color: Theme.ink
                    elide: Text.ElideRight
                }
                KitText {
                    id: newTagText
                    objectName: "newTag"
                    visible: rowPanel.row.isNew
                    text: rowPanel.newTag
                    font: Typography.captionFont(10)
                    color: Theme.amber
                    anchors.baseline: parent.children[0].baseline
                }
            }
            KitText {
                width: parent.width
                text: rowPanel.row.path
                font: Typography.system(10.5, "regular", "monospaced")
                color: Theme.muted
                elide: Text.ElideMiddle
            }
        }
        Column {
            id: figures
            spacing: 2
            anchors.verticalCenter: parent.verticalCenter
            KitText {
                objectName: "growthFigure"
                anchors.right: parent.right
                text: rowPanel.row.growth
                font: Typography.system(12, "semibold", "default")
                color: Theme.danger
            }
            KitText {
                anchors.right: parent.right
                text: rowPanel.row.current
                font: Typography.captionFont(10)
                color: Theme.quiet
            }
        }
    }
}
