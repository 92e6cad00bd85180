import QtQuick
import QtTest
import Sorvi.Kit
import Sorvi.Uninstall

// qmllint disable unqualified

// The Uninstall page and its rows over a fixed preview: sorting, the lifecycle details and the
// agent buttons, selection mode, the confirmation, search and the keyboard.
Item {
    id: root
    width: 1100
    height: 800

    Component {
        id: pageComponent
        UninstallView {
            width: root.width
            height: root.height
        }
    }

    TestCase {
        name: "UninstallPage"
        when: windowShown

        property var uninstallModel: null

        function makePage() {
            uninstallModel = uninstallSupport.newModel()
            const page = createTemporaryObject(pageComponent, root, { pageModel: uninstallModel })
            verify(page)
            tryVerify(() => page.Window.active, 30000)
            return page
        }
        function previewed(page) {
            uninstallModel.preview()
            tryCompare(uninstallModel, "hasReport", true, 30000)
            tryVerify(() => findChild(page, "previewPanel") !== null && findChild(page, "resultsSection").visible, 30000)
            // Every row of the report has its item in the list.
            tryVerify(() => names().every(name => rowItem(page, name) !== null), 30000)
            return findChild(page, "previewPanel")
        }
        function names() { return uninstallModel.rows.map(r => r.name) }
        function rowItem(page, name) {
            const list = findChild(page, "resultsList")
            if (list === null)
                return null
            for (let i = 0; i < list.contentItem.children.length; ++i) {
                const item = list.contentItem.children[i]
                if (item.row !== undefined && item.row.name === name)
                    return item
            }
            return null
        }
        function clickOn(page, objectName) {
            const item = findChild(page, objectName)
            verify(item, objectName)
            mouseClick(item)
            return item
        }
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

        function test_sizeColumnSortsLargestFirstThenSmallestAndNeverOpenedStaysLast() {
            const page = makePage()
            previewed(page)
            // The default: oldest opened first, the never-opened ones after by name.
            compare(names(), ["Krita", "Obsidian", "org.example.Gone", "Viewer"])
            clickOn(page, "lastOpenedSort")
            compare(uninstallModel.sortDescending, true)
            compare(names()[names().length - 1], "Viewer")
            compare(names()[0], "Krita")
            clickOn(page, "sizeSort")
            compare(uninstallModel.sortKey, "size")
            compare(uninstallModel.sortDescending, true)
            compare(names()[0], "Obsidian")
            verify(findChild(findChild(page, "sizeSort"), "sortChevron").visible)
            verify(!findChild(findChild(page, "lastOpenedSort"), "sortChevron").visible)
            clickOn(page, "sizeSort")
            compare(uninstallModel.sortDescending, false)
            compare(names()[names().length - 1], "Obsidian")
        }

        function test_expandingARowListsItsComponentsAndAgentButtons() {
            const page = makePage()
            previewed(page)
            const krita = rowItem(page, "Krita")
            verify(krita)
            mouseClick(findChild(krita, "expandButton"))
            tryVerify(() => { const item = rowItem(page, "Krita"); return item !== null && item.row.expanded }, 30000)
            const expanded = rowItem(page, "Krita")
            const detail = findChild(expanded, "lifecycleDetail")
            tryVerify(() => detail.visible, 30000)
            const row = expanded.row
            compare(row.components.map(c => c.symbol), ["app", "internaldrive", "gearshape"])
            // Each part under its Linux name, its path written from the home folder on.
            const titles = []
            const paths = []
            let lines = 0
            for (let i = 0; i < detail.children[0].children.length; ++i) {
                const child = detail.children[0].children[i]
                if (child.objectName === "componentLine") {
                    compare(findChild(child, "componentSymbol").symbol, row.components[lines].symbol)
                    titles.push(findChild(child, "componentTitle").text)
                    paths.push(findChild(child, "componentPath").text)
                    ++lines
                }
            }
            compare(lines, 3)
            compare(titles, ["AppImage", "Caches", "Settings"])
            compare(paths, ["~/Applications/Krita.AppImage", "~/.cache/krita", "~/.config/krita"])
            compare(findChild(expanded, "rowPath").text, "~/Applications/Krita.AppImage")
            verify(!findChild(expanded, "rowBlockedNote").visible)
            // Disable while active, Restore when disabled with an archive, nothing without one.
            compare(row.agents.map(a => a.actionTitle), ["Disable", "Restore", ""])
            const buttons = []
            for (let i = 0; i < detail.children[0].children.length; ++i) {
                const child = detail.children[0].children[i]
                if (child.objectName === "agentLine")
                    buttons.push(findChild(child, "agentButton"))
            }
            compare(buttons.length, 3)
            compare(buttons.map(b => b.visible), [true, true, false])
            compare(buttons[0].text, "Disable")
            compare(buttons[1].text, "Restore")
            // Collapsing removes the details.
            mouseClick(findChild(expanded, "expandButton"))
            tryVerify(() => { const item = rowItem(page, "Krita"); return item !== null && !item.row.expanded }, 30000)
        }

        function test_selectionModeRefusesSystemAppsAndConfirmingEndsItAtOnce() {
            const page = makePage()
            verify(!findChild(page, "chooseAppsButton").visible, "no Choose Apps before a preview")
            previewed(page)
            const choose = findChild(page, "chooseAppsButton")
            compare(choose.title, "Choose Apps")
            mouseClick(choose)
            compare(uninstallModel.selecting, true)
            compare(choose.title, "Done Selecting")
            tryVerify(() => findChild(page, "selectionBar").visible, 30000)

            // A system app's row cannot be ticked.
            mouseClick(rowItem(page, "Viewer"))
            compare(uninstallModel.selectedCount, 0)
            verify(!findChild(rowItem(page, "Viewer"), "selectionMark").isEnabled)

            // Nothing selected: the confirmation's destructive button is disabled.
            page.showingUninstallConfirmation = true
            const dialog = findChild(page, "uninstallConfirmation")
            tryCompare(dialog, "opened", true, 30000)
            verify(!findChild(dialog.contentItem, "confirmUninstall").enabled)
            page.showingUninstallConfirmation = false
            tryCompare(dialog, "visible", false, 30000)

            mouseClick(rowItem(page, "Krita"))
            mouseClick(rowItem(page, "org.example.Gone"))
            compare(uninstallModel.selectedCount, 2)
            mouseClick(findChild(findChild(page, "selectionBar"), "commitButton"))
            tryCompare(dialog, "opened", true, 30000)
            verify(dialog.message.indexOf("The selected 1 app and 1 leftover group") === 0, dialog.message)
            const confirm = findChild(dialog.contentItem, "confirmUninstall")
            verify(confirm.enabled)
            mouseClick(confirm)
            // At once, before the uninstall's task has finished.
            compare(uninstallModel.selecting, false)
            compare(uninstallModel.selectedCount, 0)
            tryCompare(uninstallModel, "hasReceipt", true, 30000)
            tryVerify(() => findChild(page, "permissionsHint").visible, 30000)
        }

        function test_searchNarrowsTheRowsAndArrowKeysMoveTheHighlight() {
            const page = makePage()
            const panel = previewed(page)
            const field = findChild(page, "searchField")
            field.forceActiveFocus()
            for (const letter of "obsidia")
                keyClick(letter)
            tryCompare(uninstallModel, "searchText", "obsidia", 30000)
            compare(names(), ["Obsidian"])
            // Paths are searched from below the home: its own name finds none of the apps in it,
            // where they lie below it does.
            const homeName = uninstallSupport.home().split("/").pop()
            uninstallModel.searchText = homeName
            tryVerify(() => findChild(page, "noMatch") !== null && findChild(page, "noMatch").visible, 30000)
            compare(names(), [])
            uninstallModel.searchText = "/Applications/"
            tryCompare(uninstallModel, "visiblePaths", [uninstallSupport.home() + "/Applications/Krita.AppImage",
                                                        uninstallSupport.home() + "/Applications/Obsidian.AppImage"], 30000)
            uninstallModel.searchText = "obsidia"
            compare(names(), ["Obsidian"])
            verify(findChild(page, "clearSearch").visible)
            verify(uninstallModel.summaryText.indexOf("Showing 1 of 4 apps") === 0, uninstallModel.summaryText)
            mouseClick(findChild(page, "clearSearch"))
            compare(names().length, 4)

            const keyboard = findChild(page, "rowKeyboard")
            keyboard.forceActiveFocus(Qt.TabFocusReason)
            compare(panel.highlighted, uninstallModel.visiblePaths[0])
            keyClick(Qt.Key_Down)
            compare(panel.highlighted, uninstallModel.visiblePaths[1])
            keyClick(Qt.Key_Up)
            compare(panel.highlighted, uninstallModel.visiblePaths[0])
            // Outside selection mode Space selects nothing; in it, it toggles the highlighted row.
            keyClick(Qt.Key_Space)
            compare(uninstallModel.selectedCount, 0)
            uninstallModel.toggleSelecting()
            keyboard.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Space)
            compare(uninstallModel.selectedPaths, [panel.highlighted])
            keyClick(Qt.Key_Return)
            tryVerify(() => uninstallModel.rows[0].expanded, 30000)
        }

        function test_tabReachesTheControlsWithTheirRings() {
            const page = makePage()
            const stops = () => tabStops(page).map(c => c.objectName).join(",")
            tryVerify(() => stops() === "previewButton", 30000, "stops: " + stops())
            previewed(page)
            const wanted = ["previewButton", "chooseAppsButton", "searchField", "rowKeyboard"]
            tryVerify(() => wanted.every(name => stops().split(",").indexOf(name) >= 0), 30000, "stops: " + stops())
            const controls = tabStops(page)
            controls[0].forceActiveFocus(Qt.TabFocusReason)
            for (let i = 1; i < controls.length; ++i) {
                keyClick(Qt.Key_Tab)
                const item = page.Window.activeFocusItem
                const ring = findChild(item, "focusRing")
                verify(ring !== null && ring.visible, "ring of " + item.objectName)
            }
        }
    }
}
