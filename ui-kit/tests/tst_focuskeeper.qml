import QtQuick
import QtQuick.Controls
import QtTest
import Sorvi.Kit
import "SheetKeyboard.js" as SheetKeyboard

// The keeper's table: where the keyboard focus lands in an application window when an action
// takes its control away: a grid that makes its cards again, a control hidden or disabled by
// what it did, a page replaced by another, a layer outside the pages that goes, a popup that
// closes, and a list or a repeater whose row goes.
// The focus ends on a control of the page that the person sees, with its ring when the keyboard
// put it on the control that went, and Tab goes on inside the page, never on a loader from
// which Tab starts over at the window's first control (the side column here).
Item {
    id: root
    width: 100
    height: 100

    FocusTestWindow {
        id: window

        TestCase {
            id: testCase
            name: "FocusAfterAnAction"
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
                    { tag: "the page is replaced", from: "after", act: () => { window.pageLoader.sourceComponent = window.secondPage },
                      lands: "secondFirst", next: "secondNext" },
                    { tag: "a layer outside the pages goes", from: "layerButton", before: () => { window.layer.active = true },
                      act: () => { window.layer.active = false }, lands: "card-a", next: "card-b" },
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
                verify(SheetKeyboard.within(landed, window.pages), "a control of the page")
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
                const page = window.pageLoader.item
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

            // A row removed from a list: the focus stays in the list, on the same control of the
            // row that takes its place (the previous row when it was the last), with its ring,
            // whether the list made its rows again at once or after a task that hid it.
            function test_aRemovedRowsFocusStaysInTheList_data() {
                const cases = []
                for (const kind of ["a list", "a repeater"]) {
                    for (const hides of [false, true]) {
                        const meanwhile = hides ? ", hidden meanwhile" : ""
                        const page = kind === "a list" ? window.listPage : window.repeaterPage
                        cases.push({ tag: kind + ", a middle row" + meanwhile, page: page, remove: "b", lands: "row-c", hides: hides })
                        cases.push({ tag: kind + ", the last row" + meanwhile, page: page, remove: "c", lands: "row-b", hides: hides })
                    }
                }
                return cases
            }
            function test_aRemovedRowsFocusStaysInTheList(data) {
                window.pageLoader.sourceComponent = data.page
                const row = findChild(window.pageLoader.item, "row-" + data.remove)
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
