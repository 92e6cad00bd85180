import QtQuick
import Sorvi.Kit

// Asks before a process is force quit. Open exactly while the page model holds a target;
// Escape, a click outside or Cancel clear the target, and Force Quit ends the process.
ConfirmationDialog {
    id: dialog
    property var pageModel
    objectName: "forceQuitDialog"
    visible: pageModel ? pageModel.forceQuitPending : false
    width: 380
    padding: 24
    title: dialog.pageModel ? dialog.pageModel.texts.confirmationTitle : ""
    message: dialog.pageModel ? dialog.pageModel.forceQuitMessage : ""
    cancelTitle: dialog.pageModel ? dialog.pageModel.texts.cancelButton : ""
    confirmTitle: dialog.pageModel ? dialog.pageModel.texts.confirmButton : ""
    messageObjectName: "forceQuitMessage"
    cancelObjectName: "cancelForceQuit"
    confirmObjectName: "confirmForceQuit"
    onConfirmed: dialog.pageModel.confirmForceQuit()
    onCancelled: if (dialog.pageModel && dialog.pageModel.forceQuitPending) dialog.pageModel.cancelForceQuit()
}
