import QtQuick
import QtQuick.Controls.Basic
import Sorvi.Kit
import Sorvi.PhotoCleanup

// The large preview of one photo (1600 pixels, fitted) with its details and Done. Return and
// Escape close it, as Done does (Return presses another button that has the focus).
ModalSheet {
    id: sheet
    required property PhotoCleanupModel model
    readonly property var texts: sheet.model.texts
    // The photo ({id, …}) or null.
    property var item: null
    signal closeRequested()

    visible: false
    sheetWidth: Math.min(760, width - 20)
    sheetHeight: Math.min(620, height - 20)
    contentPadding: 20
    defaultButton: doneButton
    cancelButton: doneButton

    FocusScope {
        width: sheet.bodyWidth
        height: sheet.bodyHeight
        focus: true
        Column {
            anchors.fill: parent
            spacing: 14
            Rectangle {
                width: parent.width
                height: parent.height - detailsRow.height - 14
                radius: 12
                color: Qt.rgba(0.08, 0.08, 0.08, 1)
                clip: true
                PhotoImage {
                    anchors.fill: parent
                    pageModel: sheet.model
                    photoId: sheet.item ? sheet.item.id : ""
                    pixels: 1600
                    fill: false
                    isLarge: true
                }
            }
            Item {
                id: detailsRow
                width: parent.width
                height: Math.max(detailsColumn.implicitHeight, doneButton.implicitHeight)
                PhotoDetails {
                    id: detailsColumn
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - doneButton.width - 16
                    model: sheet.model
                    photoId: sheet.item ? sheet.item.id : ""
                }
                ActionButton {
                    id: doneButton
                    objectName: "previewDone"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    kind: "prominent"
                    text: sheet.texts.done
                    onClicked: sheet.closeRequested()
                }
            }
        }
    }
}
