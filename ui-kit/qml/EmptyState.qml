import QtQuick
import Sorvi.Kit

// A placeholder for an empty list: symbol, title and a centred subtitle that wraps.
Item {
    id: empty
    property string title
    property string subtitle
    property string systemImage
    implicitHeight: Math.max(120, column.implicitHeight)
    implicitWidth: column.implicitWidth

    Column {
        id: column
        anchors.centerIn: parent
        width: Math.min(empty.width, Math.max(titleText.implicitWidth, 1) + 400)
        spacing: 8
        SymbolIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            symbol: empty.systemImage
            size: 26
            color: Theme.quiet
        }
        KitText {
            id: titleText
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: empty.title
            font: Typography.bodyStrong
            color: Theme.ink
            wrapMode: Text.Wrap
        }
        KitText {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: empty.subtitle
            font: Typography.caption
            color: Theme.muted
            wrapMode: Text.Wrap
        }
    }
}
