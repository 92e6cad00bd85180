import QtQuick
import Sorvi.Kit
import Sorvi.Market

// Told once to users who come from a version with every feature built in: which of their
// features were kept installed. Both answers end the notice through the model's
// dismissUpgradeNotice (which also forgets "plugins.upgradeNoticePending"); Open Feature
// Market then selects the market, OK keeps the page. Return and Escape press OK.
ModalSheet {
    id: notice
    required property var appModel
    // Read again when the language changes: the model picks texts when the list is read.
    readonly property var plugins: {
        Localization.english
        return appModel.navigation.marketPlugins
    }
    readonly property var kept: appModel.navigation.upgradeNoticeKept
    readonly property bool english: Localization.english
    readonly property var t: MarketRules.texts(english)
    readonly property var names: MarketRules.keptNames(plugins, kept, english)

    function openMarket() {
        notice.appModel.navigation.dismissUpgradeNotice()
        notice.appModel.navigation.selection = "market"
    }
    function ok() { notice.appModel.navigation.dismissUpgradeNotice() }

    sheetWidth: 480
    defaultButton: okButton
    cancelButton: okButton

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
            ActionButton { objectName: "notice-openMarket"; text: notice.t.openMarket; onClicked: notice.openMarket() }
            ActionButton { id: okButton; objectName: "notice-ok"; text: notice.t.ok; kind: "prominent"; onClicked: notice.ok() }
        }
    }
}
