import QtQuick
import QtTest
import Sorvi.Kit
import Sorvi.SmartClean
import "../../../../ui-kit/tests/SheetKeyboard.js" as SheetKeyboard

// qmllint disable unqualified

// The Smart Clean page worked from the keyboard: Tab visits every control in reading order with
// its focus ring, and each of them acts on Space.
Item {
    id: root
    width: 1000
    height: 760

    Component {
        id: pageComponent
        CleanView {
            width: root.width
            height: root.height
        }
    }

    TestCase {
        id: testCase
        name: "SmartCleanPage"
        when: windowShown

        // The model of the page made last.
        property var smartCleanModel: null

        function makePage() {
            smartCleanModel = smartCleanSupport.newModel()
            const page = createTemporaryObject(pageComponent, root, { pageModel: smartCleanModel })
            verify(page)
            tryVerify(() => page.Window.active, 30000)
            return page
        }
        function previewed(page) {
            smartCleanModel.preview()
            tryCompare(smartCleanModel, "hasReport", true, 30000)
            tryCompare(findChild(page, "reviewPanel"), "visible", true, 30000)
        }
        // The controls a Tab can reach, in item-tree order.
        function tabStops(page) {
            const controls = []
            const collect = (item) => {
                if (!item.visible || !item.enabled)
                    return
                if (item.activeFocusOnTab)
                    controls.push(item)
                for (let i = 0; i < item.children.length; ++i)
                    collect(item.children[i])
            }
            collect(page)
            return controls
        }
        function ringShown(item) {
            const ring = findChild(item, "focusRing")
            return ring !== null && ring.visible
        }
        // Tabs from the first stop until the focus comes back, checking each stop's ring.
        function walk(page, controls) {
            controls[0].forceActiveFocus(Qt.TabFocusReason)
            const reached = [controls[0]]
            for (let i = 0; i < controls.length + 5; ++i) {
                keyClick(Qt.Key_Tab)
                const item = page.Window.activeFocusItem
                if (item === controls[0])
                    break
                reached.push(item)
                verify(ringShown(item), "ring of " + item + " " + item.objectName)
            }
            return reached
        }
        function focusOn(page, objectName) {
            const item = findChild(page, objectName)
            verify(item, objectName)
            item.forceActiveFocus(Qt.TabFocusReason)
            tryVerify(() => page.Window.activeFocusItem === item, 30000)
            return item
        }

        function test_tabReachesEveryControlInReadingOrderWithItsRing() {
            const page = makePage()
            // Before a preview: the preview and protection-list buttons, once the page has
            // settled (a loaded machine can show it a moment later).
            const stopNames = () => tabStops(page).map(c => c.objectName).join(",")
            tryVerify(() => stopNames() === "previewButton,protectionListButton", 30000, "stops: " + stopNames())
            let controls = tabStops(page)
            let reached = walk(page, controls)
            compare(reached.length, controls.length)

            previewed(page)
            controls = tabStops(page)
            const names = controls.map(c => c.objectName)
            for (const name of ["previewButton", "protectionListButton", "selectButton", "commitButton"])
                verify(names.indexOf(name) >= 0, name + " in " + names)
            compare(names.filter(n => n.indexOf("segment") === 0).length, 3)
            verify(controls.length >= 7, "stops: " + names)
            reached = walk(page, controls)
            compare(reached.length, controls.length)
            for (let i = 0; i < controls.length; ++i)
                verify(reached[i] === controls[i], "stop " + i + ": " + reached[i] + " for " + controls[i])
            for (let i = 1; i < reached.length; ++i) {
                const before = reached[i - 1].mapToItem(page, 0, 0)
                const at = reached[i].mapToItem(page, 0, 0)
                verify(at.y > before.y + 2 || (Math.abs(at.y - before.y) <= reached[i].height && at.x > before.x),
                       "stop " + i + " (" + reached[i].objectName + ") before " + reached[i - 1].objectName)
            }
        }

        // The protection-list sheet of the header and the clean confirmation hold the keyboard
        // over the review list: Tab stays inside, no key moves the list's highlight or selection
        // behind them, Escape closes them and the button that opened them has the focus again.
        function test_theSheetsHoldTheKeyboard() {
            const page = makePage()
            previewed(page)
            const rows = smartCleanModel.suggestedRows
            const behind = () => JSON.stringify([smartCleanModel.selectedPaths, smartCleanModel.bucket, rows.highlightedPath])
            const opener = focusOn(page, "protectionListButton")
            keyClick(Qt.Key_Space)
            const sheet = findChild(page, "protectionListPopup")
            tryCompare(sheet, "opened", true, 30000)
            SheetKeyboard.holdsKeyboard(testCase, sheet, opener, behind)
            verify(!page.showingProtectionList)

            const commit = focusOn(page, "commitButton")
            keyClick(Qt.Key_Space)
            const dialog = findChild(page, "cleanConfirmation")
            tryCompare(dialog, "opened", true, 30000)
            SheetKeyboard.holdsKeyboard(testCase, dialog, commit, behind)
            compare(smartCleanModel.hasReceipt, false)
        }

        function test_everyControlWorksFromTheKeyboard() {
            const page = makePage()
            previewed(page)
            const rows = smartCleanModel.suggestedRows
            compare(smartCleanModel.selectedCount, 2)

            // The bar's Select All / Clear All.
            focusOn(page, "selectButton")
            keyClick(Qt.Key_Space)
            compare(smartCleanModel.selectedCount, 3)
            keyClick(Qt.Key_Space)
            compare(smartCleanModel.selectedCount, 0)

            // The review rows: arrows and Space toggle a row (the focus on the list's own rows).
            page.forceActiveFocus()
            keyClick(Qt.Key_Down)
            verify(rows.highlightedPath !== "")
            keyClick(Qt.Key_Space)
            compare(smartCleanModel.selectedCount, 1)
            compare(smartCleanModel.selectedPaths, [rows.highlightedPath])

            // A bucket segment: Space presses the focused segment, not the highlighted row.
            const controls = tabStops(page)
            const segments = controls.filter(c => c.objectName.indexOf("segment") === 0)
            compare(segments.length, 3)
            segments[1].forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Space)
            compare(smartCleanModel.bucket, 1)
            segments[0].forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Space)
            compare(smartCleanModel.bucket, 0)

            // The commit opens the confirmation on Cancel with its ring (a removal is never its
            // default); Tab reaches the confirming button with its ring, Escape cancels and
            // Space on the confirming button cleans.
            focusOn(page, "commitButton")
            keyClick(Qt.Key_Space)
            const dialog = findChild(page, "cleanConfirmation")
            tryCompare(dialog, "opened", true, 30000)
            const cancel = findChild(dialog.contentItem, "confirmCancel")
            const clean = findChild(dialog.contentItem, "confirmClean")
            tryVerify(() => cancel.activeFocus, 30000)
            verify(ringShown(cancel))
            keyClick(Qt.Key_Tab)
            tryVerify(() => clean.activeFocus, 30000)
            verify(ringShown(clean))
            keyClick(Qt.Key_Escape)
            tryCompare(dialog, "visible", false, 30000)
            compare(smartCleanModel.hasReceipt, false)
            compare(smartCleanModel.selectedCount, 1)

            focusOn(page, "commitButton")
            keyClick(Qt.Key_Space)
            tryCompare(dialog, "opened", true, 30000)
            keyClick(Qt.Key_Tab)
            tryVerify(() => clean.activeFocus, 30000)
            keyClick(Qt.Key_Space)
            tryCompare(smartCleanModel, "hasReceipt", true, 30000)

            // The preview button previews again (which clears the receipt).
            focusOn(page, "previewButton")
            keyClick(Qt.Key_Space)
            tryCompare(smartCleanModel, "hasReceipt", false, 30000)
        }
    }
}
