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

        // A move to the Trash confirmed from the keyboard: the batch bar's button goes with the
        // selection mode, and the focus lands at once on a named control of the list that shows
        // its ring, there while the files move and still there when the receipt shows.
        function test_theFocusRestsOnANamedControlWithItsRingThroughARemoval() {
            const window = root.Window.window
            KeyboardFocus.follow(window, root)
            page.toggleSelectionMode()
            page.selectedPaths = ["/home/you/Downloads/app.deb"]
            const commit = findChild(page, "commitButton")
            commit.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Space)
            tryCompare(findChild(page, "removalConfirmation"), "opened", true, 30000)
            findChild(page, "confirmRemoval").forceActiveFocus(Qt.TabFocusReason)
            // Where the focus is as the task ends and as the receipt arrives.
            const seen = []
            const note = (moment) => {
                const item = window.activeFocusItem
                seen.push({moment: moment, item: item, name: item ? String(item.Accessible.name) : "",
                           shown: item !== null && item.visible, ring: item !== null && item.visualFocus === true})
            }
            const watch = Qt.createQmlObject(
                "import QtQuick; Connections { property var note; function onTaskRunningChanged() { note('task') } }", root)
            watch.note = note
            watch.target = page
            keyClick(Qt.Key_Space)
            tryVerify(() => page.pageModel.hasReceipt && !page.taskRunning, 30000)
            note("receipt")
            watch.destroy()
            verify(seen.length >= 2, JSON.stringify(seen.map(s => s.moment)))
            for (const at of seen) {
                verify(at.item !== null, at.moment)
                verify(at.name.length > 0, at.moment + ": the focus is on " + at.item)
                verify(at.shown, at.moment + ": " + at.name + " is hidden")
                verify(at.ring, at.moment + ": " + at.name + " shows no ring")
            }
            compare(seen[seen.length - 1].item, findChild(page, "sizeSortButton"))
            compare(page.pageModel.entryPaths().indexOf("/home/you/Downloads/app.deb"), -1)
            // The other cases list the three files again.
            page.pageModel.scan()
            tryVerify(() => !page.taskRunning && page.pageModel.entryPaths().length === 3, 30000)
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
