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
        pagePlugins: fakeModel.pagePlugins
        runningPluginId: fakeModel.runningPluginId
    }

    Sidebar {
        id: sidebar
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: 200
        selection: fakeModel.selection
        plugins: plan.viewItems
        runningPage: plan.runningPage
        hasAvailableUpdate: fakeModel.hasUpdateDownloadURL
        onSelectionRequested: (target) => fakeModel.selection = target
        onInstallUpdate: fakeModel.downloadAndInstallUpdate()
        onReorder: (order) => {
            fakeModel.movePagePlugins(order)
            // The model adopts the order: republish the plugins in it.
            fakeModel.pagePlugins = order.map(id => fakeModel.pagePlugins.find(p => p.id === id))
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
            fakeModel.selection = "overview"
            fakeModel.pagePlugins = [plugin("clean", "2"), plugin("analyze", "6"), plugin("purge", "7"),
                                 plugin("photoCleanup", "")]
            fakeModel.reorders = []
            fakeModel.runningPluginId = ""
            fakeModel.hasUpdateDownloadURL = false
            wait(400)  // let the icon pops of the new list settle
        }

        function cleanup() {
            wait(500)  // the delayed steps of a drag finish before the next case
        }

        function row(target) {
            const item = findChild(sidebar, "sidebarRow-" + target)
            verify(item, "row " + target)
            return item
        }

        function ids() {
            return fakeModel.pagePlugins.map(p => p.id)
        }

        function test_rowsFollowTheModelAndClicksSelect() {
            compare(sidebar.controller.displayedIds, ["clean", "analyze", "purge", "photoCleanup"])
            mouseClick(row("plugin:analyze"))
            compare(fakeModel.selection, "plugin:analyze")
            compare(row("plugin:analyze").selected, true)
            compare(row("overview").selected, false)
            mouseClick(row("market"))
            compare(fakeModel.selection, "market")
            mouseClick(row("settings"))
            compare(fakeModel.selection, "settings")
        }

        // Only the row under the pointer looks hovered: rows clicked before lose their
        // highlight once the pointer leaves them.
        function test_onlyTheRowUnderThePointerLooksHovered() {
            const targets = ["plugin:clean", "plugin:analyze", "settings", "market", "overview"]
            for (const target of targets) {
                const r = row(target)
                mouseMove(r, r.width / 2, r.height / 2)
                tryCompare(r, "emphasised", true)
                compare(r.hovered, true, target)
                compare(findChild(r, "rowFill").visible, !r.selected, target)
                mouseClick(r)
                compare(fakeModel.selection, target)
            }
            mouseMove(sidebar, sidebar.width / 2, 4)  // above the rows
            for (const target of targets) {
                tryCompare(row(target), "hovered", false)
                compare(row(target).emphasised, target === "overview", target)
                compare(findChild(row(target), "rowFill").visible, false, target)  // the sidebar's marker shows the selection
            }
        }

        function test_selectionMarkerSitsOnTheSelectedRow() {
            const marker = findChild(sidebar, "selectionMarker")
            // A plugin page selected before its rows exist gets the marker once they do.
            fakeModel.selection = "plugin:analyze"
            fakeModel.pagePlugins = fakeModel.pagePlugins.slice(0, 3)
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
                fakeModel.runningPluginId = id
                compare(row("plugin:" + id).running, true, id)
                compare(row("overview").running, false)
            }
            fakeModel.runningPluginId = ""
            compare(row("plugin:clean").running, false)
        }

        function test_emptyStateAndUpdateButton() {
            fakeModel.pagePlugins = []
            const update = findChild(sidebar, "sidebarUpdateButton")
            compare(update.visible, false)
            fakeModel.hasUpdateDownloadURL = true
            compare(update.visible, true)
            mouseClick(update)
            compare(fakeModel.updateInstalls >= 1, true)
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
            fakeModel.hasUpdateDownloadURL = true
            tryVerify(() => sidebar.Window.active, 2000)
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
            compare(fakeModel.selection, "plugin:purge")
            keyClick(Qt.Key_Down)
            keyClick(Qt.Key_Down)
            keyClick(Qt.Key_Space)
            compare(fakeModel.selection, "market")
            // Ctrl+Shift+Up moves the focused plugin row up one place; the focus stays on it.
            row("plugin:purge").forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Up, Qt.ControlModifier | Qt.ShiftModifier)
            compare(fakeModel.reorders, [["clean", "purge", "analyze", "photoCleanup"]])
            tryVerify(() => row("plugin:purge").activeFocus, 1000)
            keyClick(Qt.Key_Down, Qt.ControlModifier | Qt.ShiftModifier)
            compare(fakeModel.reorders[1], ["clean", "analyze", "purge", "photoCleanup"])
            // The first row cannot move further up.
            row("plugin:clean").forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Up, Qt.ControlModifier | Qt.ShiftModifier)
            compare(fakeModel.reorders.length, 2)
        }

        function test_aRunningRowSaysSoToAccessibility() {
            fakeModel.runningPluginId = "clean"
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
            tryCompare(sidebar.controller, "dragging", true, 3000)
            compare(sidebar.controller.suppressSelection, true)
            // Past the middle of the second row: clean goes after analyze.
            for (let dy = 10; dy <= 70; dy += 10)
                mouseMove(root, start.x, start.y + dy)
            compare(sidebar.controller.displayedIds, ["analyze", "clean", "purge", "photoCleanup"])
            mouseRelease(root, start.x, start.y + 70)
            tryCompare(fakeModel, "reorders", [["analyze", "clean", "purge", "photoCleanup"]], 1000)
            compare(ids(), ["analyze", "clean", "purge", "photoCleanup"])
            // The click ending the drag did not open the dragged plugin's page.
            compare(fakeModel.selection, "overview")
            tryCompare(sidebar.controller, "suppressSelection", false, 1000)
            mouseClick(row("plugin:clean"))
            compare(fakeModel.selection, "plugin:clean")
        }

        function test_shortPressIsAClick() {
            const purge = row("plugin:purge")
            mousePress(purge, 40, 20)
            wait(100)
            mouseRelease(purge, 40, 20)
            compare(fakeModel.selection, "plugin:purge")
            wait(400)
            compare(fakeModel.reorders, [])
        }

        function test_installDuringADragEndsItAndClicksWorkAgain() {
            const clean = row("plugin:clean")
            mousePress(clean, 40, 20)
            tryCompare(sidebar.controller, "dragging", true, 3000)
            fakeModel.pagePlugins = fakeModel.pagePlugins.concat([plugin("installer", "8")])
            compare(sidebar.controller.dragging, false)
            // The pressed row was rebuilt with the new list; the pointer goes up over the list.
            mouseRelease(sidebar, 40, 300)
            wait(500)
            compare(fakeModel.reorders, [])
            compare(sidebar.controller.suppressSelection, false)
            mouseClick(row("plugin:analyze"))
            compare(fakeModel.selection, "plugin:analyze")
        }
    }
}
