import QtQuick
import QtTest
import Sorvi.Kit
import Sorvi.Duplicates

// qmllint disable unqualified

// The page's selection: the default selection, Keep This, the guard that keeps a copy of every
// group, the keyboard and the confirmation.
Item {
    id: root
    width: 1100
    height: 820

    Component {
        id: pageComponent
        DuplicatesView { anchors.fill: parent; pageModel: duplicatesModel }
    }
    // The page in a window of the smallest height: its lists hold more than they show.
    Component {
        id: shortPageComponent
        DuplicatesView { width: root.width; height: 720; pageModel: duplicatesModel }
    }

    TestCase {
        name: "DuplicatesPage"
        when: windowShown

        property var page: null

        function init() {
            Localization.preference = "english"
            page = createTemporaryObject(pageComponent, root)
            verify(page !== null)
            waitForRendering(page)
        }

        function test_aPageOpenedOnAReportSelectsNothingUntilSelectAll() {
            compare(page.selectedPaths.length, 0)
            compare(findChild(page, "batchBar").totalCount, 1)  // the ambiguous pair proposes nothing
            mouseClick(findChild(page, "selectButton"))
            compare(page.selectedPaths, ["/home/you/Downloads/sub/a-copy.bin"])
        }

        function test_keepThisMovesTheSelection() {
            page.selectedPaths = ["/home/you/Downloads/sub/a-copy.bin"]
            page.keepCopy("/home/you/Downloads/sub/a-copy.bin", "a".repeat(64))
            compare(page.selectedPaths.slice().sort(), ["/home/you/Downloads/a-link.bin", "/home/you/Downloads/a.bin"])
            // In the ambiguous pair, keeping one selects the other.
            page.keepCopy("/home/you/Downloads/x2.iso", "b".repeat(64))
            verify(page.selectedPaths.indexOf("/home/you/Downloads/x1.iso") >= 0)
            // Keep the original again for the other cases.
            page.keepCopy("/home/you/Downloads/a.bin", "a".repeat(64))
        }

        function test_aGroupIsNeverSelectedWholeFromTheKeyboard() {
            page.selectedPaths = []
            const section = findChild(page, "groupsSection")
            section.forceActiveFocus()
            keyClick(Qt.Key_Down)
            compare(page.highlighted, page.keyboardIds[0])
            for (let i = 0; i < page.keyboardIds.length; ++i) {
                page.highlighted = page.keyboardIds[i]
                keyClick(Qt.Key_Space)
            }
            // Every row of a group never ends up selected: one copy of each group stays.
            const group = duplicatesModel.group(0, page.selectedPaths)
            verify(group.rows.some(row => !row.selected))
        }

        function test_theConfirmationNeedsASelection() {
            page.selectedPaths = []
            page.showingTrashConfirmation = true
            tryCompare(findChild(page, "trashConfirmation"), "opened", true, 30000)
            compare(findChild(page, "confirmTrash").enabled, false)
            mouseClick(findChild(page, "confirmCancel"))
            tryCompare(page, "showingTrashConfirmation", false, 30000)
        }

        // A control inside a row (its tick box, Keep This) holds Space; an arrow key moves the
        // highlight and brings the focus back to the list, so Space then toggles that row.
        function test_arrowsBringTheFocusBackToTheListAndSpaceTogglesTheHighlightedRow() {
            page.selectedPaths = []
            const keep = findChild(page, "keepThisButton")
            keep.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Down)
            tryVerify(() => findChild(page, "groupsSection").activeFocus, 30000)
            verify(!keep.activeFocus)
            // On to the copy the page would pick (a group's other copies cannot all go).
            const copy = "/home/you/Downloads/sub/a-copy.bin"
            for (let i = 0; i < page.keyboardIds.length && page.highlighted !== copy; ++i)
                keyClick(Qt.Key_Down)
            compare(page.highlighted, copy)
            keyClick(Qt.Key_Space)
            verify(!keep.activeFocus)
            // Space ticked the highlighted row (Keep This would have ticked the group's others).
            compare(page.selectedPaths, [copy])
        }

        // Tab never leaves the focus out of sight: every list and the page around the focused
        // control scroll so that it shows.
        function test_theFocusedControlIsScrolledIntoView() {
            const shortPage = createTemporaryObject(shortPageComponent, root)
            waitForRendering(shortPage)
            findChild(shortPage, "scanButton").forceActiveFocus(Qt.TabFocusReason)
            let scrolled = false
            for (let i = 0; i < 30; ++i) {
                keyClick(Qt.Key_Tab)
                const item = shortPage.Window.activeFocusItem
                for (let at = item.parent; at; at = at.parent) {
                    // Views that scroll (a list longer than it is high, a page that scrolls).
                    if (at.contentY === undefined || at.contentHeight === undefined || at.contentHeight <= at.height
                            || item.height > at.height)
                        continue
                    scrolled = scrolled || at.contentY > at.originY
                    const p = item.mapToItem(at, 0, 0)
                    verify(p.y >= -0.5 && p.y + item.height <= at.height + 0.5,
                           item.objectName + " lies at " + p.y + " in a view " + at.height + " high")
                }
            }
            verify(scrolled, "the walk went past what the window shows")
        }

        function test_everyControlIsReachedByTab() {
            findChild(page, "scanButton").forceActiveFocus()
            const seen = []
            for (let i = 0; i < 14; ++i) {
                const item = page.Window.activeFocusItem
                verify(item !== null)
                seen.push(item.objectName)
                keyClick(Qt.Key_Tab)
            }
            verify(seen.indexOf("groupsSection") >= 0, seen)
            verify(seen.indexOf("keepThisButton") >= 0 || seen.indexOf("memberMark") >= 0, seen)
        }
    }
}
