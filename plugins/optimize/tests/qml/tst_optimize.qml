import QtQuick
import QtTest
import Sorvi.Kit
import Sorvi.Optimize
import "../../../../ui-kit/tests/SheetKeyboard.js" as SheetKeyboard

// qmllint disable unqualified

// The Optimize page, its safeguard sheet and its settings section worked from the keyboard:
// Tab visits every control with its focus ring, every way of opening the sheet reloads the list,
// Return saves, Cancel writes nothing, and only the confirmation starts a run.
Item {
    id: root
    width: 1000
    height: 760

    Component {
        id: pageComponent
        OptimizeView {
            width: root.width
            height: root.height
        }
    }
    Component {
        id: settingsComponent
        OptimizeSettingsSection { }
    }

    TestCase {
        id: testCase
        name: "OptimizePage"
        when: windowShown

        property var optimizeModel: null

        function makePage() {
            optimizeModel = optimizeSupport.newModel()
            const page = createTemporaryObject(pageComponent, root, { pageModel: optimizeModel })
            verify(page)
            tryVerify(() => page.Window.active, 30000)
            // A run an earlier test started may still be ending (its end reaches the page's status
            // later on a busy machine): the toolbar's buttons stay disabled until it has.
            tryVerify(() => !page.taskRunning, 30000)
            return page
        }
        function previewed(page) {
            optimizeModel.preview()
            tryCompare(optimizeModel, "hasReport", true, 30000)
            tryCompare(findChild(page, "previewPanel"), "visible", true, 30000)
        }
        // The controls a Tab can reach, in item-tree order.
        function tabStops(item) {
            const controls = []
            const collect = (node) => {
                if (!node.visible || !node.enabled)
                    return
                if (node.activeFocusOnTab)
                    controls.push(node)
                for (let i = 0; i < node.children.length; ++i)
                    collect(node.children[i])
            }
            collect(item)
            return controls
        }
        function ringShown(item) {
            const ring = findChild(item, "focusRing")
            return ring !== null && ring.visible
        }
        // Tabs from the first stop until the focus comes back, checking each stop's ring.
        function walk(window, controls) {
            controls[0].forceActiveFocus(Qt.TabFocusReason)
            const reached = [controls[0]]
            for (let i = 0; i < controls.length + 5; ++i) {
                keyClick(Qt.Key_Tab)
                const item = window.activeFocusItem
                if (item === controls[0])
                    break
                reached.push(item)
                verify(ringShown(item), "ring of " + item + " " + item.objectName)
            }
            return reached
        }
        function press(item) {
            item.forceActiveFocus(Qt.TabFocusReason)
            tryVerify(() => item.activeFocus, 30000)
            keyClick(Qt.Key_Space)
        }
        function sheetOf(popupOwner, popupName) {
            const popup = findChild(popupOwner, popupName)
            verify(popup)
            return popup
        }

        function test_startNeedsAReportAndOnlyTheConfirmationRuns() {
            optimizeSupport.writeList("")
            const page = makePage()
            const start = findChild(page, "startButton")
            const names = () => tabStops(page).map(c => c.objectName).join(",")
            tryVerify(() => names() === "previewButton,safeguardsButton", 30000, "stops: " + names())
            verify(!start.visible, "no start without a report")
            compare(findChild(page, "scanContract").visible, true)

            press(findChild(page, "previewButton"))
            tryCompare(optimizeModel, "hasReport", true, 30000)
            tryCompare(start, "visible", true, 30000)
            compare(findChild(page, "scanContract").visible, false)
            compare(names(), "previewButton,startButton,safeguardsButton")
            const controls = tabStops(page)
            compare(walk(page.Window.window, controls).length, controls.length)

            // Cancel in the confirmation runs nothing.
            const runs = optimizeSupport.runCount()
            const dialog = findChild(page, "runConfirmation")
            press(start)
            tryCompare(dialog, "opened", true, 30000)
            const cancel = findChild(dialog.contentItem, "confirmCancel")
            const confirm = findChild(dialog.contentItem, "confirmRun")
            // It opens on Cancel, its default.
            tryVerify(() => cancel.activeFocus, 30000)
            verify(ringShown(cancel))
            keyClick(Qt.Key_Space)
            tryCompare(dialog, "visible", false, 30000)
            compare(optimizeModel.confirmingRun, false)
            compare(optimizeSupport.runCount(), runs)
            compare(optimizeModel.hasRun, false)

            // Start Optimizing in the confirmation runs.
            press(start)
            tryCompare(dialog, "opened", true, 30000)
            for (let i = 0; i < 3 && !confirm.activeFocus; ++i)
                keyClick(Qt.Key_Tab)
            tryVerify(() => confirm.activeFocus, 30000)
            verify(ringShown(confirm))
            keyClick(Qt.Key_Space)
            tryCompare(optimizeModel, "hasRun", true, 30000)
            compare(optimizeSupport.runCount(), runs + 1)
            verify(findChild(page, "resultLine").text.indexOf("Completed ") === 0, findChild(page, "resultLine").text)
            verify(findChild(page, "lastRunLine").text.indexOf("Last optimized ") === 0)
        }

        // The safeguard sheet, opened from the keyboard, holds it: Tab stays inside, no key
        // reaches the page, Escape closes it without writing and the button has the focus again.
        function test_theSafeguardSheetHoldsTheKeyboard() {
            optimizeSupport.writeList("cache_refresh\n")
            const page = makePage()
            const button = findChild(page, "safeguardsButton")
            button.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Space)
            const sheet = findChild(page, "safeguardPopup")
            tryCompare(sheet, "opened", true, 30000)
            SheetKeyboard.holdsKeyboard(testCase, sheet, button,
                                        () => JSON.stringify([optimizeModel.confirmingRun, optimizeModel.hasRun, optimizeSupport.runCount()]),
                                        { closed: () => !optimizeModel.showingSafeguards })
            compare(optimizeSupport.readList(), "cache_refresh\n")
        }

        function test_pageSheetReloadsSavesOnReturnAndCancelWritesNothing() {
            optimizeSupport.writeList("cache_refresh\nmine\n")
            const page = makePage()
            const popup = sheetOf(page, "safeguardPopup")
            press(findChild(page, "safeguardsButton"))
            tryCompare(popup, "opened", true, 30000)
            compare(optimizeModel.safeguardSelection, ["cache_refresh"])
            const sheet = findChild(popup.contentItem, "safeguardSheet")
            compare(findChild(sheet, "customKeysLine").text, "1 custom item is also preserved.")

            // Every control of the sheet is on the Tab chain with its ring.
            const controls = tabStops(sheet)
            compare(controls.map(c => c.objectName).join(","),
                    "safeguard-system_maintenance,safeguard-cache_refresh,safeguard-dock_refresh,"
                    + "restoreDefaultsButton,cancelButton,saveButton")
            compare(walk(page.Window.window, controls).length, controls.length)

            // Space ticks a row; Cancel closes without writing.
            press(findChild(sheet, "safeguard-system_maintenance"))
            compare(optimizeModel.safeguardSelection, ["cache_refresh", "system_maintenance"])
            press(findChild(sheet, "restoreDefaultsButton"))
            compare(optimizeModel.safeguardSelection, [])
            verify(findChild(sheet, "customKeysLine").visible, "custom keys survive Restore Defaults")
            press(findChild(sheet, "cancelButton"))
            tryCompare(popup, "visible", false, 30000)
            compare(optimizeModel.showingSafeguards, false)
            compare(optimizeSupport.readList(), "cache_refresh\nmine\n")

            // Opening again reloads the saved list; Return saves and closes.
            press(findChild(page, "safeguardsButton"))
            tryCompare(popup, "opened", true, 30000)
            compare(optimizeModel.safeguardSelection, ["cache_refresh"])
            const reopened = findChild(popup.contentItem, "safeguardSheet")
            press(findChild(reopened, "safeguard-dock_refresh"))
            keyClick(Qt.Key_Return)
            tryCompare(popup, "visible", false, 30000)
            compare(optimizeSupport.readList(),
                    "# Sorvi Optimization Whitelist - These optimization steps will be skipped\n\ncache_refresh\ndock_refresh\nmine\n")
        }

        function test_settingsSectionOpensTheSavedListAfterAnUnsavedEdit() {
            optimizeSupport.writeList("system_maintenance\n")
            const page = makePage()
            // An edit made through the page and abandoned.
            optimizeModel.openSafeguards()
            optimizeModel.toggleSafeguard("dock_refresh")
            optimizeModel.cancelSafeguards()
            page.destroy()
            wait(0)
            compare(optimizeModel.safeguardSelection, ["dock_refresh", "system_maintenance"])

            const settings = createTemporaryObject(settingsComponent, root, { pageModel: optimizeModel })
            verify(settings)
            const button = findChild(settings, "settingsSafeguardsButton")
            verify(tabStops(settings).indexOf(button) >= 0)
            button.forceActiveFocus(Qt.TabFocusReason)
            tryVerify(() => ringShown(button), 30000)
            keyClick(Qt.Key_Space)
            const popup = findChild(settings, "settingsSafeguardPopup")
            tryCompare(popup, "opened", true, 30000)
            compare(optimizeModel.safeguardSelection, ["system_maintenance"])
            keyClick(Qt.Key_Escape)
            tryCompare(popup, "visible", false, 30000)
            compare(optimizeModel.showingSafeguards, false)
            compare(optimizeSupport.readList(), "system_maintenance\n")
        }
    }
}
