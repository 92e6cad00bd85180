import QtQuick
import QtTest
import Sorvi.Kit
import Sorvi.CategoryCleanup

// qmllint disable unqualified

// The page's own state: the selection, the category and the confirmation.
Item {
    id: root
    width: 1100
    height: 760

    Component {
        id: pageComponent
        CategoryCleanupView { anchors.fill: parent; pageModel: categoryModel }
    }

    TestCase {
        name: "CategoryCleanupPage"
        when: windowShown

        property var page: null

        function init() {
            Localization.preference = "english"
            categoryTestSupport.setPreferred("permanent")
            page = createTemporaryObject(pageComponent, root)
            verify(page !== null)
            waitForRendering(page)
        }

        function cleanup() {
            root.width = 1100
        }

        // The page is the window minus its 200-point sidebar: 1180 is the window's default
        // width, 980 its smallest.
        function test_everyTabKeepsItsBadgeAndTypeSize_data() {
            return [
                { tag: "english, default window", language: "english", width: 980 },
                { tag: "english, smallest window", language: "english", width: 780 },
                { tag: "chinese, default window", language: "chinese", width: 980 },
                { tag: "chinese, smallest window", language: "chinese", width: 780 },
            ]
        }

        function test_everyTabKeepsItsBadgeAndTypeSize(data) {
            Localization.preference = data.language
            root.width = data.width
            waitForRendering(page)
            const strip = findChild(page, "categoryTabs")
            const first = findChild(findChild(page, "categoryTab0"), "title")
            for (let i = 0; i < categoryModel.categoryCount; ++i) {
                const tab = findChild(page, "categoryTab" + i)
                const title = findChild(tab, "title")
                const status = findChild(tab, "status")
                verify(findChild(tab, "badge").visible, title.text + " shows its badge")
                compare(title.fontInfo.pixelSize, first.fontInfo.pixelSize, title.text + " keeps the type size")
                // Shown whole, at the size the text asks for.
                compare(title.width, title.implicitWidth, title.text + " is not squeezed")
                compare(title.truncated, false, title.text)
                compare(status.width >= status.implicitWidth, true, status.text + " is not squeezed")
                compare(status.truncated, false, status.text)
                const at = tab.mapToItem(strip, 0, 0)
                verify(at.x >= 0 && at.x + tab.width <= strip.width + 0.5, title.text + " lies inside the strip")
                if (i > 0) {
                    const before = findChild(page, "categoryTab" + (i - 1))
                    verify(tab.y > before.y || tab.x >= before.x + before.width, title.text + " follows its neighbour")
                }
            }
        }

        // In rows too, Tab walks the tabs in order, each with its ring inside the strip's panel.
        function test_tabReachesEveryTabWithItsRing() {
            root.width = 780
            waitForRendering(page)
            const panel = findChild(page, "categoryStrip")
            findChild(page, "categoryTab0").forceActiveFocus(Qt.TabFocusReason)
            for (let i = 0; i < categoryModel.categoryCount; ++i) {
                const tab = findChild(page, "categoryTab" + i)
                tryVerify(() => tab.activeFocus, 5000, "Tab reaches tab " + i)
                const ring = findChild(tab, "focusRing")
                verify(ring.visible, "tab " + i + " shows its ring")
                const box = ring.mapToItem(panel, 0, 0)
                verify(box.x >= 0 && box.y >= 0 && box.x + ring.width <= panel.width && box.y + ring.height <= panel.height,
                       "the ring of tab " + i + " lies inside the panel")
                keyClick(Qt.Key_Tab)
            }
        }

        function documentPaths() { return ["/home/you/Documents/a.pdf", "/home/you/Documents/b.txt"] }

        function test_switchingCategoryEmptiesTheSelection() {
            mouseClick(findChild(page, "categoryTab2"))
            compare(page.selectedKind, 2)
            page.selectedPaths = documentPaths()
            compare(findChild(page, "reviewSection").visible, true)
            mouseClick(findChild(page, "categoryTab0"))
            compare(page.selectedKind, 0)
            compare(page.selectedPaths.length, 0)
            mouseClick(findChild(page, "categoryTab2"))
            compare(page.selectedPaths.length, 0)
        }

        function test_confirmationFollowsTheDestination() {
            mouseClick(findChild(page, "categoryTab0"))
            page.selectedPaths = ["/home/you/.config/Code/Cache"]
            page.showingTrashConfirmation = true
            tryCompare(findChild(page, "removalConfirmation"), "opened", true, 30000)
            compare(findChild(page, "confirmationTitle").text, "Delete Permanently?")
            compare(findChild(page, "confirmRemoval").text, "Delete Permanently")
            page.showingTrashConfirmation = false

            mouseClick(findChild(page, "categoryTab2"))
            page.selectedPaths = documentPaths()
            page.showingTrashConfirmation = true
            tryCompare(findChild(page, "removalConfirmation"), "opened", true, 30000)
            compare(findChild(page, "confirmationTitle").text, "Move to Trash?")
            compare(findChild(page, "confirmRemoval").text, "Move to Trash")
            verify(findChild(page, "confirmationMessage").text.indexOf("Moving to Trash does not immediately increase available space.") > 0)
            page.showingTrashConfirmation = false

            // Developer data follows Settings.
            categoryTestSupport.setPreferred("trash")
            mouseClick(findChild(page, "categoryTab0"))
            page.showingTrashConfirmation = true
            tryCompare(findChild(page, "removalConfirmation"), "opened", true, 30000)
            compare(findChild(page, "confirmationTitle").text, "Move to Trash?")
            page.showingTrashConfirmation = false
        }

        function test_theButtonIsDisabledWithNothingSelected() {
            mouseClick(findChild(page, "categoryTab2"))
            page.selectedPaths = []
            page.showingTrashConfirmation = true
            tryCompare(findChild(page, "removalConfirmation"), "opened", true, 30000)
            compare(findChild(page, "confirmRemoval").enabled, false)
            page.selectedPaths = documentPaths()
            compare(findChild(page, "confirmRemoval").enabled, true)
            page.showingTrashConfirmation = false
        }
    }
}
