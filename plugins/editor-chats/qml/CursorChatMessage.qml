import QtQuick
import Sorvi.Kit

// One message of the selected conversation: who spoke, then the text (selectable, wrapping) or,
// for a tool call, only the tool's name.
Rectangle {
    id: message
    property string speaker
    property bool isUser: false
    property string toolName
    property string text
    readonly property bool isTool: toolName !== ""

    implicitHeight: column.implicitHeight + 2 * (isTool ? 5 : 8)
    radius: 8
    color: isUser ? Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.08)
                  : Qt.rgba(Theme.field.r, Theme.field.g, Theme.field.b, isTool ? 0.5 : 1)

    Column {
        id: column
        x: 10
        y: message.isTool ? 5 : 8
        width: message.width - 20
        spacing: 4
        KitText {
            text: message.speaker
            font: Typography.system(10.5, "semibold", "default")
            color: message.isUser ? Theme.accent : Theme.quiet
        }
        Row {
            visible: message.isTool
            spacing: 5
            SymbolIcon {
                symbol: "wrench.and.screwdriver"
                size: 11
                color: Theme.muted
                anchors.verticalCenter: parent.verticalCenter
            }
            KitText {
                objectName: "toolName"
                text: message.toolName
                font: Typography.system(11, "regular", "monospaced")
                color: Theme.muted
                anchors.verticalCenter: parent.verticalCenter
            }
        }
        TextEdit {
            objectName: "messageText"
            visible: !message.isTool
            width: parent.width
            readOnly: true
            selectByMouse: true
            activeFocusOnTab: false
            textFormat: TextEdit.PlainText
            wrapMode: TextEdit.Wrap
            text: message.text
            font: Typography.bodyFont(12.5)
            color: Theme.ink
            selectionColor: Theme.selectedRow
            selectedTextColor: Theme.ink
        }
    }
}
