import QtQuick
import QtQuick.Controls.Basic
import Sorvi.Kit
import Sorvi.Optimize

// The sheet in which the steps a run must skip are ticked, 620 by 560, shown while the model
// asks for it (bind `visible`). It edits the model's working copy (loaded from the list when the
// sheet was opened) and writes it only on Save (Return when no button has the focus); Cancel
// (Escape) closes it without writing. A list that cannot be read, or a save that failed, shows
// its error here, and the sheet stays open.
ModalSheet {
    id: sheet
    required property OptimizeModel pageModel

    sheetWidth: 620
    sheetHeight: 560
    contentPadding: 0
    defaultButton: saveButton
    cancelButton: cancelAction

    Rectangle {
        objectName: "safeguardSheet"
        width: sheet.bodyWidth
        height: sheet.bodyHeight
        radius: 12
        color: Theme.background

        Column {
            id: header
            x: 22
            y: 22
            width: parent.width - 44
            spacing: 4
            KitText {
                text: sheet.pageModel.texts.safeguards
                font.pixelSize: 20
                font.weight: Font.DemiBold
                color: Theme.ink
            }
            KitText {
                width: parent.width
                wrapMode: Text.Wrap
                color: Theme.muted
                font.pixelSize: 13
                text: sheet.pageModel.texts.sheetExplanation
            }
        }

        ScrollView {
            id: scroller
            x: 22
            y: header.y + header.height + 16
            width: parent.width - 44
            height: footer.y - y - 16
            clip: true
            Column {
                width: scroller.availableWidth
                spacing: 8
                Repeater {
                    model: sheet.pageModel.safeguardOptions
                    // The delegate reads the sheet by id (no bound component behaviour before Qt 6.5).
                    // qmllint disable unqualified
                    NativeListRow {
                        id: option
                        required property var modelData
                        width: parent.width
                        verticalPadding: 8
                        KitButton {
                            objectName: "safeguard-" + option.modelData.id
                            width: parent.width
                            implicitHeight: contentItem.implicitHeight
                            padding: 0
                            focusRingRadius: 6
                            Accessible.name: option.modelData.title
                            Accessible.role: Accessible.CheckBox
                            Accessible.checkable: true
                            Accessible.checked: option.modelData.checked
                            contentItem: Row {
                                spacing: 10
                                SelectionMark {
                                    objectName: "mark"
                                    isOn: option.modelData.checked
                                    size: 14
                                    y: 2
                                }
                                Column {
                                    width: option.width - 28 - 24
                                    spacing: 2
                                    KitText {
                                        width: parent.width
                                        text: option.modelData.title
                                        font.pixelSize: 13
                                        font.weight: Font.DemiBold
                                        color: Theme.ink
                                        wrapMode: Text.Wrap
                                    }
                                    KitText {
                                        width: parent.width
                                        text: option.modelData.detail
                                        font.pixelSize: 12
                                        color: Theme.muted
                                        wrapMode: Text.Wrap
                                    }
                                }
                            }
                            onClicked: sheet.pageModel.toggleSafeguard(option.modelData.id)
                        }
                    }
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
                objectName: "customKeysLine"
                width: parent.width
                visible: sheet.pageModel.customKeysLine.length > 0
                text: sheet.pageModel.customKeysLine
                font.pixelSize: 12
                color: Theme.muted
                wrapMode: Text.Wrap
            }
            KitText {
                objectName: "safeguardError"
                width: parent.width
                visible: sheet.pageModel.safeguardError.length > 0
                text: sheet.pageModel.safeguardError
                font: Typography.caption
                color: Theme.danger
                wrapMode: Text.Wrap
            }
            Item {
                width: parent.width
                height: saveButton.implicitHeight
                ActionButton {
                    objectName: "restoreDefaultsButton"
                    text: sheet.pageModel.texts.restoreDefaults
                    onClicked: sheet.pageModel.restoreDefaults()
                }
                Row {
                    anchors.right: parent.right
                    spacing: 8
                    ActionButton {
                        id: cancelAction
                        objectName: "cancelButton"
                        text: sheet.pageModel.texts.cancel
                        onClicked: sheet.pageModel.cancelSafeguards()
                    }
                    ActionButton {
                        id: saveButton
                        kind: "prominent"
                        objectName: "saveButton"
                        text: sheet.pageModel.texts.save
                        enabled: sheet.pageModel.canSaveSafeguards
                        onClicked: sheet.pageModel.saveSafeguards()
                    }
                }
            }
        }
    }
}
