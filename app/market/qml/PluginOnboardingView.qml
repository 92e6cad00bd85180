import QtQuick
import QtQuick.Controls
import Sorvi.Kit
import Sorvi.Market

// Delegates read their owner by id (no bound component behaviour before Qt 6.5).
// qmllint disable unqualified
// The first-run feature picker: every feature as a card that can be ticked, the recommended
// ones ticked at the start. Install All installs every feature whatever is ticked; Get
// Started installs the ticked ones, none included. Return presses the focused button, else Get
// Started (the default). Tab reaches every card and both buttons; Space ticks the focused card
// and the arrow keys move through the grid.
FocusScope {
    id: picker
    objectName: "featurePicker"
    required property var appModel
    // Read again when the language changes: the model picks texts when the list is read.
    readonly property var plugins: {
        Localization.english
        return appModel.navigation.marketPlugins
    }
    // The ticked identifiers: the recommended ones when the picker is made.
    property var chosen: []
    readonly property bool english: Localization.english
    readonly property var t: MarketRules.texts(english)
    readonly property real columnWidth: Math.min(width, 980)
    readonly property int columns: MarketRules.columnCount(columnWidth - 80, 260)

    focus: true
    Component.onCompleted: {
        chosen = MarketRules.preselection(appModel.navigation.marketPlugins)
        forceActiveFocus()
    }
    Keys.onReturnPressed: picker.pressReturn()
    Keys.onEnterPressed: picker.pressReturn()

    function pressReturn() {
        if (!KeyboardFocus.pressButton(picker.Window.activeFocusItem))
            picker.getStarted()
    }
    function toggle(id) { picker.chosen = MarketRules.toggled(picker.chosen, id) }
    function getStarted() { picker.appModel.navigation.completeOnboarding(picker.chosen) }
    function installAll() { picker.appModel.navigation.completeOnboarding(MarketRules.allIdentifiers(picker.plugins)) }

    Column {
        id: column
        x: Math.round((picker.width - picker.columnWidth) / 2) + 40
        y: 40
        width: picker.columnWidth - 80
        height: picker.height - 80
        spacing: 18

        Column {
            id: header
            width: parent.width
            spacing: 6
            KitText { text: picker.t.welcomeTitle; font: Typography.pageTitle; color: Theme.ink }
            KitText { width: parent.width; text: picker.t.welcomeSubtitle; font: Typography.body; color: Theme.muted; wrapMode: Text.Wrap }
        }
        Flickable {
            id: cardsScroll
            width: parent.width
            height: column.height - header.height - footer.height - 36
            clip: true
            contentWidth: width
            contentHeight: grid.height
            boundsBehavior: Flickable.StopAtBounds
            // Shown whenever cards lie beyond the bottom, so the user knows to scroll; it sits in
            // the margin beside the cards, not over them.
            ScrollBar.vertical: ScrollBar {
                objectName: "pickerScrollBar"
                parent: picker
                x: column.x + column.width + 14
                y: column.y + cardsScroll.y
                height: cardsScroll.height
                policy: cardsScroll.contentHeight > cardsScroll.height ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
            }
            Grid {
                id: grid
                width: parent.width
                columns: picker.columns
                columnSpacing: 12
                rowSpacing: 12
                FocusGrid {
                    id: pickerKeys
                    count: pickerRepeater.count
                    columns: picker.columns
                    itemAt: (index) => pickerRepeater.itemAt(index)
                }
                Repeater {
                    id: pickerRepeater
                    model: picker.plugins
                    delegate: KitButton {
                        id: pickerCard
                        required property var modelData
                        required property int index
                        readonly property bool ticked: picker.chosen.indexOf(pickerCard.modelData.id) >= 0
                        objectName: "pickerCard-" + pickerCard.modelData.id
                        width: MarketRules.columnWidth(grid.width, picker.columns)
                        implicitHeight: Math.max(84, implicitContentHeight + 24)
                        focusRingRadius: 10
                        Keys.onPressed: (event) => pickerKeys.handle(event, pickerCard.index)
                        onActiveFocusChanged: {
                            if (activeFocus)
                                cardsScroll.contentY = KitRules.offsetRevealing(cardsScroll.contentY, cardsScroll.height,
                                                                                cardsScroll.contentHeight, y, height, 4)
                        }
                        Accessible.role: Accessible.CheckBox
                        Accessible.name: MarketRules.pluginName(pickerCard.modelData, picker.english)
                        Accessible.checked: pickerCard.ticked
                        onClicked: picker.toggle(pickerCard.modelData.id)
                        background: Surface { role: pickerCard.ticked ? "selectedControl" : "row"; cornerRadius: 10 }
                        leftPadding: 12
                        rightPadding: 12
                        topPadding: 12
                        bottomPadding: 12
                        contentItem: Row {
                                spacing: 10
                                SelectionMark { y: 2; isOn: pickerCard.ticked; isEnabled: true; size: 14 }
                                SymbolIcon { width: 20; size: 14; symbol: pickerCard.modelData.icon || ""; color: Theme.accent }
                                Column {
                                    width: pickerCard.width - 24 - 64
                                    spacing: 3
                                    Row {
                                        // As high as the tag whether or not it shows, so every
                                        // card's name sits on the same line.
                                        height: Math.max(children[0].implicitHeight, children[1].implicitHeight)
                                        spacing: 6
                                        KitText {
                                            anchors.verticalCenter: parent.verticalCenter
                                            text: MarketRules.pluginName(pickerCard.modelData, picker.english)
                                            font: Typography.system(13, "semibold", "default")
                                            color: Theme.ink
                                        }
                                        AppTag {
                                            anchors.verticalCenter: parent.verticalCenter
                                            visible: pickerCard.modelData.recommended === true
                                            title: picker.t.recommended
                                            cornerRadius: 6
                                        }
                                    }
                                    KitText {
                                        width: parent.width
                                        text: MarketRules.pluginSummary(pickerCard.modelData, picker.english)
                                        font: Typography.caption
                                        color: Theme.muted
                                        wrapMode: Text.Wrap
                                    }
                                }
                        }
                    }
                }
            }
        }
        Item {
            id: footer
            width: parent.width
            height: Math.max(countText.implicitHeight, footerButtons.height)
            KitText {
                id: countText
                objectName: "pickerCount"
                anchors.verticalCenter: parent.verticalCenter
                text: MarketRules.pickerCountText(picker.chosen.length, picker.english)
                font: Typography.caption
                color: Theme.muted
            }
            Row {
                id: footerButtons
                anchors.right: parent.right
                spacing: 8
                ActionButton { objectName: "installAll"; text: picker.t.installAll; onClicked: picker.installAll() }
                ActionButton { objectName: "getStarted"; text: picker.t.getStarted; kind: "prominent"; onClicked: picker.getStarted() }
            }
        }
    }
}
