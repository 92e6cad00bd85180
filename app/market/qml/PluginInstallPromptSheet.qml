import QtQuick
import Sorvi.Kit
import Sorvi.Market

// Shown when a feature that is not installed is opened: install and open it, look at it in
// the market, or cancel. Install and Open has no Return shortcut; Escape, Cancel and a click
// outside cancel.
ModalSheet {
    id: sheet
    property var plugin: ({})
    readonly property bool english: Localization.english
    readonly property var t: MarketRules.texts(english)
    signal installRequested()
    signal showInMarketRequested()
    signal cancelRequested()

    sheetWidth: 440
    hasDefaultButton: false
    // Escape presses Cancel, and the sheet opens on it: a bare Return cancels too.
    cancelButton: cancelAction
    onOutsideClicked: cancelRequested()

    Column {
        width: parent.width
        spacing: 14
        Row {
            spacing: 10
            SymbolIcon { anchors.verticalCenter: parent.verticalCenter; symbol: sheet.plugin.icon || ""; size: 20 / 1.2; color: Theme.accent }
            KitText {
                objectName: "promptTitle"
                anchors.verticalCenter: parent.verticalCenter
                text: MarketRules.installPromptTitle(sheet.plugin, sheet.english)
                font: Typography.system(16, "semibold", "default")
                color: Theme.ink
            }
        }
        KitText {
            width: parent.width
            text: MarketRules.pluginSummary(sheet.plugin, sheet.english)
            font: Typography.body
            color: Theme.muted
            wrapMode: Text.Wrap
        }
        Item {
            width: parent.width
            height: promptButtons.height
            ActionButton {
                objectName: "prompt-showInMarket"
                anchors.left: parent.left
                text: sheet.t.showInMarket
                onClicked: sheet.showInMarketRequested()
            }
            Row {
                id: promptButtons
                anchors.right: parent.right
                spacing: 8
                ActionButton { id: cancelAction; objectName: "prompt-cancel"; text: sheet.t.cancel; onClicked: sheet.cancelRequested() }
                ActionButton { objectName: "prompt-install"; text: sheet.t.installAndOpen; kind: "prominent"; onClicked: sheet.installRequested() }
            }
        }
    }
}
