import QtQuick
import QtTest
import Sorvi.Kit
import Sorvi.StorageAnalysis
import "../../../../ui-kit/tests/SheetKeyboard.js" as SheetKeyboard

// qmllint disable unqualified

// The Storage Analysis page offscreen over in-memory services: the browser keys through the
// window's key filter, the highlight rules, the move-to-Trash confirmation, the numbers help and
// the notices popover, and every control reached by Tab with its focus ring.
Item {
    id: root
    width: 1000
    height: 760

    Component {
        id: pageComponent
        AnalyzeView {
            width: root.width
            height: root.height
        }
    }

    TestCase {
        id: testCase
        name: "StorageAnalysisPage"
        when: windowShown

        property var analysisModel: null

        function makePage() {
            analysisModel = storageAnalysisSupport.newModel()
            const page = createTemporaryObject(pageComponent, root, { pageModel: analysisModel })
            verify(page)
            tryVerify(() => page.Window.active, 30000)
            tryCompare(analysisModel, "hasReport", true, 30000)
            tryCompare(findChild(page, "browser"), "visible", true, 30000)
            return page
        }
        function ringShown(item) {
            const ring = findChild(item, "focusRing")
            return ring !== null && ring.visible
        }

        function test_arrowsReturnLeftAndEscapeDriveTheBrowser() {
            const page = makePage()
            compare(page.highlighted, "")
            keyClick(Qt.Key_Down)
            compare(page.highlighted, "/home/ann/Projects")
            keyClick(Qt.Key_Down)
            keyClick(Qt.Key_Down)
            keyClick(Qt.Key_Down)
            compare(page.highlighted, "/home/ann/notes.txt")
            keyClick(Qt.Key_Up)
            compare(page.highlighted, "/home/ann/Downloads")
            keyClick(Qt.Key_Escape)
            compare(page.highlighted, "")
            keyClick(Qt.Key_Up)
            compare(page.highlighted, "/home/ann/notes.txt")
            // Shift+Up is not a browser key.
            keyClick(Qt.Key_Up, Qt.ShiftModifier)
            compare(page.highlighted, "/home/ann/notes.txt")
            // Return opens the highlighted folder; the highlight goes with the old folder.
            keyClick(Qt.Key_Up)
            keyClick(Qt.Key_Up)
            compare(page.highlighted, "/home/ann/Projects")
            keyClick(Qt.Key_Return)
            tryCompare(analysisModel, "path", "/home/ann/Projects", 30000)
            compare(page.highlighted, "")
            // Left goes to the parent without a highlight.
            keyClick(Qt.Key_Left)
            tryCompare(analysisModel, "path", "/home/ann", 30000)
            // Keypad Enter opens too, Ctrl+Up goes back.
            keyClick(Qt.Key_Down)
            keyClick(Qt.Key_Down)
            keyClick(Qt.Key_Enter, Qt.KeypadModifier)
            tryCompare(analysisModel, "path", "/home/ann/Downloads", 30000)
            keyClick(Qt.Key_Up, Qt.ControlModifier)
            tryCompare(analysisModel, "path", "/home/ann", 30000)
        }

        function test_keysRestWhileAPopupIsOpen() {
            const page = makePage()
            page.pendingTrash = analysisModel.entryRows[2]
            tryCompare(findChild(page, "trashConfirmation"), "opened", true, 30000)
            keyClick(Qt.Key_Down)
            compare(page.highlighted, "")
            keyClick(Qt.Key_Escape)
            tryCompare(page, "pendingTrash", null, 30000)
        }

        function test_highlightClearsOnModeOrFolderChange() {
            const page = makePage()
            page.highlighted = "/home/ann/Downloads"
            page.listMode = "largeFiles"
            compare(page.highlighted, "")
            page.listMode = "contents"
            page.highlighted = "/home/ann/Downloads"
            analysisModel.openFolder("/home/ann/Downloads")
            tryCompare(analysisModel, "path", "/home/ann/Downloads", 30000)
            compare(page.highlighted, "")
            compare(page.listMode, "contents")
        }

        function test_confirmationShowsThePathAndTheTrashNote() {
            const page = makePage()
            const row = analysisModel.entryRows[1]
            page.pendingTrash = row
            const dialog = findChild(page, "trashConfirmation")
            tryCompare(dialog, "opened", true, 30000)
            compare(dialog.title, "Move to Trash?")
            // The path from the home on and the size the row shows.
            verify(dialog.message.startsWith("~/Downloads\nDisk usage about " + row.sizeText + ", at most " + row.sizeText
                                             + " reclaimable."), dialog.message)
            verify(dialog.message.endsWith(". The item moves to Trash, which does not mean space was immediately reclaimed."),
                   dialog.message)
            mouseClick(findChild(page, "trashCancel"))
            tryCompare(page, "pendingTrash", null, 30000)
            verify(analysisModel.hasReport)
        }

        // A move refused because the row changed since the scan: the alert says so in the
        // receipt's words, and once Escape closes it the ring is back on the row the move was
        // asked from (its Move to Trash button), which is still listed.
        function test_theAlertOfARefusedMoveGivesTheRingBackToItsRow() {
            const page = makePage()
            storageAnalysisSupport.skipMovesOf("/home/ann/Downloads", "changed since scan")
            const row = findChild(page, "row-Downloads")
            const trash = findChild(row, "trashButton")
            trash.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Space)
            const confirmation = findChild(page, "trashConfirmation")
            tryCompare(confirmation, "opened", true, 30000)
            mouseClick(findChild(confirmation.contentItem, "trashConfirm"))
            const alert = findChild(page, "errorAlert")
            tryCompare(alert, "opened", true, 30000)
            verify(alert.message.indexOf("Changed since scan") >= 0, alert.message)
            tryCompare(findChild(page, "receiptBanner"), "visible", true, 30000)
            keyClick(Qt.Key_Escape)
            tryCompare(alert, "opened", false, 30000)
            tryVerify(() => {
                const item = page.Window.activeFocusItem
                return item !== null && item.objectName === "trashButton" && ringShown(item)
            }, 30000, "the ring is on a Move to Trash button")
            let at = page.Window.activeFocusItem
            while (at !== null && !(at.entry && at.entry.path !== undefined))
                at = at.parent
            verify(at !== null, "the focused button lies in a row")
            compare(at.entry.path, "/home/ann/Downloads")
            storageAnalysisSupport.skipMovesOf("", "")
        }

        // A move that finds its file already gone: the row leaves the list, the alert says so in
        // the banner's words, and once it closes the ring is on the row that took the gone row's
        // place (its Move to Trash button), not on the Up button.
        function test_theAlertOfAFileAlreadyGoneGivesTheRingToTheNeighbouringRow() {
            const page = makePage()
            storageAnalysisSupport.skipMovesOf("/home/ann/Downloads", "missing")
            const trash = findChild(findChild(page, "row-Downloads"), "trashButton")
            trash.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Space)
            const confirmation = findChild(page, "trashConfirmation")
            tryCompare(confirmation, "opened", true, 30000)
            mouseClick(findChild(confirmation.contentItem, "trashConfirm"))
            const alert = findChild(page, "errorAlert")
            tryCompare(alert, "opened", true, 30000)
            verify(alert.message.indexOf("Already gone") >= 0, alert.message)
            tryVerify(() => findChild(page, "row-Downloads") === null, 30000, "the gone row left the list")
            keyClick(Qt.Key_Escape)
            tryCompare(alert, "opened", false, 30000)
            tryVerify(() => {
                const item = page.Window.activeFocusItem
                return item !== null && item.objectName === "trashButton" && ringShown(item)
            }, 30000, "the ring is on a Move to Trash button")
            let at = page.Window.activeFocusItem
            while (at !== null && !(at.entry && at.entry.path !== undefined))
                at = at.parent
            verify(at !== null, "the focused button lies in a row")
            compare(at.entry.path, "/home/ann/notes.txt")
            storageAnalysisSupport.skipMovesOf("", "")
        }

        function test_noticeRowsLeadOnlyWithADestination() {
            const page = makePage()
            const chip = findChild(page, "noticesChip")
            tryCompare(chip, "visible", true, 30000)
            chip.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Space)
            const popup = findChild(page, "noticesPopup")
            tryCompare(popup, "opened", true, 30000)
            const downloads = findChild(popup.contentItem, "notice0")
            const snapshots = findChild(popup.contentItem, "notice1")
            verify(downloads.enabled)
            verify(!snapshots.enabled)
            verify(findChild(downloads, "noticeChevron").visible)
            verify(!findChild(snapshots, "noticeChevron").visible)
            // A notice without a destination is a disabled button: it takes no press or focus.
            snapshots.forceActiveFocus(Qt.TabFocusReason)
            verify(!snapshots.activeFocus)
            compare(analysisModel.path, "/home/ann")
            downloads.forceActiveFocus(Qt.TabFocusReason)
            verify(ringShown(downloads))
            keyClick(Qt.Key_Space)
            tryCompare(popup, "opened", false, 30000)
            tryCompare(analysisModel, "path", "/home/ann/Downloads", 30000)
        }

        // The numbers help and the notices are the kit's popups below their buttons: opened
        // from the keyboard each takes it (the notices on the first that leads somewhere), Tab
        // stays inside, no key reaches the browser behind, Escape closes it and its button has
        // the focus again, with its ring.
        function test_theHelpAndTheNoticesHoldTheKeyboard() {
            const page = makePage()
            const behind = () => JSON.stringify([page.highlighted, analysisModel.path, page.listMode])
            const cases = [
                { button: "numbersHelpButton", popup: "numbersHelpPopup", edge: "left" },
                { button: "noticesChip", popup: "noticesPopup", edge: "right", opensOn: "notice0" },
            ]
            for (const c of cases) {
                const button = findChild(page, c.button)
                tryCompare(button, "visible", true, 30000)
                button.forceActiveFocus(Qt.TabFocusReason)
                keyClick(Qt.Key_Space)
                const popup = findChild(page, c.popup)
                tryCompare(popup, "opened", true, 30000)
                // Below its button, lined up with its edge.
                const at = popup.panel.mapToItem(null, 0, 0)
                const under = button.mapToItem(null, 0, 0)
                verify(at.y >= under.y + button.height, c.popup + " below its button")
                if (c.edge === "left")
                    compare(Math.round(at.x), Math.round(under.x))
                else
                    compare(Math.round(at.x + popup.panel.width), Math.round(under.x + button.width))
                const options = c.opensOn ? { opensOn: findChild(popup.contentItem, c.opensOn) } : { controls: false }
                SheetKeyboard.holdsKeyboard(testCase, popup, button, behind, options)
            }
        }

        function test_everyControlIsReachedByTabWithItsRing() {
            const page = makePage()
            // The notices come after the report: the chip joins the chain once they are in.
            tryVerify(() => { const chip = findChild(page, "noticesChip"); return chip !== null && chip.visible }, 30000)
            const first = findChild(page, "upButton")
            // At home the up button is enabled (the parent is /home).
            verify(first.enabled)
            first.forceActiveFocus(Qt.TabFocusReason)
            const names = []
            for (let i = 0; i < 40; ++i) {
                const item = page.Window.activeFocusItem
                verify(ringShown(item), "ring of " + item + " " + item.objectName)
                names.push(item.objectName)
                keyClick(Qt.Key_Tab)
                if (page.Window.activeFocusItem === first)
                    break
            }
            for (const expected of ["upButton", "crumb0", "chooseButton", "analyzeButton", "numbersHelpButton",
                                    "noticesChip", "rowMain", "revealButton", "openButton", "trashButton"]) {
                verify(names.indexOf(expected) >= 0, expected + " in " + names)
            }
            // Space works the focused control: the help button opens the explainer.
            findChild(page, "numbersHelpButton").forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Space)
            tryCompare(findChild(page, "numbersHelpPopup"), "opened", true, 30000)
        }
    }
}
