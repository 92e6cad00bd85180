import QtQuick
import QtQuick.Controls.Basic
import Sorvi.Kit

// The sheet in which the protection list is edited, 680 by 520: loads the list when shown,
// warns when the file cannot be read, offers the defaults, and saves through the protection-list
// service of the plugin context it serves. Saving an empty list or one without a default
// pattern asks first. Emits dismissRequested on Cancel (also Escape) and after a successful
// save; Return saves unless the text has the focus. A click outside keeps the edits.
ModalSheet {
    id: sheet
    // The home folder whose list is edited (injected; the application passes the user's home).
    property alias homePath: editor.homePath
    // The service the list is read and written through: the page model's, from its plugin
    // context (the settings page: the application's). Set when the sheet is made.
    property alias service: editor.service
    property ProtectionListEditor editor: ProtectionListEditor {
        id: editor
        english: Localization.english
    }
    signal dismissRequested()

    sheetWidth: 680
    sheetHeight: 520
    contentPadding: 0
    defaultButton: saveButton
    cancelButton: cancelAction
    onAboutToShow: editor.load()

    function save() {
        if (editor.save())
            dismissRequested()
    }

    Rectangle {
        width: sheet.bodyWidth
        height: sheet.bodyHeight
        radius: 12
        color: Theme.canvas

        Column {
            id: header
            x: 22
            y: 22
            width: parent.width - 44
            spacing: 4
            KitText { text: Localization.english ? "Protection List" : "保护名单"; font.pixelSize: 20; font.weight: Font.DemiBold }
            KitText {
                width: parent.width
                wrapMode: Text.Wrap
                color: Theme.muted
                font.pixelSize: 13
                text: Localization.english
                      ? "Use one path or rule per line. After saving, every cleanup feature skips these locations, including the command line and Agent Tools."
                      : "每行一个路径或规则。保存后，所有清理功能都会跳过这些位置，包括命令行与编程助手工具。"
            }
            KitText {
                objectName: "unreadableWarning"
                width: parent.width
                visible: editor.readError.length > 0
                text: editor.unreadableWarning
                font: Typography.caption
                color: Theme.danger
                wrapMode: Text.Wrap
            }
        }
        Surface {
            id: field
            role: "field"
            x: 22
            y: header.y + header.height + 16
            width: parent.width - 44
            height: footer.y - y - 16
            // The text shows the kit's ring while it edits, as every text field does.
            FocusRing { target: textArea; cornerRadius: 8 }
            ScrollView {
                anchors.fill: parent
                anchors.margins: 10
                TextArea {
                    id: textArea
                    objectName: "editorText"
                    text: editor.text
                    onTextChanged: editor.text = text
                    font.family: "monospace"
                    font.pixelSize: 12
                    color: Theme.ink
                    wrapMode: TextEdit.NoWrap
                    textFormat: TextEdit.PlainText
                    background: Item {}
                    // Tab moves on to the buttons: a list of paths has no use for tabs.
                    Keys.onTabPressed: (event) => sheet.moveFocus(!(event.modifiers & Qt.ShiftModifier))
                    Keys.onBacktabPressed: sheet.moveFocus(false)
                }
            }
        }
        Column {
            id: footer
            x: 22
            width: parent.width - 44
            y: parent.height - 22 - height
            spacing: 8
            KitText {
                objectName: "errorMessage"
                width: parent.width
                visible: editor.errorMessage.length > 0
                text: editor.errorMessage
                font: Typography.caption
                color: Theme.danger
                wrapMode: Text.Wrap
            }
            Row {
                objectName: "confirmation"
                width: parent.width
                visible: editor.confirmation.length > 0
                spacing: 8
                KitText {
                    width: parent.width - confirmButton.width - keepButton.width - 16
                    anchors.verticalCenter: parent.verticalCenter
                    text: editor.confirmation
                    font: Typography.caption
                    color: Theme.amber
                    wrapMode: Text.Wrap
                }
                ActionButton {
                    id: keepButton
                    objectName: "keepEditingButton"
                    text: Localization.english ? "Keep Editing" : "继续编辑"
                    onClicked: editor.cancelConfirmation()
                }
                ActionButton {
                    kind: "destructive"
                    id: confirmButton
                    objectName: "confirmSaveButton"
                    text: Localization.english ? "Save Anyway" : "仍然保存"
                    onClicked: if (editor.confirmSave()) sheet.dismissRequested()
                }
            }
            Item {
                width: parent.width
                height: saveButton.implicitHeight
                ActionButton {
                    objectName: "restoreDefaultsButton"
                    text: Localization.english ? "Restore Defaults" : "恢复默认"
                    onClicked: editor.restoreDefaults()
                }
                Row {
                    anchors.right: parent.right
                    spacing: 8
                    ActionButton {
                        id: cancelAction
                        objectName: "cancelButton"
                        text: Localization.english ? "Cancel" : "取消"
                        onClicked: sheet.dismissRequested()
                    }
                    ActionButton {
                        kind: "prominent"
                        id: saveButton
                        objectName: "saveButton"
                        text: Localization.english ? "Save" : "保存"
                        enabled: editor.saveEnabled
                        onClicked: sheet.save()
                    }
                }
            }
        }
    }
}
