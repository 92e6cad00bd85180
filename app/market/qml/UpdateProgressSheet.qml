import QtQuick
import QtQuick.Controls.Basic
import Sorvi.Kit
import Sorvi.Market

// Delegates read the sheet by id (no bound component behaviour before Qt 6.5).
// qmllint disable unqualified
// Follows one self-update from download to relaunch: the model's updateSheet gives the spinner
// or symbol, the heading, the detail, the download's bar and per-cent text and the buttons for
// the installer's state; each button runs the model's action of that name. Outside the panel
// nothing reacts; the sheet closes when the model stops showing it.
ModalSheet {
    id: sheet
    required property var appModel
    // Read again when the language changes: the model picks the texts when it is read.
    readonly property var shown: {
        Localization.english
        return appModel.updates.updateSheet || ({})
    }
    readonly property var buttons: shown.buttons || []

    sheetWidth: 380
    hasCancelButton: false
    hasDefaultButton: false

    Column {
        objectName: "updateSheetContent"
        width: parent.width
        topPadding: 8
        bottomPadding: 8
        spacing: 24

        Column {
            width: parent.width
            spacing: sheet.shown.indicator === "spinner" ? 16 : 12
            visible: sheet.shown.indicator !== undefined && sheet.shown.indicator !== "none"
            BusyIndicator {
                objectName: "updateSpinner"
                anchors.horizontalCenter: parent.horizontalCenter
                visible: sheet.shown.indicator === "spinner"
                running: visible
                implicitWidth: 32
                implicitHeight: 32
            }
            SymbolIcon {
                objectName: "updateSymbol"
                anchors.horizontalCenter: parent.horizontalCenter
                visible: sheet.shown.indicator === "symbol"
                symbol: sheet.shown.symbol || ""
                size: 36
                color: sheet.shown.symbolRole === "amber" ? Theme.amber : Theme.success
            }
            KitText {
                objectName: "updateHeading"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: sheet.shown.heading || ""
                font: Typography.system(15, "semibold", "default")
                color: Theme.ink
                wrapMode: Text.Wrap
            }
            Rectangle {
                objectName: "updateProgressBar"
                visible: sheet.shown.showsProgress === true
                width: parent.width
                height: 6
                radius: 3
                color: Qt.rgba(Theme.quiet.r, Theme.quiet.g, Theme.quiet.b, 0.25)
                Rectangle {
                    width: parent.width * (sheet.shown.progress || 0)
                    height: parent.height
                    radius: 3
                    color: Theme.accent
                }
            }
            KitText {
                objectName: "updatePercent"
                visible: sheet.shown.showsProgress === true
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: sheet.shown.percentText || ""
                font: Typography.system(13, "regular", "monospaced")
                color: Theme.muted
            }
            KitText {
                objectName: "updateDetail"
                visible: text.length > 0
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: sheet.shown.detail || ""
                font: Typography.system(13, "regular", "default")
                color: Theme.muted
                wrapMode: Text.Wrap
            }
        }
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 12
            visible: sheet.buttons.length > 0
            Repeater {
                model: sheet.buttons
                delegate: ActionButton {
                    id: updateButton
                    required property var modelData
                    objectName: "update-" + modelData.action
                    text: modelData.title
                    kind: modelData.prominent === true ? "prominent" : "quiet"
                    onClicked: sheet.appModel.updates.runUpdateSheetAction(modelData.action)
                    // Escape presses the button that leaves the update as it is.
                    Component.onCompleted: if (modelData.isCancel === true) sheet.cancelButton = updateButton
                }
            }
        }
    }
}
