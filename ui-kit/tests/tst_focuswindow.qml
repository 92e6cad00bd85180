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
// replaced by another, a layer outside the pages that goes, a popup that closes, a choice made
// in another window while the page's task turns its controls off, and a list or a repeater whose
// row goes.
// The focus ends on a control of the page that the person sees, with its ring when the keyboard
// put it on the control that went, and Tab goes on inside the page, never on a loader from
// which Tab starts over at the window's first control (the side column here).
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
        // The choice page: whether a folder is chosen, and whether the task shows its Cancel.
        property bool chosen: false
        property bool cancellable: false
        // The list page's rows; while `running` the list is hidden.
        property var rows: ["a", "b", "c"]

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

        // A page with a folder chooser: "Choose" goes once a folder is chosen; "Forget" undoes
        // the choice and never takes focus that falls; the task that follows a choice turns
        // them off and may show its Cancel.
        Component {
            id: choicePage
            FocusScope {
                Column {
                    y: 40
                    ActionButton { objectName: "choose"; text: "Choose"; visible: !window.chosen; enabled: !window.running }
                    Row {
                        visible: window.chosen
                        ActionButton {
                            objectName: "forget"
                            text: "Forget"
                            enabled: !window.running
                            property bool receivesFallenFocus: false
                        }
                        ActionButton { objectName: "change"; text: "Change"; enabled: !window.running }
                    }
                    ActionButton { objectName: "cancelTask"; text: "Cancel"; visible: window.running && window.cancellable }
                }
            }
        }
        // A page with a list whose rows a removal takes away; the list hides while the removal
        // runs, and a control above it comes first in the Tab order.
        Component {
            id: listPage
            FocusScope {
                ActionButton { objectName: "up"; text: "Up" }
                ListView {
                    objectName: "rowList"
                    y: 50
                    width: 400
                    height: 300
                    visible: !window.running
                    model: window.rows
                    delegate: Row {
                        required property string modelData
                        objectName: "row-" + modelData
                        height: 40
                        ActionButton { objectName: "open"; text: "Open " + parent.modelData }
                        ActionButton { objectName: "remove"; text: "Remove" }
                    }
                }
            }
        }
        // The same rows made by a repeater (chips, cards).
        Component {
            id: repeaterPage
            FocusScope {
                ActionButton { objectName: "up"; text: "Up" }
                Column {
                    objectName: "rowList"
                    y: 50
                    visible: !window.running
                    Repeater {
                        model: window.rows
                        delegate: Row {
                            required property string modelData
                            objectName: "row-" + modelData
                            height: 40
                            ActionButton { objectName: "open"; text: "Open " + parent.modelData }
                            ActionButton { objectName: "remove"; text: "Remove" }
                        }
                    }
                }
            }
        }
        // The desktop's file panel: another window that takes the keyboard while it is open.
        Window {
            id: chooser
            width: 200
            height: 100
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
                window.chosen = false
                window.cancellable = false
                window.rows = ["a", "b", "c"]
                chooser.visible = false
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

            // A folder chosen in the file panel: the page starts its task at once, which turns
            // the folder's controls off before the window gets the keyboard back (the panel's
            // answer comes first), with or without a Cancel to hold the focus meanwhile. The
            // focus ends on "Change" with its ring: after "Choose", which went, or after
            // "Change" itself, never on "Forget", where a Space would undo the choice.
            function test_aChoiceInAnotherWindow_data() {
                return [
                    { tag: "the opener goes", from: "choose", cancellable: false },
                    { tag: "the opener goes, Cancel meanwhile", from: "choose", cancellable: true },
                    { tag: "the opener stays", from: "change", cancellable: false },
                    { tag: "the opener stays, Cancel meanwhile", from: "change", cancellable: true },
                ]
            }
            function test_aChoiceInAnotherWindow(data) {
                window.chosen = data.from === "change"
                window.cancellable = data.cancellable
                pageLoader.sourceComponent = choicePage
                focusOn(data.from, Qt.TabFocusReason)
                chooser.visible = true
                chooser.requestActivate()
                tryVerify(() => chooser.active, 30000)
                window.chosen = true
                window.running = true
                chooser.visible = false
                window.requestActivate()
                tryVerify(() => window.active && window.activeFocusItem !== null, 30000)
                if (data.cancellable)
                    tryVerify(() => window.activeFocusItem.objectName === "cancelTask", 30000,
                              "Cancel holds the focus meanwhile, not " + SheetKeyboard.describe(window.activeFocusItem))
                window.running = false
                tryVerify(() => window.activeFocusItem && window.activeFocusItem.objectName === "change", 30000,
                          "the focus is on " + SheetKeyboard.describe(window.activeFocusItem))
                verify(SheetKeyboard.ringShown(window.activeFocusItem), "Change shows its ring")
            }

            // "Forget" hides the folder's controls and "Choose" stands in; a folder chosen from
            // there brings "Forget" back, which never takes the focus that falls when the task
            // after the choice is over.
            function test_aChoiceAfterForgettingLandsOnChange() {
                window.chosen = true
                pageLoader.sourceComponent = choicePage
                focusOn("forget", Qt.TabFocusReason)
                window.chosen = false
                tryVerify(() => window.activeFocusItem && window.activeFocusItem.objectName === "choose", 30000)
                keyClick(Qt.Key_Space)
                window.chosen = true
                window.running = true
                window.running = false
                tryVerify(() => window.activeFocusItem && window.activeFocusItem.objectName === "change", 30000,
                          "the focus is on " + SheetKeyboard.describe(window.activeFocusItem))
                verify(SheetKeyboard.ringShown(window.activeFocusItem), "Change shows its ring")
            }

            // A row removed from a list: the focus stays in the list, on the same control of the
            // row that takes its place (the previous row when it was the last), with its ring,
            // whether the list made its rows again at once or after a task that hid it.
            function test_aRemovedRowsFocusStaysInTheList_data() {
                const cases = []
                for (const kind of ["a list", "a repeater"]) {
                    for (const hides of [false, true]) {
                        const meanwhile = hides ? ", hidden meanwhile" : ""
                        const page = kind === "a list" ? listPage : repeaterPage
                        cases.push({ tag: kind + ", a middle row" + meanwhile, page: page, remove: "b", lands: "row-c", hides: hides })
                        cases.push({ tag: kind + ", the last row" + meanwhile, page: page, remove: "c", lands: "row-b", hides: hides })
                    }
                }
                return cases
            }
            function test_aRemovedRowsFocusStaysInTheList(data) {
                pageLoader.sourceComponent = data.page
                const row = findChild(pageLoader.item, "row-" + data.remove)
                verify(row, "the row to remove")
                const remove = findChild(row, "remove")
                remove.forceActiveFocus(Qt.TabFocusReason)
                compare(window.activeFocusItem, remove)
                if (data.hides) {
                    window.running = true
                    // The focus waits on a control of the page meanwhile.
                    tryVerify(() => window.activeFocusItem && window.activeFocusItem.objectName === "up", 30000,
                              "the focus waits on " + SheetKeyboard.describe(window.activeFocusItem))
                }
                window.rows = window.rows.filter(name => name !== data.remove)
                window.running = false
                tryVerify(() => window.activeFocusItem && window.activeFocusItem.objectName === "remove"
                                && window.activeFocusItem.parent.objectName === data.lands, 30000,
                          "the focus is on " + SheetKeyboard.describe(window.activeFocusItem) + " in "
                          + SheetKeyboard.describe(window.activeFocusItem ? window.activeFocusItem.parent : null))
                verify(SheetKeyboard.ringShown(window.activeFocusItem), "its ring shows")
            }
        }
    }
}
