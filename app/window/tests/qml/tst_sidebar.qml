import QtQuick
import QtTest
import Sorvi.Kit
import Sorvi.Window

Item {
    id: root
    width: 240
    height: 760

    FakeAppModel { id: fakeModel }

    ShellMenuPlan {
        id: plan
        pagePlugins: fakeModel.navigation.pagePlugins
        runningPluginId: fakeModel.navigation.runningPluginId
    }

    Sidebar {
        id: sidebar
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: 200
        selection: fakeModel.navigation.selection
        plugins: plan.viewItems
        runningPage: plan.runningPage
        hasAvailableUpdate: fakeModel.updates.hasUpdateDownloadURL
        onSelectionRequested: (target) => fakeModel.navigation.selection = target
        onInstallUpdate: fakeModel.updates.downloadAndInstallUpdate()
        onReorder: (order) => {
            fakeModel.navigation.movePagePlugins(order)
            // The model adopts the order: republish the plugins in it.
            fakeModel.navigation.pagePlugins = order.map(id => fakeModel.navigation.pagePlugins.find(p => p.id === id))
        }
    }

    function plugin(id, shortcut) {
        return { "id": id, "name": id.charAt(0).toUpperCase() + id.slice(1), "icon": "trash", "shortcut": shortcut }
    }

    TestCase {
        name: "Sidebar"
        when: windowShown

        function init() {
            Motion.reduceMotion = true
            fakeModel.navigation.selection = "overview"
            fakeModel.navigation.pagePlugins = [plugin("clean", "2"), plugin("analyze", "6"), plugin("purge", "7"),
                                 plugin("photoCleanup", "")]
            fakeModel.navigation.reorders = []
            fakeModel.navigation.runningPluginId = ""
            fakeModel.updates.hasUpdateDownloadURL = false
            // The icon pops of the new list have ended and its rows stand in their slots.
            tryVerify(settled, 30000, "the sidebar settles")
        }

        function cleanup() {
            // The delayed steps of a drag have finished before the next case.
            tryVerify(settled, 30000, "the sidebar settles")
        }

        // No press, drag or pop under way and every plugin row at rest in its slot.
        function settled() {
            const c = sidebar.controller
            if (c.dragging || c.pressing || c.suppressSelection || c.justInstalled.length > 0)
                return false
            for (const id of c.displayedIds) {
                const r = findChild(sidebar, "sidebarRow-plugin:" + id)
                if (!r || r.y !== r.slotY || r.entranceOpacity !== 1 || r.entranceOffset !== 0)
                    return false
            }
            return true
        }

        function row(target) {
            const item = findChild(sidebar, "sidebarRow-" + target)
            verify(item, "row " + target)
            return item
        }

        function ids() {
            return fakeModel.navigation.pagePlugins.map(p => p.id)
        }

        function test_rowsFollowTheModelAndClicksSelect() {
            compare(sidebar.controller.displayedIds, ["clean", "analyze", "purge", "photoCleanup"])
            mouseClick(row("plugin:analyze"))
            compare(fakeModel.navigation.selection, "plugin:analyze")
            compare(row("plugin:analyze").selected, true)
            compare(row("overview").selected, false)
            mouseClick(row("market"))
            compare(fakeModel.navigation.selection, "market")
            mouseClick(row("settings"))
            compare(fakeModel.navigation.selection, "settings")
        }

        // Only the row under the pointer looks hovered: rows clicked before lose their
        // highlight once the pointer leaves them.
        function test_onlyTheRowUnderThePointerLooksHovered() {
            const targets = ["plugin:clean", "plugin:analyze", "settings", "market", "overview"]
            for (const target of targets) {
                const r = row(target)
                mouseMove(r, r.width / 2, r.height / 2)
                tryCompare(r, "emphasised", true, 30000)
                compare(r.hovered, true, target)
                compare(findChild(r, "rowFill").visible, !r.selected, target)
                mouseClick(r)
                compare(fakeModel.navigation.selection, target)
            }
            mouseMove(sidebar, sidebar.width / 2, 4)  // above the rows
            for (const target of targets) {
                tryCompare(row(target), "hovered", false, 30000)
                compare(row(target).emphasised, target === "overview", target)
                compare(findChild(row(target), "rowFill").visible, false, target)  // the sidebar's marker shows the selection
            }
        }

        function test_selectionMarkerSitsOnTheSelectedRow() {
            const marker = findChild(sidebar, "selectionMarker")
            // A plugin page selected before its rows exist gets the marker once they do.
            fakeModel.navigation.selection = "plugin:analyze"
            fakeModel.navigation.pagePlugins = fakeModel.navigation.pagePlugins.slice(0, 3)
            compare(marker.visible, true)
            fuzzyCompare(marker.mapToItem(root, 0, 0).y, row("plugin:analyze").mapToItem(root, 0, 0).y, 0.5)
            for (const target of ["plugin:purge", "settings", "market", "overview", "plugin:clean"]) {
                mouseClick(row(target))
                compare(marker.visible, true, target)
                const at = marker.mapToItem(root, 0, 0)
                const expected = row(target).mapToItem(root, 0, 0)
                fuzzyCompare(at.y, expected.y, 0.5, target)
                compare(marker.height, row(target).height, target)
            }
        }

        function test_shortcutHintsShowTheBoundKeyOnly() {
            compare(row("overview").hintText, "Keyboard shortcut Ctrl+1")
            compare(row("plugin:clean").hintText, "Keyboard shortcut Ctrl+2")
            compare(row("plugin:photoCleanup").hintText, "")
            compare(row("market").hintText, "")
        }

        function test_runningIndicatorForEveryPlugin() {
            for (const id of ["photoCleanup", "clean"]) {
                fakeModel.navigation.runningPluginId = id
                compare(row("plugin:" + id).running, true, id)
                compare(row("overview").running, false)
                // The spinner exists on the running row only, beside its title.
                const spinner = findChild(row("plugin:" + id), "runningSpinner")
                verify(spinner !== null && spinner.visible, id)
                verify(findChild(row("overview"), "runningSpinner") === null)
            }
            fakeModel.navigation.runningPluginId = ""
            compare(row("plugin:clean").running, false)
            tryVerify(() => findChild(row("plugin:clean"), "runningSpinner") === null, 30000)  // taken down once idle
        }

        function test_emptyStateAndUpdateButton() {
            fakeModel.navigation.pagePlugins = []
            const update = findChild(sidebar, "sidebarUpdateButton")
            compare(update.visible, false)
            fakeModel.updates.hasUpdateDownloadURL = true
            compare(update.visible, true)
            mouseClick(update)
            compare(fakeModel.updates.updateInstalls >= 1, true)
        }

        // The objectName of each stop of the Tab chain from the Overview row, until it wraps.
        function tabChain(from) {
            from.forceActiveFocus(Qt.TabFocusReason)
            const names = [from.objectName]
            for (let i = 0; i < 30; ++i) {
                keyClick(Qt.Key_Tab)
                const item = from.Window.activeFocusItem
                if (item === from)
                    break
                names.push(item ? item.objectName : "(none)")
            }
            return names
        }

        function test_keyboardReachesOpensAndMovesEveryRow() {
            fakeModel.updates.hasUpdateDownloadURL = true
            tryVerify(() => sidebar.Window.active, 30000)
            compare(tabChain(row("overview")),
                    ["sidebarRow-overview", "sidebarRow-plugin:clean", "sidebarRow-plugin:analyze", "sidebarRow-plugin:purge",
                     "sidebarRow-plugin:photoCleanup", "sidebarRow-market", "sidebarRow-settings", "sidebarUpdateButton"])
            // Each row shows the focus ring while it has the keyboard focus.
            row("market").forceActiveFocus(Qt.TabFocusReason)
            compare(findChild(row("market"), "focusRing").visible, true)
            compare(findChild(row("overview"), "focusRing").visible, false)
            // Up and Down walk the rows; Return and Space open the focused one.
            keyClick(Qt.Key_Up)
            compare(row("plugin:photoCleanup").activeFocus, true)
            keyClick(Qt.Key_Up)
            keyClick(Qt.Key_Return)
            compare(fakeModel.navigation.selection, "plugin:purge")
            keyClick(Qt.Key_Down)
            keyClick(Qt.Key_Down)
            keyClick(Qt.Key_Space)
            compare(fakeModel.navigation.selection, "market")
            // Ctrl+Shift+Up moves the focused plugin row up one place; the focus stays on it.
            row("plugin:purge").forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Up, Qt.ControlModifier | Qt.ShiftModifier)
            compare(fakeModel.navigation.reorders, [["clean", "purge", "analyze", "photoCleanup"]])
            tryVerify(() => row("plugin:purge").activeFocus, 30000)
            keyClick(Qt.Key_Down, Qt.ControlModifier | Qt.ShiftModifier)
            compare(fakeModel.navigation.reorders[1], ["clean", "analyze", "purge", "photoCleanup"])
            // The first row cannot move further up.
            row("plugin:clean").forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Up, Qt.ControlModifier | Qt.ShiftModifier)
            compare(fakeModel.navigation.reorders.length, 2)
        }

        function test_aRunningRowSaysSoToAccessibility() {
            fakeModel.navigation.runningPluginId = "clean"
            compare(row("plugin:clean").Accessible.description, "Working, Keyboard shortcut Ctrl+2")
            compare(row("plugin:analyze").Accessible.description, "Keyboard shortcut Ctrl+6")
            Localization.preference = "chinese"
            compare(row("plugin:clean").Accessible.description, "正在处理, 快捷键 Ctrl+2")
            Localization.preference = "english"
        }

        function test_pressHoldDragReorders() {
            // Window coordinates: the pressed row itself moves to its new slot during the drag.
            const start = row("plugin:clean").mapToItem(root, 40, 20)
            mousePress(root, start.x, start.y)
            tryCompare(sidebar.controller, "dragging", true, 30000)
            compare(sidebar.controller.suppressSelection, true)
            // Past the middle of the second row: clean goes after analyze.
            for (let dy = 10; dy <= 70; dy += 10)
                mouseMove(root, start.x, start.y + dy)
            compare(sidebar.controller.displayedIds, ["analyze", "clean", "purge", "photoCleanup"])
            mouseRelease(root, start.x, start.y + 70)
            tryCompare(fakeModel.navigation, "reorders", [["analyze", "clean", "purge", "photoCleanup"]], 30000)
            compare(ids(), ["analyze", "clean", "purge", "photoCleanup"])
            // The click ending the drag did not open the dragged plugin's page.
            compare(fakeModel.navigation.selection, "overview")
            tryCompare(sidebar.controller, "suppressSelection", false, 30000)
            mouseClick(row("plugin:clean"))
            compare(fakeModel.navigation.selection, "plugin:clean")
        }

        function test_shortPressIsAClick() {
            const purge = row("plugin:purge")
            // Held for a tenth of a second: shorter than the hold that starts a drag.
            mousePress(purge, 40, 20)
            mouseRelease(purge, 40, 20, Qt.LeftButton, Qt.NoModifier, 100)
            compare(fakeModel.navigation.selection, "plugin:purge")
            tryVerify(settled, 30000, "the press has ended")
            compare(fakeModel.navigation.reorders, [])
        }

        function test_installDuringADragEndsItAndClicksWorkAgain() {
            const clean = row("plugin:clean")
            mousePress(clean, 40, 20)
            tryCompare(sidebar.controller, "dragging", true, 30000)
            fakeModel.navigation.pagePlugins = fakeModel.navigation.pagePlugins.concat([plugin("installer", "8")])
            compare(sidebar.controller.dragging, false)
            // The pressed row was rebuilt with the new list; the pointer goes up over the list.
            mouseRelease(sidebar, 40, 300)
            tryVerify(settled, 30000, "the ended drag has settled")
            compare(fakeModel.navigation.reorders, [])
            compare(sidebar.controller.suppressSelection, false)
            mouseClick(row("plugin:analyze"))
            compare(fakeModel.navigation.selection, "plugin:analyze")
        }
    }
}
