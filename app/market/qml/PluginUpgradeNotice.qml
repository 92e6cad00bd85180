import QtQuick
import Sorvi.Kit
import Sorvi.Market

// Told once to users who come from a version with every feature built in: which of their
// features were kept installed. The window handles both answers: each removes
// "plugins.upgradeNoticePending" and ends the notice; Open Feature Market then shows the
// market. Return presses OK.
SheetBase {
    id: notice
    // The registry's plugins in order, and the identifiers kept by the migration.
    property var plugins: []
    property var kept: []
    readonly property bool english: Localization.english
    readonly property var t: MarketRules.texts(english)
    readonly property var names: MarketRules.keptNames(plugins, kept, english)
    signal openMarketRequested()
    signal okRequested()

    sheetWidth: 480
    hasDefaultButton: true
    hasCancelButton: false
    onReturnPressed: okRequested()

    Column {
        width: parent.width
        spacing: 12
        KitText {
            width: parent.width
            text: notice.t.upgradeTitle
            font: Typography.system(17, "semibold", "default")
            color: Theme.ink
            wrapMode: Text.Wrap
        }
        KitText { width: parent.width; text: notice.t.upgradeExplanation; font: Typography.body; color: Theme.muted; wrapMode: Text.Wrap }
        KitText {
            objectName: "keptCountLine"
            width: parent.width
            text: MarketRules.keptCountLine(notice.names.length, notice.english)
            font: Typography.body
            color: Theme.ink
            wrapMode: Text.Wrap
        }
        Flow {
            objectName: "keptTags"
            width: parent.width
            spacing: 6
            Repeater {
                model: notice.names
                delegate: AppTag { required property string modelData; title: modelData; cornerRadius: 6 }
            }
        }
        KitText { width: parent.width; text: notice.t.upgradeHint; font: Typography.caption; color: Theme.muted; wrapMode: Text.Wrap }
        Row {
            anchors.right: parent.right
            spacing: 8
            MarketButton { objectName: "notice-openMarket"; text: notice.t.openMarket; onClicked: notice.openMarketRequested() }
            MarketButton { objectName: "notice-ok"; text: notice.t.ok; prominent: true; onClicked: notice.okRequested() }
        }
    }
}
