import QtQuick
import QtTest
import Sorvi.Kit
import Sorvi.SpaceHistory

// `historyModel` and `historySupport` are context properties of the test's engine.
// qmllint disable unqualified
// The page over the real model on in-memory services: the window choice, the switch, recording,
// both clears (each asks first), the export, and the keyboard.
Item {
    id: root
    width: 1100
    height: 2600

    Component {
        id: pageComponent
        StorageHistoryView { anchors.fill: parent; pageModel: historyModel }
    }

    TestCase {
        name: "SpaceHistoryPage"
        when: windowShown

        property var page: null

        function init() {
            Localization.preference = "english"
            historySupport.reset()
            // An alert a failed case left open would cover the page of the next one.
            historyModel.dismissAlert()
            page = createTemporaryObject(pageComponent, root)
            verify(page !== null)
            tryCompare(historyModel, "snapshotCount", 5, 30000)
            tryCompare(historyModel, "cleanupEventCount", 4, 30000)
            waitForRendering(page)
        }

        function test_theWindowChoiceChangesTheSeries() {
            compare(page.window, 1)
            const chart = findChild(page, "availableChart")
            const weekStart = chart.series.xMin
            const weekEvents = page.cleanupTrend.cleanups
            mouseClick(findChild(findChild(page, "windowChoice"), "segment0"))
            compare(page.window, 0)
            verify(chart.series.xMin > weekStart)
            verify(page.cleanupTrend.cleanups !== weekEvents)
            mouseClick(findChild(findChild(page, "windowChoice"), "segment2"))
            compare(page.window, 2)
            compare(page.cleanupTrend.cleanups, "4")
        }

        function test_theSwitchWritesAutoRecord() {
            const toggle = findChild(page, "recordDailySwitch")
            compare(toggle.isOn, true)
            mouseClick(toggle)
            compare(historySupport.autoRecordSetting(), false)
            tryCompare(toggle, "isOn", false, 30000)
            mouseClick(toggle)
            compare(historySupport.autoRecordSetting(), true)
        }

        function test_recordSnapshotRunsTheTask() {
            mouseClick(findChild(page, "recordButton"))
            tryCompare(historyModel, "snapshotCount", 6, 30000)
            compare(historySupport.storedSnapshots(), 6)
        }

        function test_clearingSnapshotsAsksThenClears() {
            mouseClick(findChild(page, "clearSnapshotsButton"))
            tryCompare(page, "confirmingSnapshots", true, 30000)
            compare(historySupport.storedSnapshots(), 5)
            mouseClick(findChild(page, "cancelButton"))
            tryCompare(page, "confirmingSnapshots", false, 30000)
            compare(historySupport.storedSnapshots(), 5)
            mouseClick(findChild(page, "clearSnapshotsButton"))
            tryVerify(function() { return findChild(page, "confirmClearSnapshots") !== null && findChild(page, "confirmClearSnapshots").visible }, 30000)
            mouseClick(findChild(page, "confirmClearSnapshots"))
            tryCompare(historyModel, "snapshotCount", 0, 30000)
            compare(historySupport.storedSnapshots(), 0)
            compare(findChild(page, "clearSnapshotsButton").enabled, false)
            compare(findChild(page, "trendSection").visible, false)
            compare(findChild(page, "noGrowthPanel").visible, true)
        }

        function test_clearingTheCleanupHistoryAsksThenClears() {
            mouseClick(findChild(page, "clearHistoryButton"))
            tryVerify(function() { return findChild(page, "confirmClearHistory") !== null && findChild(page, "confirmClearHistory").visible }, 30000)
            mouseClick(findChild(page, "confirmClearHistory"))
            tryCompare(historyModel, "cleanupEventCount", 0, 30000)
            compare(historySupport.storedEvents(), 0)
            compare(findChild(page, "noCleanupPanel").visible, true)
            compare(findChild(page, "exportButton").enabled, false)
        }

        function test_exportWritesWhereTheSavePanelAnswered() {
            const path = historySupport.temporaryFile("space-history-export-test.json")
            historySupport.answerSavePanel(path)
            mouseClick(findChild(page, "exportButton"))
            tryVerify(function() { return historySupport.suggestedName() === "sorvi-cleanup-history.json" }, 30000)
            tryVerify(function() { return historySupport.fileText(path) === "[]" }, 30000)
            compare(historyModel.alertMessage, "")
        }

        function test_everyControlIsReachedByTabAndWorksFromTheKeyboard() {
            const toggle = findChild(page, "recordDailySwitch")
            toggle.forceActiveFocus()
            verify(toggle.activeFocus)
            keyClick(Qt.Key_Space)
            compare(historySupport.autoRecordSetting(), false)
            keyClick(Qt.Key_Tab)
            const record = findChild(page, "recordButton")
            verify(record.activeFocus)
            verify(record.visualFocus)
            keyClick(Qt.Key_Tab)
            const segment0 = findChild(findChild(page, "windowChoice"), "segment0")
            verify(segment0.activeFocus)
            keyClick(Qt.Key_Space)
            compare(page.window, 0)
            const names = ["clearSnapshotsButton", "clearHistoryButton", "exportButton"]
            for (let i = 0; i < 40 && !findChild(page, names[0]).activeFocus; ++i)
                keyClick(Qt.Key_Tab)
            for (const name of names) {
                verify(findChild(page, name).activeFocus, name)
                verify(findChild(page, name).visualFocus, name)
                keyClick(Qt.Key_Tab)
            }
            findChild(page, "clearSnapshotsButton").forceActiveFocus()
            keyClick(Qt.Key_Space)
            tryCompare(page, "confirmingSnapshots", true, 30000)
            keyClick(Qt.Key_Escape)
            tryCompare(page, "confirmingSnapshots", false, 30000)
            compare(historySupport.storedSnapshots(), 5)
        }
    }
}
