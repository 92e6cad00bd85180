import QtQuick
import Sorvi.Kit

// What the last move to the Trash did: a check mark when sessions moved, else an exclamation
// mark; the headline and one line per reason why sessions stayed; OK dismisses it.
Panel {
    id: banner
    property bool isSuccess: false
    property string headline
    property var lines: []
    property string okTitle
    signal dismissed()

    compact: true

    Item {
        width: parent.width
        implicitHeight: Math.max(34, texts.implicitHeight, ok.implicitHeight)
        Rectangle {
            id: icon
            width: 34
            height: 34
            radius: 17
            anchors.verticalCenter: parent.verticalCenter
            color: banner.isSuccess ? Theme.successSoft : Theme.amberSoft
            SymbolIcon {
                anchors.centerIn: parent
                symbol: banner.isSuccess ? "checkmark" : "exclamationmark"
                size: 14
                font.weight: Font.Bold
                color: banner.isSuccess ? Theme.success : Theme.amber
            }
        }
        Column {
            id: texts
            x: icon.width + 12
            width: parent.width - x - ok.width - 24
            anchors.verticalCenter: parent.verticalCenter
            spacing: 3
            KitText {
                objectName: "resultHeadline"
                width: parent.width
                text: banner.headline
                font: Typography.system(13.5, "semibold", "default")
                color: Theme.ink
                wrapMode: Text.Wrap
            }
            Repeater {
                model: banner.lines
                delegate: KitText {
                    required property string modelData
                    objectName: "resultLine"
                    width: parent ? parent.width : 0
                    text: modelData
                    font: Typography.caption
                    color: Theme.muted
                    wrapMode: Text.Wrap
                }
            }
        }
        ActionButton {
            id: ok
            objectName: "resultOk"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            text: banner.okTitle
            onClicked: banner.dismissed()
        }
    }
}
