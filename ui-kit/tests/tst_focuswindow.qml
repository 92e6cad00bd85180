import QtQuick
import QtQuick.Controls
import QtTest
import Sorvi.Kit
import "SheetKeyboard.js" as SheetKeyboard

// The pages are components that read the window's state by id (no bound component behaviour
// before Qt 6.5).
// qmllint disable unqualified

// Where the keyboard focus lands in an application window when an action takes its control
// away: a grid that makes its cards again, a control hidden or disabled by what it did, a page
// replaced by another, a layer outside the pages that goes, and a popup that closes. The focus
// ends on a control of the page that the person sees, with its ring when the keyboard put it on
// the control that went, and Tab goes on inside the page, never on a loader from which Tab
// starts over at the window's first control (the side column here).
Item {
    id: root
    width: 100
    height: 100

    ApplicationWindow {
        id: window
        width: 900
        height: 600
        visible: true

        property var cards: ["a", "b"]
        property bool hidden: false
        property bool busy: false
        // While the task runs every control of the page is off.
        property bool running: false

        // The side column comes first in the Tab order, as the application's sidebar does.
        Column {
            id: side
            objectName: "side"
            width: 120
            ActionButton { objectName: "sideFirst"; text: "Side" }
            ActionButton { objectName: "sideSecond"; text: "Side 2" }
        }
        Item {
            id: pages
            objectName: "pages"
            x: 140
            width: parent.width - 140
            height: parent.height
            Loader {
                id: pageLoader
                objectName: "pageLoader"
                anchors.fill: parent
                sourceComponent: firstPage
            }
        }
        // A layer over the pages that goes away with the control it holds (a first-run picker).
        Loader {
            id: layer
            objectName: "layer"
            anchors.fill: parent
            active: false
            sourceComponent: FocusScope {
                ActionButton { objectName: "layerButton"; text: "Start" }
            }
        }

        Component {
            id: firstPage
            FocusScope {
                id: page
                property alias popup: popup
                property alias popupOpener: popupOpener
                Flow {
                    width: parent.width
                    spacing: 8
                    Repeater {
                        model: window.cards
                        delegate: ActionButton {
                            required property string modelData
                            objectName: "card-" + modelData
                            text: modelData
                            enabled: !window.running
                        }
                    }
                    ActionButton { objectName: "hideMe"; text: "Hide"; visible: !window.hidden; enabled: !window.running }
                    ActionButton { objectName: "disableMe"; text: "Busy"; enabled: !window.busy && !window.running }
                    ActionButton { objectName: "after"; text: "After"; enabled: !window.running }
                    ActionButton {
                        id: popupOpener
                        objectName: "popupOpener"
                        text: "Popup"
                        enabled: !window.running
                        onClicked: popup.open()
                    }
                }
                Popup {
                    id: popup
                    y: 100
                    focus: true
                    ActionButton { objectName: "popupButton"; text: "Close"; focus: true; onClicked: popup.close() }
                }
            }
        }
        Component {
            id: secondPage
            FocusScope {
                Column {
                    y: 40
                    ActionButton { objectName: "secondFirst"; text: "First" }
                    ActionButton { objectName: "secondNext"; text: "Next" }
                }
            }
        }

        TestCase {
            id: testCase
            name: "FocusAfterAnAction"
            when: windowShown

            function initTestCase() {
                waitForRendering(window.contentItem)
            }
            function init() {
                window.cards = ["a", "b"]
                window.hidden = false
                window.busy = false
                window.running = false
                layer.active = false
                pageLoader.sourceComponent = firstPage
                KeyboardFocus.follow(window, pages)
                window.requestActivate()
                tryVerify(() => window.active, 30000)
                // A window just activated gives the focus once it has had its focus-in.
                tryVerify(() => { window.contentItem.forceActiveFocus(); return window.activeFocusItem !== null }, 30000)
            }

            function focusOn(name, reason) {
                const item = findChild(window.contentItem, name)
                verify(item, name)
                item.forceActiveFocus(reason)
                compare(window.activeFocusItem, item)
            }

            function test_theFocusLandsOnAControlOfThePage_data() {
                return [
                    { tag: "a grid makes its cards again", from: "card-b", act: () => { window.cards = ["a", "b", "c"] },
                      lands: "card-b", next: "card-c" },
                    { tag: "a control hides itself", from: "hideMe", act: () => { window.hidden = true },
                      lands: "disableMe", next: "after" },
                    { tag: "a control is disabled", from: "disableMe", act: () => { window.busy = true },
                      lands: "after", next: "popupOpener" },
                    { tag: "a task turns every control off, then on", from: "after",
                      act: () => { window.running = true; wait(0); window.running = false },
                      lands: "after", next: "popupOpener" },
                    { tag: "the page is replaced", from: "after", act: () => { pageLoader.sourceComponent = secondPage },
                      lands: "secondFirst", next: "secondNext" },
                    { tag: "a layer outside the pages goes", from: "layerButton", before: () => { layer.active = true },
                      act: () => { layer.active = false }, lands: "card-a", next: "card-b" },
                    { tag: "a control hidden after a click", from: "hideMe", pointer: true,
                      act: () => { window.hidden = true }, lands: "disableMe" },
                ]
            }
            function test_theFocusLandsOnAControlOfThePage(data) {
                if (data.before)
                    data.before()
                focusOn(data.from, data.pointer ? Qt.MouseFocusReason : Qt.TabFocusReason)
                data.act()
                tryVerify(() => window.activeFocusItem && window.activeFocusItem.objectName === data.lands, 30000,
                          "the focus is on " + SheetKeyboard.describe(window.activeFocusItem))
                const landed = window.activeFocusItem
                verify(landed.visible, "the control shows")
                verify(SheetKeyboard.within(landed, pages), "a control of the page")
                compare(SheetKeyboard.ringShown(landed), !data.pointer, "its ring follows the one it replaces")
                if (data.next) {
                    keyClick(Qt.Key_Tab)
                    compare(window.activeFocusItem.objectName, data.next, "Tab goes on inside the page")
                }
            }

            // The focus a pointer left on a control that a grid makes again stays where it fell:
            // no ring shows anywhere, and no control of the page takes it.
            function test_aPointersFocusThatFallsShowsNoRing() {
                focusOn("card-b", Qt.MouseFocusReason)
                window.cards = ["a", "b", "c"]
                // The keeper looks once the change is over: after the events it queued.
                wait(0)
                const at = window.activeFocusItem
                verify(!at || !at.activeFocusOnTab || !SheetKeyboard.ringShown(at), "no ring on " + SheetKeyboard.describe(at))
            }

            // A popup that closes hands the focus back with its own reason, which would hide the
            // ring of the control that opened it.
            function test_aControlGetsItsRingBackFromAPopup() {
                const page = pageLoader.item
                focusOn("popupOpener", Qt.TabFocusReason)
                keyClick(Qt.Key_Space)
                tryVerify(() => page.popup.opened, 30000)
                tryVerify(() => window.activeFocusItem && window.activeFocusItem.objectName === "popupButton", 30000,
                          "the popup has the focus, not " + SheetKeyboard.describe(window.activeFocusItem))
                keyClick(Qt.Key_Space)
                tryVerify(() => !page.popup.visible, 30000)
                tryCompare(window, "activeFocusItem", page.popupOpener)
                tryVerify(() => SheetKeyboard.ringShown(page.popupOpener), 30000, "the opener shows its ring again")
            }
        }
    }
}
