import QtQuick
import Sorvi.Kit
import Sorvi.EditorChats

// What the last deletion freed, with the database's size now; OK dismisses it.
Panel {
    id: banner
    required property CursorChatsPageState pageState
    signal dismissed()

    compact: true
    Item {
        width: parent.width
        implicitHeight: Math.max(36, lines.implicitHeight, ok.implicitHeight)
        Rectangle {
            id: badge
            width: 36
            height: 36
            radius: 18
            anchors.verticalCenter: parent.verticalCenter
            color: Theme.successSoft
            SymbolIcon {
                anchors.centerIn: parent
                symbol: "checkmark"
                size: 15
                font.weight: Font.Bold
                color: Theme.success
            }
        }
        Column {
            id: lines
            x: badge.width + 12
            width: parent.width - x - ok.width - 24
            anchors.verticalCenter: parent.verticalCenter
            spacing: 3
            KitText {
                objectName: "deletedLine"
                width: parent.width
                text: banner.pageState.deletedLine
                font: Typography.system(14, "semibold", "default")
                color: Theme.ink
                wrapMode: Text.Wrap
            }
            KitText {
                objectName: "deletedNowTakes"
                width: parent.width
                visible: text !== ""
                text: banner.pageState.nowTakes
                font: Typography.caption
                color: Theme.muted
                wrapMode: Text.Wrap
            }
        }
        ActionButton {
            id: ok
            objectName: "deletedOk"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            text: banner.pageState.texts.ok
            onClicked: banner.dismissed()
        }
    }
}
