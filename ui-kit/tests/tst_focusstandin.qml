import QtQuick
import QtTest
import Sorvi.Kit
import "SheetKeyboard.js" as SheetKeyboard

// The stand-in's table: the control the focus lands on when the one holding it goes away by
// what it did stands in for it, and the focus goes back to the one that went once it returns,
// with its ring, unless the person touched the stand-in meanwhile; a stand-in that goes in its
// turn hands over to another that stands for the same control.
Item {
    id: root
    width: 100
    height: 100

    FocusTestWindow {
        id: window

        TestCase {
            id: testCase
            name: "FocusStandIn"
            when: windowShown

            function initTestCase() {
                waitForRendering(window.contentItem)
            }
            function init() {
                window.reset()
                KeyboardFocus.follow(window, window.pages)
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

            function focusedIs(name, row) {
                const at = window.activeFocusItem
                return at !== null && at.objectName === name && (row === undefined || at.parent.objectName === row)
            }

            function where() {
                const at = window.activeFocusItem
                return SheetKeyboard.describe(at) + (at ? " in " + SheetKeyboard.describe(at.parent) : "")
            }

            // Each case takes the control away (`away`), checks the stand-in that holds the
            // focus meanwhile (`standsIn`), may touch it (`touch`), brings the control back
            // (`back`) and checks where the focus ends (`lands`, in row `row`), ring and all.
            function test_theFocusGoesBackToTheControlThatReturns_data() {
                return [
                    { tag: "a control enabled again", from: "disableMe", away: () => { window.busy = true },
                      standsIn: "after", back: () => { window.busy = false }, lands: "disableMe" },
                    { tag: "a control shown again", from: "hideMe", away: () => { window.hidden = true },
                      standsIn: "disableMe", back: () => { window.hidden = false }, lands: "hideMe" },
                    { tag: "a list that shows its rows again", page: "list", from: "remove", row: "row-b",
                      away: () => { window.running = true }, standsIn: "up", back: () => { window.running = false },
                      lands: "remove" },
                    { tag: "a repeater that shows its rows again", page: "repeater", from: "remove", row: "row-b",
                      away: () => { window.running = true }, standsIn: "up", back: () => { window.running = false },
                      lands: "remove" },
                    { tag: "a stand-in that goes hands over for the same control", from: "disableMe",
                      away: () => { window.busy = true }, standsIn: "after",
                      touch: () => { window.afterOff = true }, standsInNext: "popupOpener",
                      back: () => { window.busy = false; window.afterOff = false }, lands: "disableMe" },
                    { tag: "a key on the stand-in keeps the focus there", from: "disableMe",
                      away: () => { window.busy = true }, standsIn: "after",
                      touch: () => { keyClick(Qt.Key_Shift) }, back: () => { window.busy = false }, lands: "after" },
                    { tag: "a press on the stand-in keeps the focus there", from: "disableMe",
                      away: () => { window.busy = true }, standsIn: "after",
                      touch: () => { mousePress(window.activeFocusItem); mouseRelease(window.activeFocusItem) },
                      back: () => { window.busy = false }, lands: "after" },
                ]
            }
            function test_theFocusGoesBackToTheControlThatReturns(data) {
                const pages = { list: window.listPage, repeater: window.repeaterPage }
                if (data.page)
                    window.pageLoader.sourceComponent = pages[data.page]
                if (data.row) {
                    const control = findChild(findChild(window.pageLoader.item, data.row), data.from)
                    verify(control, data.from + " in " + data.row)
                    control.forceActiveFocus(Qt.TabFocusReason)
                    compare(window.activeFocusItem, control)
                } else {
                    focusOn(data.from, Qt.TabFocusReason)
                }
                data.away()
                tryVerify(() => focusedIs(data.standsIn), 30000, "the stand-in holds the focus, not " + where())
                verify(SheetKeyboard.ringShown(window.activeFocusItem), "the stand-in shows the ring")
                if (data.touch) {
                    data.touch()
                    if (data.standsInNext)
                        tryVerify(() => focusedIs(data.standsInNext), 30000, "the next stand-in holds the focus, not " + where())
                }
                data.back()
                if (data.lands === data.standsIn) {
                    // Nothing is queued to move it any more once the keeper has looked.
                    wait(0)
                    verify(focusedIs(data.lands), "the focus stays on " + data.lands + ", not " + where())
                } else {
                    tryVerify(() => focusedIs(data.lands, data.row), 30000, "the focus is on " + where())
                    verify(SheetKeyboard.ringShown(window.activeFocusItem), "with its ring")
                }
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
                window.pageLoader.sourceComponent = window.choicePage
                focusOn(data.from, Qt.TabFocusReason)
                window.chooser.visible = true
                window.chooser.requestActivate()
                tryVerify(() => window.chooser.active, 30000)
                window.chosen = true
                window.running = true
                window.chooser.visible = false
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
                window.pageLoader.sourceComponent = window.choicePage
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
        }
    }
}
