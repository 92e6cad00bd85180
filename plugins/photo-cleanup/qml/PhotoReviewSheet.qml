import QtQuick
import QtQuick.Controls.Basic
import Sorvi.Kit
import Sorvi.PhotoCleanup

// The one-by-one review of a category, shown while the model holds a review: the photo under
// review with Remove and Keep (the arrow keys too), undo, and Done, which ends the review.
Popup {
    id: sheet
    required property PhotoCleanupModel model
    readonly property var texts: sheet.model.texts
    readonly property var review: sheet.model.review
    readonly property var current: sheet.review.items !== undefined && sheet.review.index < sheet.review.count
                                   ? sheet.review.items[sheet.review.index] : null

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    focus: true
    visible: sheet.model.hasReview
    closePolicy: Popup.NoAutoClose
    width: parent ? Math.min(720, parent.width - 40) : 720
    height: parent ? Math.min(560, parent.height - 40) : 560
    padding: 20
    background: Surface { role: "panel"; cornerRadius: 12; color: Theme.surface }

    FocusScope {
        anchors.fill: parent
        focus: true
        Keys.onLeftPressed: sheet.model.decide(true)
        Keys.onRightPressed: sheet.model.decide(false)
        Keys.onEscapePressed: sheet.model.stopReview()
        Keys.onReturnPressed: sheet.model.stopReview()
        Column {
            anchors.fill: parent
            spacing: 12
            Rectangle {
                width: parent.width
                height: parent.height - buttons.height - 12
                radius: 12
                color: Qt.rgba(0.08, 0.08, 0.08, 1)
                clip: true
                PhotoImage {
                    anchors.fill: parent
                    pageModel: sheet.model
                    photoId: sheet.current ? sheet.current.id : ""
                    pixels: 1400
                    fill: false
                    isLarge: true
                }
            }
            Row {
                id: buttons
                anchors.right: parent.right
                spacing: 10
                ActionButton { objectName: "reviewUndo"; systemImage: "arrow.counterclockwise"; enabled: sheet.review.historyCount > 0; onClicked: sheet.model.undo() }
                ActionButton { objectName: "reviewRemove"; systemImage: "trash"; enabled: sheet.current !== null; onClicked: sheet.model.decide(true) }
                ActionButton { objectName: "reviewKeep"; systemImage: "checkmark"; enabled: sheet.current !== null; onClicked: sheet.model.decide(false) }
                ActionButton { objectName: "reviewDone"; kind: "prominent"; text: sheet.texts.done; onClicked: sheet.model.stopReview() }
            }
        }
    }
}
