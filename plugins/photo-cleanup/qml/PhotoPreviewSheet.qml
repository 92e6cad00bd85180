import QtQuick
import QtQuick.Controls.Basic
import Sorvi.Kit
import Sorvi.PhotoCleanup

// The large preview of one photo (1600 pixels, fitted) with its details and Done. Return and
// Escape close it, as Done does.
Popup {
    id: sheet
    required property PhotoCleanupModel model
    readonly property var texts: sheet.model.texts
    // The photo ({id, …}) or null.
    property var item: null
    signal closeRequested()

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    focus: true
    closePolicy: Popup.NoAutoClose
    width: parent ? Math.min(760, parent.width - 20) : 760
    height: parent ? Math.min(620, parent.height - 20) : 620
    padding: 20
    background: Rectangle { radius: 12; color: Theme.surface; border.width: 0.75; border.color: Theme.line }

    FocusScope {
        anchors.fill: parent
        focus: true
        Keys.onEscapePressed: sheet.closeRequested()
        Keys.onReturnPressed: sheet.closeRequested()
        Keys.onEnterPressed: sheet.closeRequested()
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
                    focus: true
                    text: sheet.texts.done
                    onClicked: sheet.closeRequested()
                }
            }
        }
    }
}
