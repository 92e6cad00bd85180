import QtQuick
import QtTest
import Sorvi.Kit
import Sorvi.EditorChats

// qmllint disable unqualified

// The editor chats sheet over the gated sample database: deleting waits for the sizes, the two
// confirmations word what they do (with and without what is left from last time), the progress
// panel follows the deletion's steps to the outcome, the unfinished banner asks before it
// continues and Dismiss only forgets its record, Escape closes the sheet (also while deleting),
// and Tab reaches every control with its focus ring.
Item {
    id: root
    width: 1080
    height: 760

    Component {
        id: sheetComponent
        CursorChatsView {
            width: root.width
            height: root.height
        }
    }

    SignalSpy {
        id: closeSpy
        signalName: "closeRequested"
    }

    TestCase {
        name: "EditorChatsSheet"
        when: windowShown

        property var chats: null

        function init() {
            Localization.preference = "english"
            closeSpy.clear()
        }
        function cleanup() {
            // A held read or deletion must not outlive its case.
            sheetSupport.releaseOverview()
            sheetSupport.releaseSizes()
            sheetSupport.holdDeletion(false)
        }

        function makeSheet(holdOverview, holdSizes) {
            chats = sheetSupport.newModel(holdOverview, holdSizes)
            const sheet = createTemporaryObject(sheetComponent, root, { model: chats })
            verify(sheet)
            closeSpy.target = sheet
            sheet.forceActiveFocus()
            return sheet
        }
        function shownSheet() {
            const sheet = makeSheet(false, false)
            tryCompare(sheet, "content", "main", 30000)
            tryCompare(chats, "hasSizes", true, 30000)
            return sheet
        }
        function button(sheet, name) {
            const item = findChild(sheet, name)
            verify(item, name)
            return item
        }
        function press(item) {
            verify(item.visible && item.enabled, item.objectName + " usable")
            mouseClick(item)
        }
        // The ring of the focused item, or of the list holding it (a list rings itself while
        // the focus is on one of its entries).
        function ringShown(item) {
            for (let at = item; at; at = at.parent) {
                for (let i = 0; i < at.children.length; ++i) {
                    const child = at.children[i]
                    if (child.objectName === "focusRing" && child.visible)
                        return true
                }
            }
            return false
        }
        function deleteMessage(count, size) {
            return "Delete " + count + " conversations, about " + size + ". They'll be gone from Cursor, and this can't be undone.\n\n"
                + "Sorvi deletes them inside the database, checks that it's sound, then hands the freed room back. It can take "
                + "from a few to ten-odd minutes and can't be stopped once started; don't open Cursor until it's done."
        }

        function test_deleteWaitsForTheSizes() {
            const sheet = makeSheet(false, true)
            tryCompare(sheet, "content", "main", 30000)
            const ids = sheetSupport.sampleIDs()
            sheetSupport.mark([ids[0], ids[1]])
            tryCompare(sheet, "showsDeletionBar", true, 30000)
            const bar = button(sheet, "chatsDeletionBar")
            tryCompare(bar, "visible", true, 30000)
            const del = button(bar, "deleteChats")
            compare(del.enabled, false)
            compare(button(bar, "deletionNote").text, "Deleting starts once sizes are measured.")

            sheetSupport.releaseSizes()
            tryCompare(chats, "hasSizes", true, 30000)
            tryCompare(del, "enabled", true, 30000)
            compare(button(bar, "deletionNote").visible, false)
        }

        function test_theLoadingStateComesFirstWithTheSubtitleGrowingOnceRead() {
            const sheet = makeSheet(true, false)
            compare(sheet.content, "loading")
            verify(button(sheet, "chatsLoading").visible)
            compare(button(sheet, "chatsSubtitle").text, "~/.config/Cursor/User/globalStorage/state.vscdb")
            sheetSupport.releaseOverview()
            tryCompare(sheet, "content", "main", 30000)
            compare(button(sheet, "chatsSubtitle").text,
                    "~/.config/Cursor/User/globalStorage/state.vscdb · 3.18 GB · 11 conversations")
        }

        function test_theDeleteConfirmationWithAndWithoutLeftovers_data() {
            return [
                { tag: "no record", unfinished: 0, extra: "" },
                { tag: "a record", unfinished: 3, extra: "\n\nWhat's left of the 3 conversations from last time goes too." },
            ]
        }
        function test_theDeleteConfirmationWithAndWithoutLeftovers(data) {
            chats = sheetSupport.newModel(false, false)
            if (data.unfinished > 0)
                sheetSupport.plantUnfinished(data.unfinished)
            const sheet = createTemporaryObject(sheetComponent, root, { model: chats })
            tryCompare(sheet, "content", "main", 30000)
            tryCompare(chats, "hasSizes", true, 30000)
            compare(chats.hasUnfinished, data.unfinished > 0)
            const ids = sheetSupport.sampleIDs()
            sheetSupport.mark([ids[0], ids[1]])
            const bar = button(sheet, "chatsDeletionBar")
            tryCompare(bar, "visible", true, 30000)
            press(button(bar, "deleteChats"))
            tryCompare(sheet.deleteConfirmation, "opened", true, 30000)
            compare(button(sheet.deleteConfirmation.contentItem, "chatsDeleteMessage").text,
                    deleteMessage(2, "680 MB") + data.extra)

            // Cancel only closes it.
            press(button(sheet.deleteConfirmation.contentItem, "chatsDeleteCancel"))
            tryCompare(sheet.deleteConfirmation, "visible", false, 30000)
            compare(sheet.confirmingDeletion, false)
            compare(chats.isDeleting, false)
            compare(chats.markedCount, 2)
        }

        function test_theProgressPanelFollowsTheStepsToTheOutcome() {
            const sheet = shownSheet()
            const ids = sheetSupport.sampleIDs()
            sheetSupport.mark([ids[0], ids[1]])
            sheetSupport.holdDeletion(true)
            press(button(button(sheet, "chatsDeletionBar"), "deleteChats"))
            tryCompare(sheet.deleteConfirmation, "opened", true, 30000)
            press(button(sheet.deleteConfirmation.contentItem, "chatsDeleteConfirm"))

            const panel = button(sheet, "chatsDeleting")
            tryCompare(panel, "visible", true, 30000)
            compare(button(sheet, "chatsDeletionBar").visible, false)
            const columns = button(sheet, "chatsColumns")
            compare(columns.enabled, false)
            tryCompare(columns, "opacity", 0.4, 30000)
            compare(button(panel, "deletingTitle").text, "Deleting 2 conversations")
            verify(button(panel, "deletingSizeAndTime").text.startsWith("About 680 MB · 0:0"))

            const steps = [button(panel, "deletionStep0"), button(panel, "deletionStep1"), button(panel, "deletionStep2")]
            const expect = [
                { reported: 1, states: "current pending pending", percent: "2%", detail: [0, "0% of this step"] },
                { reported: 2, states: "current pending pending", percent: "22%", detail: [0, "60% of this step"] },
                { reported: 3, states: "done current pending", percent: "35%",
                  detail: [1, "About 0% · Reads the database through once; tens of GB take a few minutes"] },
                { reported: 4, states: "done current pending", percent: "68%",
                  detail: [1, "About 55% · Reads the database through once; tens of GB take a few minutes"] },
                { reported: 5, states: "done done current", percent: "97%", detail: [2, "Handing the room back to the system"] },
            ]
            for (const step of expect) {
                tryVerify(() => sheetSupport.reportedStages() === step.reported, 30000, "stage " + step.reported)
                tryCompare(button(panel, "deletingPercent"), "text", step.percent, 30000)
                compare(steps.map(s => s.stepState).join(" "), step.states)
                compare(button(panel, "deletionStepDetail" + step.detail[0]).text, step.detail[1])
                sheetSupport.advance()
            }
            const outcome = button(sheet, "chatsDeleted")
            tryCompare(outcome, "visible", true, 30000)
            tryCompare(sheet, "content", "main", 30000)
            compare(panel.visible, false)
            compare(button(outcome, "deletedLine").text, "Deleted 2 conversations and freed 680 MB")
            compare(button(outcome, "deletedNowTakes").text, "Cursor's chat database now takes 2.5 GB.")
            compare(columns.enabled, true)
            press(button(outcome, "deletedOk"))
            tryCompare(outcome, "visible", false, 30000)
        }

        function test_theUnfinishedBannerAsksBeforeItContinuesAndDismissOnlyForgets() {
            chats = sheetSupport.newModel(false, false)
            sheetSupport.plantUnfinished(2)
            const sheet = createTemporaryObject(sheetComponent, root, { model: chats })
            tryCompare(sheet, "content", "main", 30000)
            const banner = button(sheet, "chatsUnfinished")
            tryCompare(banner, "visible", true, 30000)
            compare(button(banner, "unfinishedBody").text,
                    "2 conversations are gone from Cursor, but what's left of them still takes room. "
                    + "Continuing deletes the rest and hands the room back.")
            const cont = button(banner, "unfinishedContinue")

            // While the editor runs: Continue… is disabled with the reason; Dismiss is not.
            sheetSupport.setCursorRunning(true)
            sheet.pageState.changed()
            tryCompare(cont, "enabled", false, 30000)
            compare(button(banner, "unfinishedBlocker").text, "Cursor is running. Quit Cursor, then delete.")
            verify(button(banner, "unfinishedDismiss").enabled)
            sheetSupport.setCursorRunning(false)
            sheet.pageState.changed()
            tryCompare(cont, "enabled", true, 30000)
            compare(button(banner, "unfinishedBlocker").visible, false)

            // Continue… asks first and starts nothing until answered.
            press(cont)
            tryCompare(sheet.finishConfirmation, "opened", true, 30000)
            compare(button(sheet.finishConfirmation.contentItem, "chatsFinishMessage").text,
                    "Deletes what's left of the 2 conversations from last time, checks that the database is sound, then "
                    + "hands the freed room back. It can take a few minutes and can't be stopped once started; don't "
                    + "open Cursor until it's done.")
            compare(chats.isDeleting, false)
            press(button(sheet.finishConfirmation.contentItem, "chatsFinishCancel"))
            tryCompare(sheet.finishConfirmation, "visible", false, 30000)
            compare(chats.isDeleting, false)
            verify(sheetSupport.recordExists())

            // Dismiss forgets the record and deletes nothing.
            press(button(banner, "unfinishedDismiss"))
            tryCompare(banner, "visible", false, 30000)
            verify(!sheetSupport.recordExists())
            compare(sheet.pageState.shownIDs.length, 11)
            compare(chats.isDeleting, false)
        }

        function test_continuingRunsTheRecordThroughItsOwnDeletion() {
            chats = sheetSupport.newModel(false, false)
            sheetSupport.plantUnfinished(2)
            const sheet = createTemporaryObject(sheetComponent, root, { model: chats })
            const banner = button(sheet, "chatsUnfinished")
            tryCompare(banner, "visible", true, 30000)
            sheetSupport.holdDeletion(true)
            press(button(banner, "unfinishedContinue"))
            tryCompare(sheet.finishConfirmation, "opened", true, 30000)
            press(button(sheet.finishConfirmation.contentItem, "chatsFinishConfirm"))
            const panel = button(sheet, "chatsDeleting")
            tryCompare(panel, "visible", true, 30000)
            compare(banner.visible, false)
            compare(button(panel, "deletingTitle").text, "Deleting 2 conversations")
            // A continued run knows no size: only the time.
            verify(button(panel, "deletingSizeAndTime").text.endsWith(" elapsed"))
            verify(!button(panel, "deletingSizeAndTime").text.startsWith("About"))
            for (let i = 0; i < 6; ++i)
                sheetSupport.advance()
            tryCompare(button(sheet, "chatsDeleted"), "visible", true, 30000)
            tryCompare(banner, "visible", false, 30000)
            verify(!sheetSupport.recordExists())
        }

        function test_escapeClosesTheSheetAlsoWhileDeleting() {
            const sheet = shownSheet()
            keyClick(Qt.Key_Escape)
            compare(closeSpy.count, 1)
            press(button(sheet, "chatsDone"))
            compare(closeSpy.count, 2)

            const ids = sheetSupport.sampleIDs()
            sheetSupport.mark([ids[2]])
            sheetSupport.holdDeletion(true)
            sheet.confirmingDeletion = true
            tryCompare(sheet.deleteConfirmation, "opened", true, 30000)
            // Escape in the confirmation only cancels it.
            keyClick(Qt.Key_Escape)
            tryCompare(sheet.deleteConfirmation, "visible", false, 30000)
            compare(closeSpy.count, 2)
            sheet.pageState.deleteMarked()
            tryCompare(button(sheet, "chatsDeleting"), "visible", true, 30000)
            sheet.forceActiveFocus()
            keyClick(Qt.Key_Escape)
            compare(closeSpy.count, 3)
            verify(button(sheet, "chatsDone").enabled)
        }

        // The controls a Tab can reach, in item-tree order.
        function tabStops(item, stops) {
            if (!item.visible || !item.enabled)
                return stops
            if (item.activeFocusOnTab)
                stops.push(item)
            for (let i = 0; i < item.children.length; ++i)
                tabStops(item.children[i], stops)
            return stops
        }

        function test_tabReachesEveryControlWithItsRing_data() {
            return [ { tag: "english", language: "english" }, { tag: "chinese", language: "chinese" } ]
        }
        function test_tabReachesEveryControlWithItsRing(data) {
            chats = sheetSupport.newModel(false, false)
            sheetSupport.plantUnfinished(1)
            const sheet = createTemporaryObject(sheetComponent, root, { model: chats })
            Localization.preference = data.language
            tryCompare(sheet, "content", "main", 30000)
            tryCompare(chats, "hasSizes", true, 30000)
            tryCompare(button(sheet, "chatsUnfinished"), "visible", true, 30000)
            const ids = sheetSupport.sampleIDs()
            sheetSupport.mark([ids[0]])
            tryCompare(button(sheet, "chatsDeletionBar"), "visible", true, 30000)
            // The selected conversation's messages are in: the rows stay as they are now.
            tryVerify(() => { const list = findChild(sheet, "messageRows"); return list && list.visible && list.count > 0 }, 30000)
            // Delete turns usable once the marked conversation's size is in: wait for every
            // control to join the chain.
            const wanted = ["chatsDone", "unfinishedDismiss", "unfinishedContinue", "clearMarks", "deleteChats"]
            const chain = () => tabStops(sheet, []).map(s => s.objectName)
            tryVerify(() => wanted.every(name => chain().indexOf(name) >= 0), 30000, "tab chain: " + chain().join(","))

            const stops = tabStops(sheet, [])
            const names = stops.map(s => s.objectName)

            // Every kind of stop is reached (a list takes the focus onto one of its entries, so an
            // entry counts as its list; the conversation rows are a list's delegates, made and
            // dropped as it scrolls, so each is named when it is reached, while it still has a parent).
            const nameOf = (item) => {
                for (let at = item; at; at = at.parent) {
                    if (at.objectName !== "")
                        return at.objectName
                }
                return ""
            }
            stops[0].forceActiveFocus(Qt.TabFocusReason)
            const reached = [stops[0]]
            const reachedNames = [nameOf(stops[0])]
            verify(ringShown(stops[0]), "ring of " + stops[0].objectName)
            // The list makes more rows as the focus scrolls it: the walk ends when the focus is
            // back at the start (the bound only stops a chain that never closes).
            for (let i = 0; i < stops.length + 200; ++i) {
                keyClick(Qt.Key_Tab)
                const item = sheet.Window.activeFocusItem
                    verify(item, "focus after " + reached.map(s => s.objectName).join(","))
                if (item === stops[0])
                    break
                reached.push(item)
                reachedNames.push(nameOf(item))
                verify(ringShown(item), "ring of " + item + " " + item.objectName)
            }
            const distinct = (list) => list.filter((name, i) => list.indexOf(name) === i).sort().join(",")
            compare(distinct(reachedNames), distinct(names), "reached in order: " + reachedNames.join(","))
        }
    }
}
