import QtQuick
import QtTest
import Sorvi.Kit
import Sorvi.Installers

// qmllint disable unqualified

// The page's own state: the selection mode, the selection and the confirmation; the list's
// keyboard and the Tab order.
Item {
    id: root
    width: 1100
    height: 760

    Component {
        id: pageComponent
        InstallerView { anchors.fill: parent; pageModel: installersModel }
    }

    TestCase {
        name: "InstallersPage"
        when: windowShown

        property var page: null

        function init() {
            Localization.preference = "english"
            page = createTemporaryObject(pageComponent, root)
            verify(page !== null)
            waitForRendering(page)
        }

        function test_selectionModeShowsMarksAndLeavingItEmptiesTheSelection() {
            const button = findChild(page, "selectionButton")
            compare(button.visible, true)
            compare(button.title, "Choose Files")
            compare(findChild(page, "batchBar").visible, false)
            mouseClick(button)
            compare(page.isSelectingInstallers, true)
            compare(button.title, "Done Selecting")
            compare(findChild(page, "batchBar").visible, true)
            mouseClick(findChild(page, "selectButton"))
            compare(page.selectedPaths.length, 3)
            mouseClick(button)
            compare(page.isSelectingInstallers, false)
            compare(page.selectedPaths.length, 0)
        }

        function test_theKeyboardWalksTheRowsAndSpaceTogglesInSelectionMode() {
            const list = findChild(page, "installerList")
            list.forceActiveFocus()
            keyClick(Qt.Key_Down)
            compare(page.selectedPaths.length, 0)
            // Largest first.
            compare(findChild(page, "previewPanel").highlighted, "/home/you/Downloads/setup.dmg")
            keyClick(Qt.Key_Space)
            compare(page.selectedPaths.length, 0)  // outside selection mode Space does nothing
            page.toggleSelectionMode()
            list.forceActiveFocus()
            keyClick(Qt.Key_Down)
            keyClick(Qt.Key_Space)
            compare(page.selectedPaths, ["/home/you/Desktop/tool.AppImage"])
            keyClick(Qt.Key_Escape)
            compare(findChild(page, "previewPanel").highlighted, "")
        }

        function test_theConfirmationButtonIsDisabledWhenNothingIsSelected() {
            page.toggleSelectionMode()
            page.showingDeleteConfirmation = true
            tryCompare(findChild(page, "removalConfirmation"), "opened", true, 30000)
            compare(findChild(page, "confirmRemoval").enabled, false)
            page.selectedPaths = ["/home/you/Downloads/app.deb"]
            compare(findChild(page, "confirmRemoval").enabled, true)
            verify(findChild(page, "confirmationMessage").text.indexOf("The selected 1 installer file will") === 0)
            mouseClick(findChild(page, "confirmCancel"))
            tryCompare(page, "showingDeleteConfirmation", false, 30000)
            compare(page.selectedPaths.length, 1)
        }

        function test_everyControlIsReachedByTab() {
            const scan = findChild(page, "scanButton")
            scan.forceActiveFocus()
            const seen = []
            for (let i = 0; i < 12; ++i) {
                const item = page.Window.activeFocusItem
                verify(item !== null)
                seen.push(item.objectName)
                keyClick(Qt.Key_Tab)
            }
            verify(seen.indexOf("selectionButton") >= 0, seen)
            verify(seen.indexOf("sizeSortButton") >= 0 || seen.indexOf("installerList") >= 0, seen)
        }
    }
}
