import QtQuick
import Sorvi.Kit

// One cleanup-history event: the feature's symbol and name, the detail line, when, and what it
// freed (or its estimate).
Panel {
    id: rowPanel
    // {id, symbol, name, detail, time, amount, observed}
    property var row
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
            KitText {
                objectName: "eventName"
                width: parent.width
                text: rowPanel.row.name
                font: Typography.system(12, "semibold", "default")
                color: Theme.ink
                elide: Text.ElideRight
            }
            KitText {
                objectName: "eventDetail"
                width: parent.width
                text: rowPanel.row.detail
                font: Typography.caption
                color: Theme.muted
                wrapMode: Text.WordWrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
        }
        Column {
            id: figures
            spacing: 2
            anchors.verticalCenter: parent.verticalCenter
            KitText {
                anchors.right: parent.right
                text: rowPanel.row.time
                font: Typography.captionFont(10)
                color: Theme.quiet
            }
            KitText {
                objectName: "eventAmount"
                anchors.right: parent.right
                text: rowPanel.row.amount
                font: rowPanel.row.observed ? Typography.system(12, "semibold", "default") : Typography.captionFont(10)
                color: rowPanel.row.observed ? Theme.accent : Theme.quiet
            }
        }
    }
}
