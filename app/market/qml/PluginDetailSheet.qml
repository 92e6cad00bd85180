import QtQuick
import Sorvi.Kit
import Sorvi.Market

// Delegates read their owner by id (no bound component behaviour before Qt 6.5).
// qmllint disable unqualified
// What a feature is and what it does: header, summary, the settings of an installed page-less
// feature, the five disclosure sections, and Install, Open, Remove and Close. The sheet
// changes nothing itself; it only reports the button pressed.
ModalSheet {
    id: sheet
    property var plugin: ({})
    property bool isInstalled: false
    // {component, model} of the feature's settings view, or null.
    property var settings: null
    readonly property bool english: Localization.english
    readonly property var t: MarketRules.texts(english)
    readonly property bool showsSettings: MarketRules.detailShowsSettings(isInstalled, settings !== null && settings !== undefined)
    readonly property var buttons: MarketRules.detailButtons(isInstalled, plugin.hasPage !== false, english)
    signal installRequested()
    signal openRequested()
    signal removeRequested()
    signal closeRequested()

    sheetWidth: MarketRules.detailSheetWidth(showsSettings)
    hasDefaultButton: buttons.some(b => b.isDefault)
    hasCancelButton: buttons.some(b => b.isCancel)
    onOutsideClicked: closeRequested()
    onReturnPressed: run(buttons.find(b => b.isDefault).action)
    onEscapePressed: run(buttons.find(b => b.isCancel).action)

    function run(action) {
        if (action === "install") sheet.installRequested()
        else if (action === "open") sheet.openRequested()
        else if (action === "remove") sheet.removeRequested()
        else sheet.closeRequested()
    }

    Column {
        width: parent.width
        spacing: 16

        Row {
            spacing: 12
            PluginIconTile { anchors.verticalCenter: parent.verticalCenter; icon: sheet.plugin.icon || ""; size: 48 }
            Column {
                anchors.verticalCenter: parent.verticalCenter
                spacing: 4
                Row {
                    spacing: 6
                    KitText {
                        objectName: "detailName"
                        anchors.verticalCenter: parent.verticalCenter
                        text: MarketRules.pluginName(sheet.plugin, sheet.english)
                        font: Typography.system(17, "semibold", "default")
                        color: Theme.ink
                    }
                    AppTag {
                        objectName: "detailRecommended"
                        anchors.verticalCenter: parent.verticalCenter
                        visible: sheet.plugin.recommended === true
                        title: sheet.t.recommended
                        cornerRadius: 6
                    }
                }
                KitText {
                    objectName: "detailStatus"
                    text: MarketRules.detailStatusLine(sheet.plugin, sheet.isInstalled, sheet.english)
                    font: Typography.caption
                    color: Theme.muted
                }
            }
        }
        KitText {
            width: parent.width
            // A feature known only by name (not linked into this build) has no summary: no gap.
            visible: text !== ""
            text: MarketRules.pluginSummary(sheet.plugin, sheet.english)
            font: Typography.body
            color: Theme.ink
            wrapMode: Text.Wrap
        }
        Column {
            objectName: "detailSettings"
            width: parent.width
            spacing: 8
            visible: sheet.showsSettings
            KitText { text: sheet.t.settingsHeading; font: Typography.system(12, "semibold", "default"); color: Theme.muted }
            Surface {
                role: "row"
                cornerRadius: 10
                width: parent.width
                height: settingsLoader.height + 28
                Loader {
                    id: settingsLoader
                    x: 14
                    y: 14
                    width: parent.width - 28
                    active: sheet.showsSettings
                    Component.onCompleted: if (sheet.showsSettings) setSource(sheet.settings.component, { "pageModel": sheet.settings.model })
                }
            }
        }
        Repeater {
            model: MarketRules.disclosureSections(sheet.plugin, sheet.english)
            delegate: Column {
                id: disclosure
                required property var modelData
                width: sheet.sheetWidth - 48
                spacing: 4
                KitText { text: disclosure.modelData.heading; font: Typography.system(12, "semibold", "default"); color: Theme.muted }
                Repeater {
                    model: disclosure.modelData.lines
                    delegate: KitText {
                        required property string modelData
                        width: disclosure.width
                        text: modelData
                        font: Typography.caption
                        color: Theme.ink
                        wrapMode: Text.Wrap
                    }
                }
            }
        }
        Item {
            width: parent.width
            height: buttonRow.height
            ActionButton {
                objectName: "detail-remove"
                visible: sheet.isInstalled
                anchors.left: parent.left
                text: sheet.t.remove
                destructiveRole: true
                onClicked: sheet.removeRequested()
            }
            Row {
                id: buttonRow
                anchors.right: parent.right
                spacing: 8
                Repeater {
                    model: sheet.buttons.filter(b => b.action !== "remove")
                    delegate: ActionButton {
                        id: detailButton
                        required property var modelData
                        objectName: "detail-" + detailButton.modelData.action
                        text: detailButton.modelData.title
                        kind: detailButton.modelData.prominent ? "prominent" : "quiet"
                        onClicked: sheet.run(detailButton.modelData.action)
                        // The buttons of Return and Escape, for the sheet's keyboard (made again
                        // when an install changes them).
                        Component.onCompleted: {
                            if (detailButton.modelData.isDefault)
                                sheet.defaultButton = detailButton
                            if (detailButton.modelData.isCancel)
                                sheet.cancelButton = detailButton
                        }
                    }
                }
            }
        }
    }
}
