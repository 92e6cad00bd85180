import QtQuick
import Sorvi.Kit
import Sorvi.Market

// Asks before a feature is removed, with the choice to delete its settings and data too
// (unticked each time the sheet is shown). Remove has no Return shortcut; Escape, Cancel and
// a click outside cancel.
ModalSheet {
    id: sheet
    property var plugin: ({})
    property bool deleteData: false
    readonly property bool english: Localization.english
    readonly property var t: MarketRules.texts(english)
    signal confirmRequested(bool deleteData)
    signal cancelRequested()

    sheetWidth: 420
    hasDefaultButton: false
    // Escape presses Cancel, and the sheet opens on it: a bare Return cancels too.
    cancelButton: cancelAction
    onOutsideClicked: cancelRequested()

    Column {
        width: parent.width
        spacing: 14
        KitText {
            objectName: "removalTitle"
            width: parent.width
            text: MarketRules.removalTitle(sheet.plugin, sheet.english)
            font: Typography.system(16, "semibold", "default")
            color: Theme.ink
            wrapMode: Text.Wrap
        }
        KitText {
            width: parent.width
            text: sheet.t.removalExplanation
            font: Typography.body
            color: Theme.muted
            wrapMode: Text.Wrap
        }
        KitButton {
            id: deleteDataRow
            objectName: "deleteDataRow"
            implicitWidth: implicitContentWidth
            implicitHeight: implicitContentHeight
            focusRingRadius: 4
            Accessible.role: Accessible.CheckBox
            Accessible.name: sheet.t.deleteDataCheckbox
            Accessible.checked: sheet.deleteData
            onClicked: sheet.deleteData = !sheet.deleteData
            contentItem: Row {
                spacing: 8
                SelectionMark { anchors.verticalCenter: parent.verticalCenter; isOn: sheet.deleteData; isEnabled: true; size: 14 }
                KitText {
                    objectName: "deleteDataLabel"
                    anchors.verticalCenter: parent.verticalCenter
                    text: sheet.t.deleteDataCheckbox
                    font: Typography.body
                    color: Theme.ink
                }
            }
        }
        KitText {
            width: parent.width
            text: sheet.t.removalNote
            font: Typography.caption
            color: Theme.muted
            wrapMode: Text.Wrap
        }
        Row {
            anchors.right: parent.right
            spacing: 8
            ActionButton { id: cancelAction; objectName: "removal-cancel"; text: sheet.t.cancel; onClicked: sheet.cancelRequested() }
            ActionButton {
                objectName: "removal-remove"
                text: sheet.t.remove
                kind: "prominent"
                onClicked: sheet.confirmRequested(sheet.deleteData)
            }
        }
    }
}
