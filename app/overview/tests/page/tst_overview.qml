import QtQuick
import QtTest
import Sorvi.Kit
import Sorvi.Overview

// overviewSupport is a context property of the test runner.
// qmllint disable unqualified

// The overview page over a page model whose quit actions reach real processes: only this
// test's own `sleep` children are ever listed with the start time that makes them terminable.
TestCase {
    id: testCase
    name: "OverviewPage"
    width: 1000
    height: 1700
    visible: true
    when: windowShown

    Component {
        id: pageComponent
        OverviewPage {
            width: testCase.width
            height: testCase.height
            pageModel: overviewSupport.pageModel
        }
    }

    SignalSpy { id: featureSpy; target: overviewSupport.pageModel; signalName: "featureRequested" }
    SignalSpy { id: failureSpy; target: overviewSupport.pageModel; signalName: "processActionFailed" }

    function init() {
        overviewSupport.clearReport()
        overviewSupport.listProcesses([])
        overviewSupport.pageModel.processes.searchText = ""
        overviewSupport.pageModel.cancelForceQuit()
        failureSpy.clear()
        featureSpy.clear()
    }

    function makePage() {
        const page = createTemporaryObject(pageComponent, testCase)
        verify(page !== null)
        waitForRendering(page)
        return page
    }

    // The rows' names from top to bottom.
    function shownNames(page) {
        const list = page.processTable.list
        const names = []
        for (let i = 0; i < list.count; ++i) {
            list.positionViewAtIndex(i, ListView.Contain)
            names.push(list.itemAtIndex(i).name)
        }
        return names
    }

    function rowOf(page, pidText) {
        const list = page.processTable.list
        for (let i = 0; i < list.count; ++i) {
            list.positionViewAtIndex(i, ListView.Contain)
            const row = list.itemAtIndex(i)
            if (row && row.pidText === pidText)
                return row
        }
        return null
    }

    function quitButtonOf(row) { return findChild(row, "quitButton") }

    function typeText(text) {
        for (const c of text)
            keyClick(c)
    }

    function openMenuOn(page, row) {
        mouseClick(row, row.width / 3, row.height / 2, Qt.RightButton)
        tryCompare(page.processTable.menu, "opened", true, 30000)
        return page.processTable.menu
    }

    function closeMenu(menu) {
        menu.close()
        tryCompare(menu, "opened", false, 30000)
    }

    function test_sortHeadersOrderHighestFirstAndKeepTies() {
        overviewSupport.listProcesses([
            { pid: 5001, name: "alpha", cpu: 10, memory: 50 },
            { pid: 5002, name: "beta", cpu: 30, memory: 5 },
            { pid: 5003, name: "gamma", memory: 20 },
            { pid: 5004, name: "delta", cpu: 30, memory: 1 }
        ])
        const page = makePage()
        compare(shownNames(page), ["beta", "delta", "alpha", "gamma"])  // no figure counts as 0

        const memory = findChild(page, "sortMemory")
        const cpu = findChild(page, "sortCpu")
        verify(cpu.selected && !memory.selected)
        mouseClick(memory)
        tryCompare(memory, "selected", true, 30000)
        verify(!cpu.selected)
        compare(shownNames(page), ["alpha", "gamma", "beta", "delta"])
        mouseClick(memory)  // pressing the selected header again changes nothing
        compare(shownNames(page), ["alpha", "gamma", "beta", "delta"])

        // A refresh keeps the chosen key.
        overviewSupport.listProcesses([
            { pid: 5001, name: "alpha", cpu: 10, memory: 1 },
            { pid: 5002, name: "beta", cpu: 30, memory: 5 }
        ])
        compare(shownNames(page), ["beta", "alpha"])
        mouseClick(cpu)
        tryCompare(cpu, "selected", true, 30000)
        compare(shownNames(page), ["beta", "alpha"])
    }

    function test_quitButtonShowsOnHoverOnlyForTerminableRows() {
        const child = overviewSupport.spawnSleep()
        verify(child > 0)
        overviewSupport.listProcesses([
            { pid: child, name: "sleep", command: "/usr/bin/sleep", cpu: 40 },
            { pid: 50, name: "system", command: "/sbin/init", cpu: 30 },   // a system process
            { name: "nameless", command: "helper", cpu: 20 },              // no pid
            { pid: 999999, name: "unlisted", cpu: 10 }                      // no start time known
        ])
        const page = makePage()
        const cases = [[String(child), true], ["50", false], ["-", false], ["999999", false]]
        for (const [pidText, terminable] of cases) {
            const row = rowOf(page, pidText)
            verify(row !== null, pidText)
            const button = quitButtonOf(row)
            compare(button.shown, false, pidText + " before hovering")
            compare(button.visible, false, pidText + " before hovering")
            mouseMove(row, row.width / 3, row.height / 2)
            tryCompare(row, "hovered", true, 30000)
            compare(button.shown, terminable, pidText)
            tryCompare(button, "visible", terminable, 30000)
            compare(button.enabled, terminable, pidText)
        }
        compare(overviewSupport.waitForChild(child, 0), -1)  // hovering ended nothing
    }

    function test_menuEntriesFollowWhatTheRowAllows() {
        const child = overviewSupport.spawnSleep()
        verify(child > 0)
        overviewSupport.listProcesses([
            { pid: child, name: "sleep", command: "/usr/bin/sleep", cpu: 40 },
            { pid: 50, name: "system", command: "/usr/bin/sleep", cpu: 30 },
            { name: "nameless", command: "helper", cpu: 20 },
            { pid: 6001, name: "gone", command: "/nonexistent/sorvi-test-program", cpu: 10 }
        ])
        const page = makePage()
        // [pid text, quit and force quit enabled, reveal enabled]
        const cases = [[String(child), true, true], ["50", false, true], ["-", false, false], ["6001", false, true]]
        for (const [pidText, terminable, revealable] of cases) {
            const menu = openMenuOn(page, rowOf(page, pidText))
            compare(menu.itemAt(0).enabled, terminable, pidText + " quit")
            compare(menu.itemAt(1).enabled, terminable, pidText + " force quit")
            compare(menu.itemAt(3).enabled, revealable, pidText + " reveal")
            closeMenu(menu)
        }

        // Reveal shows an existing program and does nothing for a path that no longer exists. The
        // program's file is looked for off the window's thread: the reveal follows its answer.
        let menu = openMenuOn(page, rowOf(page, String(child)))
        mouseClick(menu.itemAt(3))
        tryCompare(menu, "opened", false, 30000)
        tryVerify(() => overviewSupport.revealed().length === 1, 30000)
        compare(overviewSupport.revealed(), ["/usr/bin/sleep"])
        // The gone program first, then the existing one again: only the existing one is shown.
        menu = openMenuOn(page, rowOf(page, "6001"))
        mouseClick(menu.itemAt(3))
        tryCompare(menu, "opened", false, 30000)
        menu = openMenuOn(page, rowOf(page, String(child)))
        mouseClick(menu.itemAt(3))
        tryCompare(menu, "opened", false, 30000)
        tryVerify(() => overviewSupport.revealed().length === 2, 30000)
        compare(overviewSupport.revealed(), ["/usr/bin/sleep", "/usr/bin/sleep"])
    }

    function test_quitEndsAtOnceAndForceQuitAsksFirst() {
        const page = makePage()
        const dialog = page.forceQuitDialog

        // Quit from the hover button: SIGTERM, no dialog.
        const first = overviewSupport.spawnSleep()
        verify(first > 0)
        overviewSupport.listProcesses([{ pid: first, name: "sleep", command: "/usr/bin/sleep", cpu: 5 }])
        let row = rowOf(page, String(first))
        mouseMove(row, row.width / 3, row.height / 2)
        const button = quitButtonOf(row)
        tryCompare(button, "visible", true, 30000)
        tryCompare(button, "opacity", 1, 30000)
        mouseClick(button)
        compare(dialog.visible, false)
        compare(overviewSupport.waitForChild(first, 30000), 15)

        // Force quit: the dialog names the process; Cancel leaves it running.
        const second = overviewSupport.spawnSleep()
        verify(second > 0)
        overviewSupport.listProcesses([{ pid: second, name: "sleep", command: "/usr/bin/sleep", cpu: 5 }])
        row = rowOf(page, String(second))
        let menu = openMenuOn(page, row)
        mouseClick(menu.itemAt(1))
        tryCompare(dialog, "opened", true, 30000)
        compare(findChild(dialog.contentItem, "forceQuitMessage").text,
                "sleep will be ended immediately. Any unsaved work will be lost.")
        mouseClick(findChild(dialog.contentItem, "cancelForceQuit"))
        tryCompare(dialog, "visible", false, 30000)
        compare(overviewSupport.pageModel.forceQuitPending, false)
        compare(overviewSupport.waitForChild(second, 200), -1)

        // Escape dismisses it the same way.
        menu = openMenuOn(page, rowOf(page, String(second)))
        mouseClick(menu.itemAt(1))
        tryCompare(dialog, "opened", true, 30000)
        keyClick(Qt.Key_Escape)
        tryCompare(dialog, "visible", false, 30000)
        compare(overviewSupport.pageModel.forceQuitPending, false)
        compare(overviewSupport.waitForChild(second, 200), -1)

        // Confirmed, even after the list refreshed and the row moved: SIGKILL.
        menu = openMenuOn(page, rowOf(page, String(second)))
        mouseClick(menu.itemAt(1))
        tryCompare(dialog, "opened", true, 30000)
        overviewSupport.listProcesses([
            { pid: 7001, name: "busy", cpu: 90 },
            { pid: second, name: "sleep", command: "/usr/bin/sleep", cpu: 5 }
        ])
        mouseClick(findChild(dialog.contentItem, "confirmForceQuit"))
        tryCompare(dialog, "visible", false, 30000)
        compare(overviewSupport.waitForChild(second, 30000), 9)
        compare(failureSpy.count, 0)
    }

    // Tab reaches the sort headers and then the process list as one stop; the arrows move
    // between rows, Return opens the focused row's menu and Delete quits its process.
    function test_keyboardReachesTheHeadersAndWorksTheRows() {
        const child = overviewSupport.spawnSleep()
        verify(child > 0)
        overviewSupport.listProcesses([
            { pid: child, name: "sleep", command: "/usr/bin/sleep", cpu: 40 },
            { pid: 50, name: "system", command: "/sbin/init", cpu: 30 },
            { pid: 51, name: "other", command: "/sbin/other", cpu: 20 }
        ])
        const page = makePage()
        tryVerify(() => page.Window.active, 30000)
        const search = page.processTable.searchField
        search.forceActiveFocus(Qt.TabFocusReason)
        compare(findChild(search, "focusRing").visible, true)
        const chain = [search.objectName]
        for (let i = 0; i < 6; ++i) {
            keyClick(Qt.Key_Tab)
            const item = page.Window.activeFocusItem
            if (item === search)
                break
            chain.push(item.objectName)
            compare(findChild(item, "focusRing").visible, true, item.objectName)
        }
        compare(chain, ["processSearch", "sortCpu", "sortMemory", "processRow_" + child])
        keyClick(Qt.Key_Tab, Qt.ShiftModifier)  // back from the search field to the list's stop
        const first = rowOf(page, String(child))
        verify(first.activeFocus)
        compare(findChild(first, "focusRing").visible, true)
        compare(quitButtonOf(first).shown, true)  // the focused row shows its quit button
        keyClick(Qt.Key_Down)
        verify(rowOf(page, "50").activeFocus)
        keyClick(Qt.Key_End)
        verify(rowOf(page, "51").activeFocus)
        keyClick(Qt.Key_Home)
        verify(first.activeFocus)
        keyClick(Qt.Key_Return)
        tryCompare(page.processTable.menu, "opened", true, 30000)
        compare(page.processTable.menuRow, first)
        closeMenu(page.processTable.menu)
        first.forceActiveFocus(Qt.TabFocusReason)
        keyClick(Qt.Key_Delete)
        compare(overviewSupport.waitForChild(child, 30000), 15)
    }

    // While the pointer is over the list a refresh changes the figures but moves no row; when
    // it leaves, the rows take their sorted places.
    function test_rowsStayInPlaceWhileThePointerIsOnTheList() {
        overviewSupport.listProcesses([
            { pid: 5101, name: "alpha", cpu: 40 },
            { pid: 5102, name: "beta", cpu: 30 },
            { pid: 5103, name: "gamma", cpu: 20 }
        ])
        const page = makePage()
        compare(shownNames(page), ["alpha", "beta", "gamma"])
        const beta = rowOf(page, "5102")
        mouseMove(beta, beta.width / 3, beta.height / 2)
        tryCompare(beta, "hovered", true, 30000)
        overviewSupport.listProcesses([
            { pid: 5103, name: "gamma", cpu: 90 },
            { pid: 5101, name: "alpha", cpu: 40 },
            { pid: 5102, name: "beta", cpu: 30 },
            { pid: 5104, name: "delta", cpu: 95 }
        ])
        compare(shownNames(page), ["alpha", "beta", "gamma", "delta"])
        compare(rowOf(page, "5103").cpuText, "90.0%")
        mouseMove(page.processTable.searchField, 5, 5)
        tryCompare(page.processTable.processes, "orderHeld", false, 30000)
        compare(shownNames(page), ["delta", "gamma", "alpha", "beta"])
    }

    // The hover quit ends the process the pointer was on: a refresh that comes while the
    // pointer rests on a row, or between the press and the release, does not put another
    // process under it.
    function test_quitEndsTheProcessUnderThePointerNotTheOneARefreshBrings() {
        const first = overviewSupport.spawnSleep()
        const second = overviewSupport.spawnSleep()
        const other = overviewSupport.spawnSleep()
        verify(first > 0 && second > 0 && other > 0)
        overviewSupport.listProcesses([
            { pid: first, name: "first", command: "/usr/bin/sleep", cpu: 40 },
            { pid: second, name: "second", command: "/usr/bin/sleep", cpu: 35 },
            { pid: other, name: "other", command: "/usr/bin/sleep", cpu: 30 }
        ])
        const page = makePage()
        let row = rowOf(page, String(first))
        mouseMove(row, row.width / 3, row.height / 2)
        let button = quitButtonOf(row)
        tryCompare(button, "visible", true, 30000)
        tryCompare(button, "opacity", 1, 30000)
        const at = button.mapToItem(page, button.width / 2, button.height / 2)
        mouseMove(page, at.x, at.y)
        // "other" becomes the busiest while the pointer rests on the first row's button.
        overviewSupport.listProcesses([
            { pid: other, name: "other", command: "/usr/bin/sleep", cpu: 90 },
            { pid: first, name: "first", command: "/usr/bin/sleep", cpu: 40 },
            { pid: second, name: "second", command: "/usr/bin/sleep", cpu: 35 }
        ])
        tryVerify(() => { const busiest = rowOf(page, String(other)); return busiest !== null && busiest.cpuText === "90.0%" }, 30000)
        mouseClick(page, at.x, at.y)
        compare(overviewSupport.waitForChild(first, 30000), 15)
        compare(overviewSupport.waitForChild(other, 300), -1)

        // Pressed on the second row's button, released after a refresh.
        row = rowOf(page, String(second))
        mouseMove(row, row.width / 3, row.height / 2)
        button = quitButtonOf(row)
        tryCompare(button, "visible", true, 30000)
        tryCompare(button, "opacity", 1, 30000)
        mousePress(button)
        overviewSupport.listProcesses([
            { pid: other, name: "other", command: "/usr/bin/sleep", cpu: 95 },
            { pid: second, name: "second", command: "/usr/bin/sleep", cpu: 10 }
        ])
        mouseRelease(button)
        compare(overviewSupport.waitForChild(second, 30000), 15)
        compare(overviewSupport.waitForChild(other, 300), -1)
        compare(failureSpy.count, 0)
    }

    // The search field finds any listed process by name, command or pid; Escape clears it and
    // Down goes to the rows. A search without a match says so.
    function test_searchFindsAnyListedProcess() {
        const child = overviewSupport.spawnSleep()
        verify(child > 0)
        const records = []
        for (let i = 0; i < 150; ++i)
            records.push({ pid: 20000 + i, name: "worker-" + i, command: "/opt/worker", cpu: 50 - i % 40 })
        records.push({ pid: child, name: "sleep", command: "/usr/bin/sleep", cpu: 0 })
        overviewSupport.listProcesses(records)
        const page = makePage()
        const list = page.processTable.list
        compare(list.count, 151)
        const search = page.processTable.searchField
        compare(search.placeholderText, "Search by name, path or PID")
        search.forceActiveFocus(Qt.TabFocusReason)
        typeText("SLEEP")
        compare(search.text, "SLEEP")
        compare(shownNames(page), ["sleep"])
        keyClick(Qt.Key_Down)
        verify(rowOf(page, String(child)).activeFocus)
        search.forceActiveFocus(Qt.TabFocusReason)
        keyClick(Qt.Key_Escape)
        compare(search.text, "")
        compare(list.count, 151)
        typeText("20149")
        compare(shownNames(page), ["worker-149"])
        search.clear()
        typeText("nothing-like-it")
        compare(list.count, 0)
        const empty = findChild(page, "processEmptyState")
        tryCompare(empty, "active", true, 30000)
        compare(empty.item.title, "No Matching Processes")
        search.clear()
        compare(list.count, 151)
        tryCompare(empty, "active", false, 30000)
    }

    function test_pageStatesFromRecordedFixtures() {
        compare(overviewSupport.loadFixture("placeholders"), "")
        const page = makePage()
        verify(findChild(page, "skeletonPanel").visible)
        verify(!findChild(page, "statusArea").visible)
        compare(findChild(page, "skeletonFooter").text, "Checking")
        for (const id of ["cpu", "memory", "disk", "power", "network", "processes"])
            verify(findChild(page, "skeletonCard_" + id) !== null, id)
        verify(findChild(page, "skeletonCard_gpu") === null)
        verify(findChild(page, "processEmptyState").active)

        compare(overviewSupport.loadFixture("no-battery"), "")
        tryCompare(findChild(page, "statusArea"), "visible", true, 30000)
        verify(!findChild(page, "skeletonPanel").visible)
        verify(!findChild(page, "lowSpaceBanner").visible)
        compare(overviewSupport.pageModel.cards.map(card => card.kind),
                ["cpu", "memory", "disk", "none", "network", "none"])
        const power = overviewSupport.pageModel.cards[3]
        compare(power.rows.map(row => row.label + ": " + row.value), ["Status: No battery"])
        const processes = overviewSupport.pageModel.cards[5]  // no process count and no processes
        compare(processes.rows.map(row => row.label + ": " + row.value), ["Status: No data"])

        compare(overviewSupport.loadFixture("low-space"), "")
        tryCompare(findChild(page, "lowSpaceBanner"), "visible", true, 30000)
        compare(findChild(page, "bannerDetail").text, "Only 3.2 GB is free on the home volume.")
        compare(overviewSupport.pageModel.cards.map(card => card.kind),
                ["cpu", "memory", "gpu", "disk", "power", "network", "processes"])
        mouseClick(findChild(page, "shortcut_analyze"))
        mouseClick(findChild(page, "shortcut_storageHistory"))
        compare(featureSpy.count, 2)
        compare(featureSpy.signalArguments[0][0], "analyze")
        compare(featureSpy.signalArguments[1][0], "storageHistory")
        verify(findChild(page, "lowSpaceBanner").visible)  // the shortcuts leave the banner up

        compare(overviewSupport.loadFixture("battery"), "")
        tryCompare(findChild(page, "lowSpaceBanner"), "visible", false, 30000)
        verify(findChild(page, "liveChip").visible)
        tryCompare(findChild(page, "scoreText"), "text", "82", 30000)
    }

    function test_placeholderPulseFollowsReducedMotion() {
        compare(overviewSupport.loadFixture("placeholders"), "")
        Motion.reduceMotion = true
        const still = findChild(makePage(), "skeletonBlock")
        wait(500)
        verify(!still.pulsing)
        compare(still.fillOpacity, 0.30)

        Motion.reduceMotion = false
        const pulsing = findChild(makePage(), "skeletonBlock")
        verify(pulsing.pulsing)
        tryVerify(() => pulsing.fillOpacity < 0.2, 30000)
        tryVerify(() => pulsing.fillOpacity > 0.28, 30000)  // and back
        Motion.reduceMotion = true  // a block already pulsing keeps its pulse
        tryVerify(() => pulsing.fillOpacity < 0.2, 30000)
        Motion.reduceMotion = false
    }

    // Every progress bar's fill under `item`.
    function fills(item) {
        let found = item.objectName === "fill" ? [item] : []
        for (let i = 0; i < item.children.length; ++i)
            found = found.concat(fills(item.children[i]))
        return found
    }

    // A refresh applies its report without animation, with reduce motion on or off: the score,
    // its ring and the bars take their new values at once (one frame a report, not a glide).
    function test_aNewReportShowsAtOnce() {
        for (const reduce of [true, false]) {
            Motion.reduceMotion = reduce
            compare(overviewSupport.loadFixture("battery"), "")
            const page = makePage()
            const score = findChild(page, "scoreText")
            const ring = findChild(page, "scoreRing")
            compare(score.text, "82")
            const ringBefore = ring.shownFraction
            compare(overviewSupport.loadFixture("low-space"), "")
            compare(score.text, "44")
            verify(ring.fraction !== ringBefore)
            compare(ring.shownFraction, ring.fraction)
            const bars = fills(page)
            verify(bars.length > 0)
            for (const fill of bars)
                compare(fill.width, fill.parent.fraction * fill.parent.width)
        }
        Motion.reduceMotion = false
    }

    function test_pageIsWhereTheWindowLoadsIt() {
        const component = Qt.createComponent("qrc:/qt/qml/Sorvi/Overview/OverviewPage.qml")
        compare(component.status, Component.Ready, component.errorString())
        const page = createTemporaryObject(component, testCase, { pageModel: overviewSupport.pageModel, width: testCase.width, height: testCase.height })
        verify(page !== null)
        compare(page.objectName, "overviewPage")
    }

    function test_pageFollowsTheLanguage() {
        compare(overviewSupport.loadFixture("battery"), "")
        const page = makePage()
        Localization.preference = "chinese"
        tryCompare(page, "title", "概览", 30000)
        compare(findChild(page, "sortMemory").text, "内存")
        compare(overviewSupport.pageModel.cards[1].title, "内存")
        Localization.preference = "english"
        tryCompare(page, "title", "Overview", 30000)
        compare(findChild(page, "sortMemory").text, "Memory")
    }
}
