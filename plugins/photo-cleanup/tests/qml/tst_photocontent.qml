import QtQuick
import QtQuick.Controls.Basic
import QtTest
import Sorvi.Kit
import Sorvi.PhotoCleanup

// qmllint disable unqualified

// The category lists and the one-by-one review worked by keyboard and pointer over a model
// holding a fixed report: group A (best), B, C with B and C marked, group D (best), E with E
// marked, and a screenshot S.
Item {
    id: root
    width: 1000
    height: 760

    PhotoImages {}

    Component {
        id: contentComponent
        PhotoCategoryContent {
            width: root.width
            height: root.height
        }
    }
    // The content as the page holds it: below other blocks in a page that scrolls.
    Component {
        id: pageComponent
        Flickable {
            id: page
            property alias content: embedded
            required property PhotoCleanupModel pageModel
            width: root.width
            height: root.height
            contentHeight: column.height
            Column {
                id: column
                width: page.width
                Rectangle { width: page.width; height: 300; color: "grey" }
                PhotoCategoryContent {
                    id: embedded
                    width: page.width
                    model: page.pageModel
                    category: "all"
                }
            }
        }
    }
    Component {
        id: sheetComponent
        ApplicationWindow {
            id: window
            width: 1000
            height: 800
            visible: true
            property alias sheet: reviewSheet
            required property PhotoCleanupModel pageModel
            PhotoReviewSheet { id: reviewSheet; model: window.pageModel }
        }
    }

    TestCase {
        name: "PhotoContent"
        when: windowShown

        property var photoModel: null

        function id(name) { return "/photos/" + name + ".jpg" }
        function marked(name) { return photoModel.isSelected(id(name)) }

        function makeContent(kind, category) {
            photoModel = photoContentSupport.newModel(kind)
            const content = createTemporaryObject(contentComponent, root, { model: photoModel, category: category })
            verify(content)
            return content
        }
        function openReview(category) {
            const window = createTemporaryObject(sheetComponent, root, { pageModel: photoModel })
            verify(window)
            tryVerify(() => window.active, 30000)
            photoModel.startReview(category)
            const sheet = window.sheet
            tryCompare(sheet, "opened", true, 30000)
            tryVerify(() => window.activeFocusItem !== null && findChild(sheet.contentItem, "reviewKeys").activeFocus, 30000)
            return sheet
        }
        function settle(sheet) { tryCompare(sheet, "isFlying", false, 30000) }
        function stamp(sheet, name) { return findChild(findChild(sheet.contentItem, "currentCard"), name) }
        function drag(sheet, dx) {
            const area = findChild(sheet.contentItem, "reviewDragArea")
            verify(area)
            const x = area.width / 2, y = area.height / 2
            mousePress(area, x, y)
            for (let i = 1; i <= 10; ++i)
                mouseMove(area, x + dx * i / 10, y)
            const offsetAtRelease = sheet.offset
            mouseRelease(area, x + dx, y)
            return offsetAtRelease
        }

        function test_arrowKeysDecideAndCtrlZUndoesWithTheGroupsKeptPhoto() {
            photoModel = photoContentSupport.newModel("groups")
            const sheet = openReview("similar")
            const deck = sheet.deck
            compare(deck.currentId, id("a"))
            verify(deck.currentBest)
            verify(marked("b") && marked("c") && !marked("a"))
            verify(!findChild(sheet.contentItem, "reviewUndo").enabled)

            // Remove A: B and C are marked and B follows, so B stays instead.
            keyClick(Qt.Key_Left)
            verify(sheet.isFlying)
            verify(!findChild(sheet.contentItem, "reviewUndo").enabled)
            // Input during the fly-out is ignored.
            keyClick(Qt.Key_Left)
            keyClick(Qt.Key_Right)
            keyClick(Qt.Key_Z, Qt.ControlModifier)
            settle(sheet)
            compare(deck.index, 1)
            verify(marked("a") && !marked("b") && marked("c"))
            verify(deck.hintIsNotice)
            compare(deck.currentId, id("b"))

            keyClick(Qt.Key_Z, Qt.ControlModifier)
            compare(deck.index, 0)
            verify(!marked("a") && marked("b") && marked("c"))
            verify(!deck.hintIsNotice)

            // Keep A, then B, C, D, E: the end screen.
            for (let i = 0; i < 5; ++i) {
                keyClick(Qt.Key_Right)
                settle(sheet)
            }
            compare(deck.currentId, "")
            verify(findChild(sheet.contentItem, "reviewEnd").visible)
            compare(deck.position, "5 / 5")
            compare(findChild(sheet.contentItem, "reviewSummary").text, "You did not mark anything for removal.")
            // Return on the end screen goes back to the list.
            keyClick(Qt.Key_Return)
            tryCompare(sheet, "visible", false, 30000)
            compare(photoModel.hasReview, false)
        }

        function test_aDragPastTheDecisionDistanceDecidesAndOneShortSpringsBack() {
            photoModel = photoContentSupport.newModel("groups")
            const sheet = openReview("similar")
            const deck = sheet.deck
            const released = drag(sheet, 129)
            compare(released, 129)
            compare(stamp(sheet, "keepStamp").opacity, 129 / 130)
            compare(stamp(sheet, "removeStamp").opacity, 0)
            verify(!sheet.isFlying)
            tryCompare(sheet, "offset", 0, 30000)
            compare(deck.index, 0)

            drag(sheet, -65)
            tryCompare(sheet, "offset", 0, 30000)
            compare(deck.index, 0)

            drag(sheet, -130)
            verify(sheet.isFlying)
            compare(stamp(sheet, "removeStamp").opacity, 1)
            settle(sheet)
            compare(deck.index, 1)
            verify(marked("a"))
            compare(sheet.offset, 0)

            drag(sheet, 140)
            settle(sheet)
            compare(deck.index, 2)
            verify(!marked("b"))
        }

        function test_closingDuringTheFlyOutAndReopeningMarksNothing() {
            photoModel = photoContentSupport.newModel("groups")
            const sheet = openReview("similar")
            const firstReview = sheet.deck.reviewNumber
            keyClick(Qt.Key_Left)
            verify(sheet.isFlying)
            // Escape works during the fly-out; the review opens again at once.
            keyClick(Qt.Key_Escape)
            compare(photoModel.hasReview, false)
            photoModel.startReview("similar")
            tryCompare(sheet, "opened", true, 30000)
            verify(sheet.deck.reviewNumber !== firstReview)
            compare(sheet.offset, 0)
            // The commit of the first review comes due and is dropped.
            wait(sheet.deck.flyOutMilliseconds + 150)
            compare(sheet.deck.index, 0)
            verify(!marked("a") && marked("b") && marked("c"))
            compare(sheet.offset, 0)
            verify(!sheet.isFlying)
            verify(!sheet.deck.commit(firstReview, 0, true))
            verify(!marked("a"))
            photoModel.stopReview()
        }

        function test_reduceMotionDecidesAtOnce() {
            photoModel = photoContentSupport.newModel("groups")
            const sheet = openReview("screenshots")
            Motion.reduceMotion = true
            try {
                keyClick(Qt.Key_Left)
                verify(!sheet.isFlying)
                verify(marked("s"))
                compare(sheet.deck.currentId, "")
                compare(findChild(sheet.contentItem, "reviewSummary").text,
                        "Marked 1 item, about 1.5 MB. Remove it from the list.")
                // Undo Last brings the photo back.
                const undoLast = findChild(sheet.contentItem, "reviewUndoLast")
                undoLast.forceActiveFocus(Qt.TabFocusReason)
                keyClick(Qt.Key_Space)
                compare(sheet.deck.currentId, id("s"))
                verify(!marked("s"))
            } finally {
                Motion.reduceMotion = false
            }
        }

        function test_everySheetControlIsReachedByTabWithItsRing() {
            photoModel = photoContentSupport.newModel("groups")
            const sheet = openReview("similar")
            keyClick(Qt.Key_Left)
            settle(sheet)
            const names = []
            for (let i = 0; i < 6; ++i) {
                keyClick(Qt.Key_Tab)
                const item = sheet.contentItem.Window.activeFocusItem
                const ring = findChild(item, "focusRing")
                verify(ring && ring.visible, "ring of " + item.objectName)
                if (names.indexOf(item.objectName) < 0) names.push(item.objectName)
            }
            for (const name of ["reviewDone", "reviewRemove", "reviewUndo", "reviewKeep"])
                verify(names.indexOf(name) >= 0, name + " in " + names)
            // Space on the focused Undo takes the decision back.
            findChild(sheet.contentItem, "reviewUndo").forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Space)
            compare(sheet.deck.index, 0)
            photoModel.stopReview()
        }

        function test_keepBestOnlyLeavesEachGroupsBestPhotoUnmarked() {
            const content = makeContent("groups", "similar")
            tryCompare(content.rows, "count", 2, 30000)
            // B unmarked, then A marked (C keeps its mark), E unmarked.
            photoModel.toggle(id("b"))
            photoModel.toggle(id("a"))
            photoModel.toggle(id("e"))
            verify(marked("a") && !marked("b") && marked("c") && !marked("e"))
            tryVerify(() => findChild(content, "keepBestOnly") !== null, 30000)
            const cards = []
            const collect = (item) => {
                if (item.objectName === "groupCard") cards.push(item)
                for (let i = 0; i < item.children.length; ++i) collect(item.children[i])
            }
            collect(content.list.contentItem)
            compare(cards.length, 2)
            for (const card of cards) {
                const button = findChild(card, "keepBestOnly")
                button.forceActiveFocus(Qt.TabFocusReason)
                verify(findChild(button, "focusRing").visible)
                keyClick(Qt.Key_Space)
            }
            verify(!marked("a") && marked("b") && marked("c") && !marked("d") && marked("e"))
            compare(findChild(cards[0], "groupRemoving").text.indexOf("Removing 2"), 0)
            // The tiles are in the Tab chain with their rings.
            const tile = findChild(cards[0], "tileImage").parent
            tile.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Tab)
            verify(findChild(content.Window.activeFocusItem, "focusRing").visible)
        }

        function test_theMonthGridBuildsOnlyTheRowsInView() {
            const content = makeContent("many", "all")
            tryVerify(() => content.rows.count > 1000, 30000)
            tryVerify(() => content.tilesAlive > 0, 30000)
            verify(content.tilesAlive < 200, "tiles alive: " + content.tilesAlive)
            const titles = () => {
                // The headers in view, top to bottom.
                const shown = []
                const collect = (item) => {
                    if (item.objectName === "monthTitle" && item.visible)
                        shown.push({ text: item.text, y: item.mapToItem(content.list, 0, 0).y })
                    for (let i = 0; i < item.children.length; ++i) collect(item.children[i])
                }
                collect(content.list.contentItem)
                return shown.filter(t => t.y > -40 && t.y < content.list.height).sort((a, b) => a.y - b.y).map(t => t.text)
            }
            compare(titles()[0], "December 2026")
            content.list.positionViewAtEnd()
            tryVerify(() => content.list.itemAtIndex(content.rows.count - 1) !== null, 30000)
            verify(content.tilesAlive < 200, "tiles alive at the end: " + content.tilesAlive)
            verify(content.tilesMade < 400, "tiles made: " + content.tilesMade)
            // Undated photos come last.
            compare(titles()[titles().length - 1], "No Date")
        }

        function test_inAScrollingPageTheGridBuildsTheRowsInTheViewOnly() {
            photoModel = photoContentSupport.newModel("many")
            const page = createTemporaryObject(pageComponent, root, { pageModel: photoModel })
            verify(page)
            const content = page.content
            compare(content.viewport, page)
            tryVerify(() => content.tilesAlive > 0, 30000)
            verify(content.height > 100000, "content height " + content.height)
            verify(content.tilesAlive < 200, "tiles alive: " + content.tilesAlive)
            // Half-way down the page: the list shows the rows there.
            page.contentY = content.height / 2
            tryVerify(() => content.list.y > 0, 30000)
            const first = content.list.indexAt(10, content.list.contentY + 10)
            verify(first > 1000, "first row in view " + first)
            verify(content.tilesAlive < 200, "tiles alive: " + content.tilesAlive)
        }

        function test_aCategoryWithoutPhotosShowsNoneFound() {
            const content = makeContent("groups", "blurry")
            compare(content.rows.count, 0)
            const panel = findChild(content, "emptyPanel")
            verify(panel.visible)
            const none = makeContent("none", "similar")
            compare(none.rows.count, 0)
            verify(findChild(none, "emptyPanel").visible)
        }
    }
}
