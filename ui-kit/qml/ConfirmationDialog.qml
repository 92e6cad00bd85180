import QtQuick
import Sorvi.Kit

// The kit's one confirmation: a modal sheet with a title, a message, Cancel and the confirming
// button. Its texts are the caller's (from its tested texts). Escape, a click outside and Cancel
// report `cancelled`; the confirming button reports `confirmed`. Without a cancel title it is an
// alert with one button. Return presses the focused button; with none focused, the confirming
// button when it is a plain ("prominent") one, else Cancel: a removal is never confirmed by a
// stray Return. The caller opens and closes it (bind `visible` or call open/close); the dialog
// never acts.
ModalSheet {
    id: dialog
    property string title
    property string message
    property string confirmTitle
    property string cancelTitle
    // "destructive" for a removal, "prominent" for a plain acknowledgement or choice.
    property string confirmKind: "destructive"
    property bool confirmEnabled: true
    // Names of the parts for tests and automation.
    property string titleObjectName: "confirmationTitle"
    property string messageObjectName: "confirmationMessage"
    property string confirmObjectName: "confirmButton"
    property string cancelObjectName: "cancelButton"

    signal confirmed()
    signal cancelled()

    visible: false
    sheetWidth: parent ? Math.min(420, parent.width - 80) : 420
    contentPadding: 20
    defaultButton: dialog.confirmKind === "destructive" && cancelAction.visible ? cancelAction : confirmAction
    hasCancelButton: true
    onEscapePressed: dialog.cancel()
    onOutsideClicked: dialog.cancel()
    // Closing by Escape or outside click is a cancel; the buttons close after reporting.
    property bool answered: false
    onAboutToShow: answered = false
    onClosed: if (!answered) cancelled()

    function cancel() {
        dialog.answered = true
        dialog.cancelled()
        dialog.close()
    }

    Column {
        width: dialog.bodyWidth
        spacing: 12
        KitText {
            objectName: dialog.titleObjectName
            width: parent.width
            text: dialog.title
            font: Typography.sectionTitle
            color: Theme.ink
            wrapMode: Text.Wrap
        }
        KitText {
            objectName: dialog.messageObjectName
            width: parent.width
            visible: text !== ""
            text: dialog.message
            font: Typography.body
            color: Theme.muted
            wrapMode: Text.Wrap
        }
        Row {
            anchors.right: parent.right
            spacing: 10
            ActionButton {
                id: cancelAction
                objectName: dialog.cancelObjectName
                visible: dialog.cancelTitle !== ""
                text: dialog.cancelTitle
                onClicked: dialog.cancel()
            }
            ActionButton {
                id: confirmAction
                objectName: dialog.confirmObjectName
                kind: dialog.confirmKind
                text: dialog.confirmTitle
                enabled: dialog.confirmEnabled
                onClicked: {
                    dialog.answered = true
                    dialog.confirmed()
                    dialog.close()
                }
            }
        }
    }
}
