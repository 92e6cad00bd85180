import QtQuick
import QtQuick.Controls.Basic
import Sorvi.Kit

// Asks before a process is force quit. Open exactly while the page model holds a target;
// Escape, a click outside or Cancel clear the target, and Force Quit ends the process.
Popup {
    id: dialog
    property var pageModel
    objectName: "forceQuitDialog"
    modal: true
    focus: true
    visible: pageModel ? pageModel.forceQuitPending : false
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    anchors.centerIn: Overlay.overlay
    width: 380
    padding: 24
    onClosed: if (pageModel && pageModel.forceQuitPending) pageModel.cancelForceQuit()

    background: Surface { role: "panel"; cornerRadius: 12; color: Theme.surface }
    contentItem: Column {
        width: dialog.availableWidth
        spacing: 12
        KitText {
            width: parent.width
            text: dialog.pageModel ? dialog.pageModel.texts.confirmationTitle : ""
            font: Typography.bodyStrong
            color: Theme.ink
            wrapMode: Text.Wrap
        }
        KitText {
            objectName: "forceQuitMessage"
            width: parent.width
            text: dialog.pageModel ? dialog.pageModel.forceQuitMessage : ""
            font: Typography.body
            color: Theme.muted
            wrapMode: Text.Wrap
        }
        Row {
            anchors.right: parent.right
            spacing: 8
            topPadding: 8
            QuietButton {
                objectName: "cancelForceQuit"
                text: dialog.pageModel ? dialog.pageModel.texts.cancelButton : ""
                onClicked: dialog.pageModel.cancelForceQuit()
            }
            DestructiveButton {
                objectName: "confirmForceQuit"
                text: dialog.pageModel ? dialog.pageModel.texts.confirmButton : ""
                onClicked: dialog.pageModel.confirmForceQuit()
            }
        }
    }
}
