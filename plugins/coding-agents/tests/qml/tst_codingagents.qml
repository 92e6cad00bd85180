import QtQuick
import QtTest
import Sorvi.Kit
import Sorvi.CodingAgents
import "../../../../ui-kit/tests/SheetKeyboard.js" as SheetKeyboard

// qmllint disable unqualified

// The Coding Agents page: what it shows in each situation, the bucket list worked from the
// keyboard, the action bar, the confirmation, the tiles and the Tab chain with focus rings.
Item {
    id: root
    width: 1000
    height: 900

    Component {
        id: pageComponent
        CodingAgentsView {
            width: root.width
            height: root.height
        }
    }

    TestCase {
        id: testCase
        name: "CodingAgentsPage"
        when: windowShown

        property var codingAgentsModel: null

        function makePage() {
            codingAgentsSupport.setRunning(false, false)
            codingAgentsModel = codingAgentsSupport.newModel()
            const page = createTemporaryObject(pageComponent, root, { pageModel: codingAgentsModel })
            verify(page)
            tryVerify(() => page.Window.active, 30000)
            return page
        }
        function scanned(page) {
            codingAgentsModel.scan()
            tryCompare(page.pageState, "hasReport", true, 30000)
            tryCompare(findChild(page, "reportBody"), "visible", true, 30000)
        }
        function shown(page, name) {
            const item = findChild(page, name)
            verify(item, name)
            return item.visible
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
        function ringShown(item) {
            const ring = findChild(item, "focusRing")
            return ring !== null && ring.visible
        }
        function focusOn(page, objectName) {
            const item = findChild(page, objectName)
            verify(item, objectName)
            item.forceActiveFocus(Qt.TabFocusReason)
            tryVerify(() => page.Window.activeFocusItem === item, 30000, objectName + " has not the focus: " + page.Window.activeFocusItem)
            return item
        }

        function test_whatThePageShowsInEachSituation() {
            const page = makePage()
            // No report, idle: the start header with Scan (prominent), the scan contract's place.
            verify(shown(page, "startHeader"))
            verify(!shown(page, "reportHeader"))
            verify(shown(page, "scanContractSlot"))
            verify(!shown(page, "progressSection"))
            verify(!shown(page, "reportBody"))
            verify(!page.showsActionBar)
            const scan = findChild(page, "scanButton")
            compare(scan.title, "Scan")
            verify(scan.isPrimary)
            compare(findChild(page, "startLastClean").text, "Not cleaned yet")

            // The first scan running: progress, no contract, toolbar disabled.
            codingAgentsSupport.setRunning(true, true)
            tryCompare(findChild(page, "progressSection"), "visible", true, 30000)
            verify(!shown(page, "scanContractSlot"))
            verify(!findChild(page, "scanButton").enabled)
            codingAgentsSupport.setRunning(false, false)

            // A report, idle: report header and body; Rescan is not prominent; the default
            // selection (the five suggested entries) shows the action bar.
            scanned(page)
            verify(shown(page, "reportHeader"))
            verify(!shown(page, "startHeader"))
            verify(!shown(page, "scanContractSlot"))
            compare(findChild(page, "scanButton").title, "Rescan")
            verify(!findChild(page, "scanButton").isPrimary)
            compare(page.pageState.selectedCount, 5)
            verify(page.showsActionBar)
            compare(findChild(page, "headlineCaption").text, "4 coding agents use")
            compare(findChild(page, "actionBarCount").text, "5 selected")

            // A rescan or clean running: progress instead of the body, no action bar.
            codingAgentsSupport.setRunning(true, false)
            tryCompare(findChild(page, "progressSection"), "visible", true, 30000)
            verify(!shown(page, "reportBody"))
            verify(shown(page, "reportHeader"))
            verify(!page.showsActionBar)
            codingAgentsSupport.setRunning(false, false)
            tryCompare(findChild(page, "reportBody"), "visible", true, 30000)
        }

        function test_arrowsMoveTheHighlightAndSpaceTicks() {
            const page = makePage()
            scanned(page)
            compare(page.pageState.shownIDs, ["claude-cache", "claude-logs", "claude-versions",
                                              "cursor-extensions", "codex-cache"])
            focusOn(page, "entryList")
            keyClick(Qt.Key_Down)
            compare(page.highlighted, "claude-cache")
            keyClick(Qt.Key_Space)
            compare(page.pageState.isSelected("claude-cache"), false)
            compare(page.pageState.selectedCount, 4)
            keyClick(Qt.Key_Down)
            keyClick(Qt.Key_Down)
            compare(page.highlighted, "claude-versions")
            keyClick(Qt.Key_Up)
            compare(page.highlighted, "claude-logs")
            keyClick(Qt.Key_Up)
            keyClick(Qt.Key_Up)
            compare(page.highlighted, "claude-cache")  // stays on the first
            keyClick(Qt.Key_Space)
            compare(page.pageState.selectedCount, 5)
            verify(findChild(page, "entryRow-claude-cache").highlighted)
            keyClick(Qt.Key_Escape)
            compare(page.highlighted, "")

            // In Needs Review, Space on the history without old sessions does nothing.
            page.pageState.bucket = 1
            compare(page.pageState.shownIDs, ["claude-history", "cursor-worktree", "codex-history", "aider-leftover"])
            focusOn(page, "entryList")
            keyClick(Qt.Key_Up)
            keyClick(Qt.Key_Up)
            compare(page.highlighted, "codex-history")
            keyClick(Qt.Key_Space)
            compare(page.pageState.isSelected("codex-history"), false)
            keyClick(Qt.Key_Down)
            keyClick(Qt.Key_Space)
            compare(page.pageState.isSelected("aider-leftover"), true)

            // From a row's Look Inside an arrow brings the focus back to the list, so Space then
            // ticks the row just highlighted and opens nothing.
            const inspect = lookInsideButton(page, "claude-history")
            verify(inspect)
            inspect.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Up)
            keyClick(Qt.Key_Up)
            compare(page.highlighted, "cursor-worktree")
            verify(findChild(page, "entryList").activeFocus, "the list has the focus again")
            keyClick(Qt.Key_Space)
            compare(page.pageState.isSelected("cursor-worktree"), true)
            compare(page.pageModel.sessions, null)
        }

        function test_theActionBarShowsOnlyWithASelectionAndCleansAfterTheConfirmation() {
            const page = makePage()
            scanned(page)
            verify(page.showsActionBar)
            focusOn(page, "clearButton")
            keyClick(Qt.Key_Space)
            compare(page.pageState.selectedCount, 0)
            verify(!page.showsActionBar)
            // A click on a row ticks it; the bar comes back.
            mouseClick(findChild(page, "entryRow-codex-cache"), 200, 10)
            compare(page.pageState.selectedCount, 1)
            tryCompare(page, "showsActionBar", true, 30000)
            compare(findChild(page, "actionBarCount").text, "1 selected")

            // Ctrl+Delete opens the confirmation; Clean is enabled and cleans.
            keyClick(Qt.Key_Delete, Qt.ControlModifier)
            const dialog = findChild(page, "cleanConfirmation")
            tryCompare(dialog, "opened", true, 30000)
            verify(dialog.message.indexOf("will be deleted permanently") > 0, dialog.message)
            const clean = findChild(dialog.contentItem, "confirmClean")
            verify(clean.enabled)
            const before = codingAgentsSupport.cleanCount()
            mouseClick(clean)
            tryCompare(dialog, "visible", false, 30000)
            tryVerify(() => codingAgentsSupport.cleanCount() === before + 1, 30000)
            tryVerify(() => page.pageState.freedBytes > 0, 30000)
            verify(findChild(page, "freedAmount").text.indexOf("\u2212") === 0)
            verify(findChild(page, "reportLastClean").text.indexOf("Last cleaned ") === 0)
            // The cleaned entry left the report and the selection: no bar.
            verify(page.pageState.shownIDs.indexOf("codex-cache") < 0)
            verify(!page.showsActionBar)
        }

        // A clean that left one file of a row where it was (changed since the scan) and took the
        // rest: the row counts as cleaned, and the receipt on the page still names the file it
        // kept and why, in either language.
        function test_theReceiptNamesTheFileTheCleanKept() {
            const page = makePage()
            scanned(page)
            codingAgentsSupport.keepOnClean("/home/you/.claude/projects/app/session-0.jsonl", "changed since scan")
            page.pageState.clearSelection()
            page.pageState.bucket = 1
            page.pageState.toggle("claude-history")
            tryCompare(page, "showsActionBar", true, 30000)
            keyClick(Qt.Key_Delete, Qt.ControlModifier)
            const dialog = findChild(page, "cleanConfirmation")
            tryCompare(dialog, "opened", true, 30000)
            mouseClick(findChild(dialog.contentItem, "confirmClean"))
            tryCompare(dialog, "visible", false, 30000)
            tryVerify(() => page.pageState.receipts.length === 1, 30000)
            tryCompare(findChild(page, "reportBody"), "visible", true, 30000)
            const kept = findChild(findChild(page, "reportBody"), "kept")
            verify(kept, "the receipt has no line for what it kept")
            tryCompare(kept, "visible", true, 30000)
            // Named by its place (whole here: the sample home is not the home the test runs in).
            compare(kept.text, "Kept: /home/you/.claude/projects/app/session-0.jsonl — Changed since scan")
            verify(kept.height > 0 && kept.width > 0)
            Localization.preference = "chinese"
            tryCompare(kept, "text", "保留了：/home/you/.claude/projects/app/session-0.jsonl — 扫描后有变化", 30000)
            Localization.preference = "english"
        }

        function test_theTilesSwitchTheBucket() {
            const page = makePage()
            scanned(page)
            const tiles = JSON.parse(page.tilesJson)
            compare(tiles.map(t => t.count), [5, 4, 3])
            compare(tiles[0].selectedText, "5 selected")
            compare(tiles[1].selectedText, "")
            mouseClick(findChild(page, "bucketTile1"))
            compare(page.pageState.bucket, 1)
            verify(findChild(page, "bucketTile1").isCurrent)
            verify(shown(page, "timelineSlot"))
            focusOn(page, "bucketTile2")
            keyClick(Qt.Key_Space)
            compare(page.pageState.bucket, 2)
            verify(!shown(page, "timelineSlot"))
            verify(!shown(page, "selectAllButton"))  // kept entries cannot be chosen
            compare(page.pageState.shownIDs, ["claude-settings", "cursor-state", "codex-auth"])
            // Switching kept the selection.
            compare(page.pageState.selectedCount, 5)
        }

        // The "Look Inside" button of an entry's row.
        function lookInsideButton(page, entryID) {
            const found = []
            const collect = (item) => {
                if (!item.visible)
                    return
                if (item.objectName === "lookInsideButton")
                    found.push(item)
                for (let i = 0; i < item.children.length; ++i)
                    collect(item.children[i])
            }
            collect(page)
            for (const button of found) {
                for (let at = button; at; at = at.parent) {
                    if (at.entry !== undefined && at.entry.id === entryID)
                        return button
                }
            }
            return null
        }

        // Every sheet of the page, opened from the keyboard, holds it: the protection list, an
        // agent's sessions and the editor chats. Tab stays inside, no key reaches the entry list
        // behind, Escape closes it and the button that opened it has the focus again.
        function test_theSheetsHoldTheKeyboard() {
            const page = makePage()
            scanned(page)
            const behind = () => JSON.stringify([page.pageState.effectiveSelection, page.pageState.bucket, page.highlighted])

            const protection = focusOn(page, "protectionListButton")
            keyClick(Qt.Key_Space)
            const protectionSheet = findChild(page, "protectionListPopup")
            tryCompare(protectionSheet, "opened", true, 30000)
            SheetKeyboard.holdsKeyboard(testCase, protectionSheet, protection, behind)
            verify(!page.showingProtectionList)

            const sheets = [
                { bucket: 1, entry: "claude-history", name: "sessionsPopup", closed: () => page.pageModel.sessions === null },
                { bucket: 2, entry: "cursor-state", name: "chatsPopup", closed: () => page.pageModel.chats === null },
            ]
            for (const c of sheets) {
                page.selectBucket(c.bucket)
                let button = null
                tryVerify(() => (button = lookInsideButton(page, c.entry)) !== null, 30000, "Look Inside of " + c.entry)
                button.forceActiveFocus(Qt.TabFocusReason)
                keyClick(Qt.Key_Space)
                let sheet = null
                tryVerify(() => (sheet = findChild(page, c.name)) !== null && sheet.opened, 30000, c.name)
                // Once the chats are read and measured its controls stay put (Stop Measuring goes).
                if (c.name === "chatsPopup")
                    tryVerify(() => page.pageModel.chats.hasSizes, 30000, "the chats measured")
                SheetKeyboard.holdsKeyboard(testCase, sheet, button, behind, { closed: c.closed })
            }
        }

        // Inside an agent's sessions sheet, its order menu and its confirmation, each opened
        // from the keyboard, hold it in turn and give the ring back to their button in the sheet.
        function test_theSessionsSheetsMenuAndConfirmationHoldTheKeyboard() {
            const page = makePage()
            scanned(page)
            page.selectBucket(1)
            let button = null
            tryVerify(() => (button = lookInsideButton(page, "claude-history")) !== null, 30000, "Look Inside")
            button.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Space)
            let sheet = null
            tryVerify(() => (sheet = findChild(page, "sessionsPopup")) !== null && sheet.opened, 30000, "the sessions")
            const sessions = page.pageModel.sessions
            const behind = () => JSON.stringify([sessions.order, sessions.markedCount, page.pageState.bucket])

            const order = findChild(sheet.contentItem, "sessionOrder")
            order.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Space)
            const menu = findChild(sheet, "sessionOrderMenu")
            tryCompare(menu, "opened", true, 30000)
            SheetKeyboard.holdsKeyboard(testCase, menu, order, behind,
                                        { opensOn: findChild(menu.contentItem, "sessionOrder" + sessions.order) })

            const checkListed = findChild(sheet.contentItem, "checkListed")
            checkListed.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Space)
            const trash = findChild(sheet.contentItem, "trashMarked")
            tryVerify(() => trash.visible && trash.enabled, 30000, "Move to Trash shown")
            trash.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Space)
            const confirmation = findChild(sheet, "sessionsConfirmation")
            tryCompare(confirmation, "opened", true, 30000)
            SheetKeyboard.holdsKeyboard(testCase, confirmation, trash, behind)
            verify(sheet.opened, "the sessions sheet is still open")
            keyClick(Qt.Key_Escape)
            tryVerify(() => page.pageModel.sessions === null, 30000)
            tryVerify(() => button.activeFocus && ringShown(button), 30000, "the ring is back on Look Inside")
        }

        function test_tabReachesEveryControlWithItsRing() {
            const page = makePage()
            scanned(page)
            const controls = tabStops(page)
            const names = controls.map(c => c.objectName)
            for (const name of ["scanButton", "protectionListButton", "bucketTile0", "bucketTile1", "bucketTile2",
                                "selectAllButton", "entryList", "clearButton", "cleanSelectedButton"])
                verify(names.indexOf(name) >= 0, name + " in " + names)
            controls[0].forceActiveFocus(Qt.TabFocusReason)
            let reached = 1
            for (let i = 0; i < controls.length + 5; ++i) {
                keyClick(Qt.Key_Tab)
                const item = page.Window.activeFocusItem
                if (item === controls[0])
                    break
                ++reached
                verify(ringShown(item), "ring of " + item + " " + item.objectName + " in " + item.parent + " " + (item.parent ? item.parent.objectName + " / " + item.parent.parent : ""))
            }
            compare(reached, controls.length)
        }
    }
}
