import QtQuick
import Sorvi.Kit

// One row that is never cleaned automatically: its name and why it is shown.
Item {
    id: row
    property string name
    property string detail
    implicitHeight: content.implicitHeight + 12

    Row {
        id: content
        x: 8
        y: 6
        width: row.width - 16
        spacing: 10
        SymbolIcon { symbol: "pause.circle"; size: 14; color: Theme.quiet; anchors.verticalCenter: parent.verticalCenter }
        Column {
            width: content.width - 24
            spacing: 2
            KitText {
                width: parent.width
                text: row.name
                elide: Text.ElideMiddle
                font: Qt.font({ family: Typography.bodyStrong.family, pixelSize: 12, weight: Typography.bodyStrong.weight })
            }
            KitText {
                width: parent.width
                text: row.detail
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                font: Qt.font({ family: Typography.caption.family, pixelSize: 10.5 })
                color: Theme.muted
            }
        }
    }
}
