import QtQuick
import Sorvi.Kit

// A failure text above the overview, in full.
Panel {
    id: notice
    property string message

    compact: true
    Row {
        width: parent.width
        spacing: 12
        SymbolIcon { symbol: "exclamationmark.triangle.fill"; size: 13; color: Theme.danger }
        KitText {
            objectName: "chatsNoticeText"
            width: parent.width - 30
            text: notice.message
            font: Typography.bodyFont(12.5)
            color: Theme.ink
            wrapMode: Text.Wrap
        }
    }
}
