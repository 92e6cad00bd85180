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
