import QtQuick
import QtTest
import Sorvi.Kit
import Sorvi.ProjectCleanup

// qmllint disable unqualified

// The page's states, its two confirmations and the project toggle, worked like a user would.
Item {
    id: root
    width: 1100
    height: 800

    Component {
        id: pageComponent
        ProjectCleanupView { anchors.fill: parent; pageModel: projectModel }
    }

    TestCase {
        name: "ProjectCleanupPage"
        when: windowShown

        property var page: null
        readonly property string web: "/home/you/Projects/web"

        function init() {
            Localization.preference = "english"
            projectTestSupport.setRunning(false)
            projectTestSupport.preview()
            page = createTemporaryObject(pageComponent, root)
            verify(page !== null)
            waitForRendering(page)
        }

        function visibleChild(name) {
            const item = findChild(page, name)
            return item !== null && item.visible
        }

        function projectHeader(path) {
            const list = findChild(page, "resultsList")
            for (let i = 0; i < list.count; ++i) {
                list.positionViewAtIndex(i, ListView.Contain)
                const line = list.itemAtIndex(i)
                if (line && line.isProject && line.path === path)
                    return findChild(line, "projectHeader")
            }
            return null
        }

        function test_theStateTable() {
            // Results, no task: no explanation, the list fills the page, which does not scroll.
            compare(page.shownState, "results")
            verify(!visibleChild("scanContract"))
            verify(visibleChild("resultsArea"))
            verify(!page.pageScrolls)
            compare(findChild(page, "previewButton").title, "Rescan")
            // A task runs: its progress, no explanation, no list.
            projectTestSupport.setRunning(true)
            compare(page.shownState, "running")
            verify(visibleChild("taskSection"))
            verify(!visibleChild("resultsArea"))
            verify(!visibleChild("scanContract"))
            verify(page.pageScrolls)
            projectTestSupport.setRunning(false)
            // No preview: the explanation, with the rule table's tags.
            projectTestSupport.forget()
            compare(page.shownState, "explanation")
            verify(visibleChild("scanContract"))
            verify(!visibleChild("resultsArea"))
            verify(page.pageScrolls)
            compare(findChild(page, "previewButton").title, "Preview")
            verify(findChild(page, "markerSentence").text.indexOf("Source directories are never default-selected.") > 0)
        }

        function test_theProjectToggleGoesThroughNoneSomeAndAll() {
            const header = projectHeader(web)
            verify(header !== null)
            compare(header.selection, "none")
            const toggle = findChild(header, "projectToggle")
            mouseClick(toggle)
            // Only the safe entry: dist needs review.
            compare(page.list.selectedPaths, [web + "/node_modules"])
            compare(projectHeader(web).selection, "some")
            page.list.toggle(web + "/dist")
            compare(projectHeader(web).selection, "all")
            compare(projectHeader(web).selectionValue, "All selected")
            mouseClick(findChild(projectHeader(web), "projectToggle"))
            compare(page.list.selectedPaths, [])
            compare(projectHeader(web).selection, "none")
        }

        function test_theSingleConfirmation() {
            page.list.selectedPaths = [web + "/node_modules", "/home/you/Projects/py/.venv"]
            page.pendingTrash = web + "/node_modules"
            tryCompare(findChild(page, "singleConfirmation"), "opened", true, 30000)
            compare(findChild(page, "singleTitle").text, "Move to Trash?")
            const message = findChild(page, "singleMessage").text
            verify(message.startsWith(web + "/node_modules\nDisk usage 812 MB, estimated reclaimable 812 MB"), message)
            verify(message.endsWith(". Moving to Trash does not mean space was immediately reclaimed."), message)
            const before = projectTestSupport.trashRequestCount()
            mouseClick(findChild(page, "confirmSingle"))
            // Taken out of the selection at once.
            compare(page.list.selectedPaths, ["/home/you/Projects/py/.venv"])
            tryCompare(page, "previewFinished", true, 30000)
            compare(projectTestSupport.trashRequestCount(), before + 1)
            compare(projectTestSupport.lastTrashed(), [web + "/node_modules"])
            compare(page.pendingTrash, "")
        }

        function test_theBatchConfirmationAndCancel() {
            page.list.selectAll()
            // Everything but the two entries that need review.
            compare(page.list.selectedCount, 4)
            page.showingBatchTrash = true
            tryCompare(findChild(page, "batchConfirmation"), "opened", true, 30000)
            compare(findChild(page, "batchTitle").text, "Move to Trash?")
            const message = findChild(page, "batchMessage").text
            verify(message.startsWith("The selected 4 project artifacts will move to Trash (Disk usage "), message)
            verify(message.endsWith("They can all be regenerated, but the next build or dependency install will take longer."), message)
            const before = projectTestSupport.trashRequestCount()
            mouseClick(findChild(page, "cancelBatch"))
            compare(page.showingBatchTrash, false)
            compare(projectTestSupport.trashRequestCount(), before)
            compare(page.list.selectedCount, 4)

            page.showingBatchTrash = true
            tryCompare(findChild(page, "batchConfirmation"), "opened", true, 30000)
            mouseClick(findChild(page, "confirmBatch"))
            compare(page.list.selectedCount, 0)
            tryCompare(page, "shownState", "receipt", 30000)
            compare(projectTestSupport.trashRequestCount(), before + 1)
            compare(projectTestSupport.lastTrashed().length, 4)
        }

        // A thousand projects are listed, ticked and moved to the Trash while the page answers:
        // the list's rows cost what is on screen, whatever the rows behind.
        function test_aThousandProjectsAreListedTickedAndRemoved() {
            projectTestSupport.previewProjects(1000)
            // The panel of the earlier preview is gone.
            waitForRendering(page)
            tryCompare(findChild(page, "resultsList"), "count", 3000, 30000)
            mouseClick(findChild(page, "selectButton"))
            compare(findChild(page, "countText").text, "1000 of 2000 selected")
            const first = projectHeader(projectModel.scanPath + "/project-00000")
            verify(first !== null)
            mouseClick(findChild(first, "projectToggle"))
            compare(findChild(page, "countText").text, "999 of 2000 selected")
            mouseClick(findChild(page, "commitButton"))
            tryCompare(findChild(page, "batchConfirmation"), "opened", true, 30000)
            const message = findChild(page, "batchMessage").text
            verify(message.startsWith("The selected 999 project artifacts will move to Trash (Disk usage 3 MB"), message)
            mouseClick(findChild(page, "confirmBatch"))
            tryCompare(page, "shownState", "receipt", 30000)
            compare(projectTestSupport.lastTrashed().length, 999)
            // What stays: the first project whole and every build folder.
            tryCompare(findChild(page, "resultsList"), "count", 3 + 2 * 999, 30000)
        }

        function test_keyboardAndTab() {
            // Tab reaches the preview button, the folder button and the list.
            let reachedList = false
            for (let i = 0; i < 20 && !reachedList; ++i) {
                keyClick(Qt.Key_Tab)
                reachedList = page.Window.activeFocusItem === findChild(page, "listKeys")
            }
            verify(reachedList)
            const panel = findChild(page, "previewPanel")
            keyClick(Qt.Key_Space)
            compare(page.list.selectedPaths, [])
            const order = page.list.displayPaths()
            keyClick(Qt.Key_Down)
            compare(panel.highlighted, order[0])
            keyClick(Qt.Key_Space)
            compare(page.list.selectedPaths, [order[0]])
            keyClick(Qt.Key_Down)
            compare(panel.highlighted, order[1])
            keyClick(Qt.Key_Escape)
            compare(panel.highlighted, "")
        }
    }
}
