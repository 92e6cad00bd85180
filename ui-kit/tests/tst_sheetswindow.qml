import QtQuick
import QtQuick.Controls
import QtTest
import Sorvi.Kit
import "SheetKeyboard.js" as SheetKeyboard

// kitTestSupport is a context property of the test runner.
// qmllint disable unqualified

// The kit's sheets in an application window, as the application shows them: there a popup that
// closes hands the focus back through the window's content with its own reason before the
// sheet hears of it. Every kind of sheet opens with the ring on the control Return presses and,
// closed from the keyboard, leaves the ring on the control that opened it: a sheet, the
// confirmation (a removal opens on Cancel), the protection list, a confirmation inside a sheet,
// a popup below its button (a menu) and a sheet whose opener a grid made again meanwhile.
Item {
    id: root
    width: 100
    height: 100

    ApplicationWindow {
        id: window
        width: 900
        height: 700
        visible: true

        // The page behind the sheets: every key that reaches it is counted.
        property int behindKeys: 0
        // The choice of the menu below its button.
        property int order: 0
        // The cards that a grid makes again while the sheet over them is open.
        property var cards: ["a", "b"]

        // The page, made by a loader as the window makes its pages, with its sheets.
        Loader {
            id: pageLoader
            anchors.fill: parent
            focus: true
            sourceComponent: FocusScope {
                id: pageRoot
                property alias page: page
                property alias sheet: sheet
                property alias inner: inner
                property alias removal: removal
                property alias choice: choice
                property alias protection: protection
                property alias menu: menu
                property alias cardSheet: cardSheet
                property alias menuOpener: menuOpener
                property alias sheetOpener: sheetOpener
                property alias innerOpener: innerOpener
                focus: true
                FocusScope {
                    id: page
                    anchors.fill: parent
                    focus: true
                    Keys.onPressed: (event) => { ++window.behindKeys; event.accepted = true }
                    Flow {
                        x: 20
                        y: 20
                        width: parent.width - 40
                        spacing: 12
                        ActionButton { id: sheetOpener; objectName: "sheetOpener"; text: "Sheet"; onClicked: sheet.open() }
                        ActionButton { id: removalOpener; objectName: "removalOpener"; text: "Remove…"; onClicked: removal.open() }
                        ActionButton { id: choiceOpener; objectName: "choiceOpener"; text: "Choose…"; onClicked: choice.open() }
                        ActionButton { id: protectionOpener; objectName: "protectionOpener"; text: "Protection"; onClicked: protection.open() }
                        Repeater {
                            model: window.cards
                            delegate: ActionButton {
                                required property string modelData
                                objectName: "card-" + modelData
                                text: modelData
                                onClicked: cardSheet.open()
                            }
                        }
                    }
                    ActionButton {
                        id: menuOpener
                        objectName: "menuOpener"
                        anchors.right: parent.right
                        anchors.rightMargin: 20
                        y: 120
                        text: window.order === 0 ? "By Size" : "By Date"
                        onClicked: menu.open()
                    }
                }

                ModalSheet {
                    id: sheet
                    visible: false
                    defaultButton: sheetOk
                    cancelButton: sheetCancel
                    Column {
                        width: sheet.bodyWidth
                        spacing: 10
                        KitTextField { objectName: "field"; width: parent.width }
                        Row {
                            spacing: 8
                            ActionButton { id: innerOpener; objectName: "innerOpener"; text: "Delete…"; onClicked: inner.open() }
                            ActionButton { id: sheetCancel; objectName: "sheetCancel"; text: "Cancel"; onClicked: sheet.close() }
                            ActionButton { id: sheetOk; objectName: "sheetOk"; text: "OK"; kind: "prominent"; onClicked: sheet.close() }
                        }
                    }
                    ConfirmationDialog {
                        id: inner
                        objectName: "innerConfirmation"
                        title: "Delete it?"
                        cancelTitle: "Cancel"
                        confirmTitle: "Delete"
                    }
                }
                ConfirmationDialog {
                    id: removal
                    objectName: "removal"
                    title: "Move to Trash?"
                    cancelTitle: "Cancel"
                    confirmTitle: "Move to Trash"
                }
                ConfirmationDialog {
                    id: choice
                    objectName: "choice"
                    title: "Start?"
                    cancelTitle: "Cancel"
                    confirmTitle: "Start"
                    confirmKind: "prominent"
                }
                ProtectionListSheet {
                    id: protection
                    visible: false
                    service: kitTestSupport.protectionList
                    onDismissRequested: protection.close()
                }
                ModalSheet {
                    id: menu
                    objectName: "menu"
                    visible: false
                    anchorItem: menuOpener
                    anchorEdge: Qt.AlignRight
                    sheetWidth: 140
                    contentPadding: 6
                    hasCancelButton: true
                    onEscapePressed: menu.close()
                    onOutsideClicked: menu.close()
                    onAboutToShow: menu.defaultButton = choices.itemAt(window.order)
                    Column {
                        spacing: 2
                        Repeater {
                            id: choices
                            model: ["By Size", "By Date"]
                            delegate: ActionButton {
                                required property int index
                                required property string modelData
                                objectName: "order" + index
                                width: 128
                                text: modelData
                                onClicked: {
                                    window.order = index
                                    menu.close()
                                }
                            }
                        }
                    }
                }
                ModalSheet {
                    id: cardSheet
                    visible: false
                    cancelButton: cardDone
                    ActionButton { id: cardDone; objectName: "cardDone"; text: "Done"; onClicked: cardSheet.close() }
                }

            }
        }

        TestCase {
            id: testCase
            name: "ModalSheetInWindow"
            when: windowShown

            // The page the loader made, with its sheets.
            readonly property var p: pageLoader.item

            function init() {
                window.requestActivate()
                tryVerify(() => window.active, 30000)
                waitForRendering(window.contentItem)
                window.behindKeys = 0
            }
            // A failed case leaves no sheet open for the next.
            function cleanup() {
                for (const shown of [p.inner, p.sheet, p.removal, p.choice, p.protection, p.menu, p.cardSheet]) {
                    if (shown.visible)
                        shown.close()
                }
            }
            function behind() { return window.behindKeys + " keys, order " + window.order }
            // Focuses the opener as Tab would and presses it with Space.
            function openFrom(opener, shown) {
                opener.forceActiveFocus(Qt.TabFocusReason)
                keyClick(Qt.Key_Space)
                tryVerify(() => shown.opened, 30000, "opened from " + opener.objectName)
            }

            function test_everySheetOpensOnItsDefaultAndGivesTheRingBack_data() {
                return [
                    { tag: "sheet", opener: "sheetOpener", sheet: "sheet" },
                    { tag: "removal confirmation", opener: "removalOpener", sheet: "removal", opensOn: "cancelButton" },
                    { tag: "plain confirmation", opener: "choiceOpener", sheet: "choice", opensOn: "confirmButton" },
                    { tag: "protection list", opener: "protectionOpener", sheet: "protection" },
                    { tag: "menu below its button", opener: "menuOpener", sheet: "menu", opensOn: "order0" },
                ]
            }
            function test_everySheetOpensOnItsDefaultAndGivesTheRingBack(data) {
                window.order = 0
                const opener = findChild(p.page, data.opener)
                const shown = p[data.sheet]
                openFrom(opener, shown)
                const options = data.opensOn ? { opensOn: findChild(shown.contentItem, data.opensOn) } : {}
                SheetKeyboard.holdsKeyboard(testCase, shown, opener, behind, options)
                compare(window.behindKeys, 0)
            }

            // A confirmation opened from a sheet gives the ring back to its opener in the sheet,
            // and the sheet to the page's button.
            function test_aConfirmationInsideASheetGivesTheRingBack() {
                openFrom(p.sheetOpener, p.sheet)
                openFrom(p.innerOpener, p.inner)
                SheetKeyboard.holdsKeyboard(testCase, p.inner, p.innerOpener, behind,
                                            { opensOn: findChild(p.inner.contentItem, "cancelButton") })
                verify(p.sheet.opened)
                keyClick(Qt.Key_Escape)
                tryVerify(() => !p.sheet.visible, 30000)
                tryVerify(() => p.sheetOpener.activeFocus && SheetKeyboard.ringShown(p.sheetOpener), 30000,
                          "the ring is back on the sheet's opener")
            }

            // The menu opens on its current choice; Return picks the focused one and the ring
            // goes back to the menu's button.
            function test_theMenuOpensOnItsChoiceAndReturnPicks() {
                window.order = 1
                openFrom(p.menuOpener, p.menu)
                const current = findChild(p.menu.contentItem, "order1")
                verify(current.activeFocus && SheetKeyboard.ringShown(current), "the menu opened on its choice")
                keyClick(Qt.Key_Tab)
                keyClick(Qt.Key_Return)
                tryVerify(() => !p.menu.visible, 30000)
                compare(window.order, 0)
                tryVerify(() => p.menuOpener.activeFocus && SheetKeyboard.ringShown(p.menuOpener), 30000,
                          "the ring is back on the menu's button")
            }

            // The popup stands below its button, its right edge on the button's, and leaves the
            // window undimmed; a sheet stands in the middle.
            function test_aPopupStandsBelowItsButton() {
                openFrom(p.menuOpener, p.menu)
                const panel = p.menu.panel
                const button = p.menuOpener.mapToItem(null, 0, 0)
                const at = panel.mapToItem(null, 0, 0)
                compare(Math.round(at.x + panel.width), Math.round(button.x + p.menuOpener.width))
                verify(at.y >= button.y + p.menuOpener.height && at.y <= button.y + p.menuOpener.height + 8,
                       "below the button: " + at.y + " for " + (button.y + p.menuOpener.height))
                keyClick(Qt.Key_Escape)
                tryVerify(() => !p.menu.visible, 30000)
                openFrom(p.sheetOpener, p.sheet)
                const middle = p.sheet.panel.mapToItem(null, p.sheet.panel.width / 2, p.sheet.panel.height / 2)
                verify(Math.abs(middle.x - window.width / 2) <= 1 && Math.abs(middle.y - window.height / 2) <= 1,
                       "in the middle: " + middle.x + ", " + middle.y)
                keyClick(Qt.Key_Escape)
                tryVerify(() => !p.sheet.visible, 30000)
            }

            // The grid made its cards again while the sheet was open: the ring goes to the new
            // card of the opener's name.
            function test_anOpenerMadeAgainGetsTheRing() {
                window.cards = ["a", "b"]
                const opener = findChild(p.page, "card-b")
                openFrom(opener, p.cardSheet)
                window.cards = ["a", "b", "c"]
                tryVerify(() => findChild(p.page, "card-c") !== null, 30000)
                keyClick(Qt.Key_Escape)
                tryVerify(() => !p.cardSheet.visible, 30000)
                const again = findChild(p.page, "card-b")
                verify(again !== opener, "the grid made the card again")
                tryVerify(() => window.activeFocusItem === again, 30000, "the focus is on " + window.activeFocusItem)
                verify(SheetKeyboard.ringShown(again))
            }
        }
    }
}
