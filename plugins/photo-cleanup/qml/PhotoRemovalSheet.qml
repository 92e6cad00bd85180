import QtQuick
import QtQuick.Controls.Basic
import Sorvi.Kit
import Sorvi.PhotoCleanup

// The confirmation before marked photos go: how many and about how much, the breakdown by
// category, where they go (the Trash for files, Recently Deleted for a photo library), Cancel
// (Escape) and the confirming button (Return, unless another button has the focus). It follows
// the model while open.
ModalSheet {
    id: sheet
    required property PhotoCleanupModel model
    readonly property var texts: sheet.model.texts
    readonly property var info: sheet.model.removalSheet
    signal confirmRequested()
    signal cancelRequested()

    visible: false
    sheetWidth: 440
    defaultButton: confirmAction
    cancelButton: cancelAction

    FocusScope {
        width: sheet.bodyWidth
        implicitHeight: column.implicitHeight
        height: implicitHeight
        focus: true
        Column {
            id: column
            width: parent.width
            spacing: 16

            Row {
                spacing: 12
                Rectangle {
                    width: 44
                    height: 44
                    radius: 12
                    color: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.1)
                    SymbolIcon { anchors.centerIn: parent; symbol: sheet.info.icon; size: 22; color: Theme.accent }
                }
                Column {
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 3
                    KitText {
                        objectName: "removalTitle"
                        text: sheet.info.title
                        font: Typography.system(17, "semibold", "default")
                        color: Theme.ink
                    }
                    KitText {
                        objectName: "removalAbout"
                        visible: text !== ""
                        text: sheet.info.aboutLine
                        font: Typography.caption
                        color: Theme.muted
                    }
                }
            }

            Surface {
                role: "row"
                cornerRadius: 10
                width: parent.width
                height: rows.implicitHeight + 24
                visible: sheet.info.rows.length > 0
                Column {
                    id: rows
                    x: 12
                    y: 12
                    width: parent.width - 24
                    spacing: 6
                    Repeater {
                        model: sheet.info.rows
                        // The delegate reads the view around it by id (no bound component behaviour in this Qt).
                        // qmllint disable unqualified
                        Item {
                            id: breakdownRow
                            required property var modelData
                            objectName: "removalRow"
                            width: rows.width
                            height: rowTitle.implicitHeight
                            Row {
                                spacing: 6
                                SymbolIcon { symbol: breakdownRow.modelData.symbol; size: 12; color: Theme.ink; anchors.verticalCenter: parent.verticalCenter }
                                KitText { id: rowTitle; text: breakdownRow.modelData.title; font: Typography.bodyFont(13); color: Theme.ink }
                            }
                            KitText {
                                anchors.right: parent.right
                                text: breakdownRow.modelData.count
                                font: Typography.system(13, "semibold", "default")
                                color: Theme.ink
                            }
                        }
                    }
                }
            }

            KitText {
                objectName: "removalExplanation"
                width: parent.width
                text: sheet.info.explanation
                font: Typography.caption
                color: Theme.muted
                wrapMode: Text.Wrap
            }

            Row {
                anchors.right: parent.right
                spacing: 10
                ActionButton {
                    id: cancelAction
                    objectName: "removalCancel"
                    kind: "quiet"
                    text: sheet.texts.cancel
                    onClicked: sheet.cancelRequested()
                }
                ActionButton {
                    id: confirmAction
                    objectName: "removalConfirm"
                    kind: "prominent"
                    focus: true
                    text: sheet.info.confirmTitle
                    onClicked: sheet.confirmRequested()
                }
            }
        }
    }
}
