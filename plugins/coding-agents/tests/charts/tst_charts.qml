import QtQuick
import QtTest
import Sorvi.Kit
import Sorvi.CodingAgents

// `chartsModel` and `chartsSupport` are context properties of the test's engine.
// qmllint disable unqualified
// The retention timeline over the real model, the agent strata over plain figures, and the
// "About This Cleanup" section: choices, clicks, the fold, the keyboard, and pixels where the
// geometry puts the bars.
Rectangle {
    id: root
    width: 900
    height: 700
    color: Theme.canvas

    Component {
        id: timelineComponent
        RetentionTimeline { width: 270; pageModel: chartsModel; entryIDs: chartsSupport.historyIDs() }
    }

    Component {
        id: strataComponent
        AgentStrataChart {
            id: chart
            property int requests: 0
            width: 520
            onFilterRequested: (agentID) => { chart.requests += 1; chart.filter = agentID }
        }
    }

    Component {
        id: contractComponent
        ScanContractSection { width: 600 }
    }

    function agentFigures(count) {
        const states = ["running", "installed", "notInstalled"]
        const list = []
        for (let i = 0; i < count; ++i)
            list.push({ id: "agent" + i, name: "Agent " + i, chip: "Installed", state: states[i % 3],
                        totalBytes: (count - i) * 1000000, cleanableBytes: (count - i) * 400000,
                        selectedBytes: (count - i) * 200000 })
        list.splice(2, 0, { id: "empty", name: "Empty", chip: "Installed", state: "installed",
                            totalBytes: 0, cleanableBytes: 0, selectedBytes: 0 })
        return list
    }

    // Channels 0…1 of a grabbed pixel against a colour, within a tolerance for blending.
    function near(pixel, color, tolerance) {
        return Math.abs(pixel.r - color.r) <= tolerance && Math.abs(pixel.g - color.g) <= tolerance
            && Math.abs(pixel.b - color.b) <= tolerance
    }
    // A picture of the whole window (on the canvas colour) read in an item's own coordinates.
    function picture(testCase, item) {
        const image = testCase.grabImage(root)
        const origin = item.mapToItem(root, 0, 0)
        return { pixel: (x, y) => image.pixel(Math.round(origin.x + x), Math.round(origin.y + y)) }
    }
    function over(base, color, alpha) {
        return Qt.rgba(base.r * (1 - alpha) + color.r * alpha, base.g * (1 - alpha) + color.g * alpha,
                       base.b * (1 - alpha) + color.b * alpha, 1)
    }

    TestCase {
        id: timelineCase
        name: "RetentionTimeline"
        when: windowShown

        property var timeline: null

        function init() {
            Localization.preference = "english"
            Motion.reduceMotion = true
            chartsSupport.reset()
            timeline = createTemporaryObject(timelineComponent, root)
            verify(timeline !== null)
            waitForRendering(timeline)
        }

        function bar(index) { return findChild(timeline, "timelineBar" + index) }

        function test_switchingTheChoiceRecoloursMovesTheMarkerAndWritesTheSetting() {
            compare(timeline.days, 30)
            // 45 days old: the bin of 42 days and more is cleaned; 10 days old is kept.
            compare(bar(20).accent, true)
            compare(bar(25).accent, false)
            compare(timeline.layout.summaryCount, 3)
            compare(findChild(timeline, "timelineSummary").text, timeline.layout.summaryText)
            fuzzyCompare(findChild(timeline, "timelineMarker").x, 270 - 300 / 7, 0.01)

            mouseClick(findChild(findChild(timeline, "retentionChoice"), "segment0"))
            compare(chartsModel.retentionDays, 7)
            compare(chartsSupport.retentionSetting(), 7)
            compare(bar(25).accent, true)
            compare(bar(26).accent, false)
            compare(timeline.layout.summaryCount, 4)
            tryCompare(findChild(timeline, "timelineMarker"), "x", 260, 30000)
            compare(findChild(timeline, "timelineMarkerLabel").text, "7 days ago")

            mouseClick(findChild(findChild(timeline, "retentionChoice"), "segment2"))
            compare(chartsSupport.retentionSetting(), 90)
            compare(bar(20).accent, false)
            compare(bar(12).accent, true)
            compare(timeline.layout.summaryCount, 2)
        }

        function test_aRenderedTimelineMatchesItsGeometry() {
            const chart = findChild(timeline, "timelineChart")
            compare(chart.height, 44)
            mouseMove(root, root.width - 5, root.height - 5)
            const image = picture(timelineCase, chart)
            // The peak (4 MB, this week) is 32 high; 2 MB, 45 days ago, √½ × 32.
            const peak = timeline.layout.bars[26]
            compare(peak.height, 32)
            verify(near(image.pixel(265, 44 - 16), over(Theme.canvas, Theme.quiet, 0.4), 0.03))
            const cleaned = timeline.layout.bars[20]
            fuzzyCompare(cleaned.height, Math.sqrt(0.5) * 32, 0.001)
            verify(near(image.pixel(205, 44 - 10), Theme.accent, 0.02))
            verify(near(image.pixel(205, 44 - 26), Theme.canvas, 0.02))
            // An empty bin draws nothing above the baseline; the oldest bin holds 200 days.
            verify(near(image.pixel(215, 30), Theme.canvas, 0.02))
            verify(near(image.pixel(5, 44 - 5), Theme.accent, 0.02))
            // The bar's inset: 1.4 points of each 10-point slot stay empty.
            verify(near(image.pixel(200, 44 - 5), Theme.canvas, 0.02))
        }

        function test_withoutHistoryOnlyTheHeaderShows() {
            timeline.entryIDs = []
            compare(findChild(timeline, "timelineSummary").text, "0 items · 0 KB")
            compare(findChild(timeline, "timelineChart").visible, false)
            compare(findChild(timeline, "timelineAxis").visible, false)
            Localization.preference = "chinese"
            compare(findChild(timeline, "timelineSummary").text, "0 项 · 0 KB")
        }

        function test_theChoiceIsReachedByTabAndWorksFromTheKeyboard() {
            const first = findChild(findChild(timeline, "retentionChoice"), "segment0")
            first.forceActiveFocus()
            verify(first.visualFocus || first.activeFocus)
            keyClick(Qt.Key_Space)
            compare(chartsSupport.retentionSetting(), 7)
            keyClick(Qt.Key_Tab)
            const second = findChild(findChild(timeline, "retentionChoice"), "segment1")
            verify(second.activeFocus)
            keyClick(Qt.Key_Space)
            compare(chartsSupport.retentionSetting(), 30)
        }
    }

    TestCase {
        id: strataCase
        name: "AgentStrata"
        when: windowShown

        property var chart: null

        function init() {
            Localization.preference = "english"
            Motion.reduceMotion = true
            chart = createTemporaryObject(strataComponent, root, { agents: agentFigures(7) })
            verify(chart !== null)
            waitForRendering(chart)
        }

        function rows() {
            const list = []
            for (const id of ["agent0", "agent1", "agent2", "agent3", "agent4", "agent5", "agent6", "empty"]) {
                const row = findChild(chart, "strataRow_" + id)
                if (row !== null && row.visible) list.push(row)
            }
            return list
        }

        function test_clickingARowSetsTheFilterAndClickingItAgainClearsIt() {
            const showAll = findChild(chart, "showAllButton")
            compare(showAll.visible, false)
            mouseClick(findChild(chart, "strataRow_agent1"))
            compare(chart.filter, "agent1")
            compare(findChild(chart, "strataRow_agent1").opacity, 1)
            compare(findChild(chart, "strataRow_agent0").opacity, 0.45)
            compare(showAll.visible, true)
            mouseClick(findChild(chart, "strataRow_agent2"))
            compare(chart.filter, "agent2")
            mouseClick(findChild(chart, "strataRow_agent2"))
            compare(chart.filter, "")
            compare(findChild(chart, "strataRow_agent0").opacity, 1)
            mouseClick(findChild(chart, "strataRow_agent3"))
            mouseClick(showAll)
            compare(chart.filter, "")
        }

        function test_theFoldOpensAndCloses() {
            compare(rows().length, 6)
            const footer = findChild(chart, "strataFooter")
            verify(footer.visible)
            verify(footer.text.startsWith("1 more agent · "))
            compare(findChild(chart, "strataRow_empty"), null)
            mouseClick(footer)
            compare(chart.showsAll, true)
            compare(rows().length, 7)
            compare(findChild(chart, "strataRows").height, 176)
            compare(footer.text, "Show Fewer")
            mouseClick(footer)
            compare(rows().length, 6)
            Localization.preference = "chinese"
            verify(footer.text.startsWith("还有 1 个助手 · "))
        }

        function test_sixAgentsNeedNoFooter() {
            chart.agents = agentFigures(6)
            compare(rows().length, 6)
            compare(findChild(chart, "strataFooter").visible, false)
        }

        function test_anElevenPointBarMatchesItsGeometry() {
            const row = findChild(chart, "strataRow_agent0")
            const layout = row.modelData
            const cell = chart.layout.barCellWidth
            compare(cell, 520 - 12 - 116 - 76 - 20)
            compare(layout.barWidth, cell)
            const bar = findChild(row, "strataBar")
            compare(bar.height, 11)
            mouseMove(root, root.width - 5, root.height - 5)
            const image = picture(strataCase, row)
            const left = 6 + 116 + 10
            const y = (26 - 11) / 2 + 5.5
            // 40 % cleanable of which half is selected: track 60 %, stripes 20 %, selected 20 %.
            fuzzyCompare(layout.trackWidth, cell * 0.6, 0.001)
            fuzzyCompare(layout.cleanableWidth, cell * 0.2, 0.001)
            fuzzyCompare(layout.selectedWidth, cell * 0.2, 0.001)
            verify(near(image.pixel(left + cell * 0.3, y), over(Theme.canvas, Theme.quiet, 0.32), 0.03))
            verify(near(image.pixel(left + cell * 0.9, y), Theme.accent, 0.02))
            // Stripes: along the layer's middle some pixels are striped and some are not.
            let striped = 0
            let plain = 0
            for (let x = Math.ceil(left + layout.cleanableX + 1); x < left + layout.cleanableX + layout.cleanableWidth - 1; ++x) {
                if (near(image.pixel(x, y), over(Theme.canvas, Theme.accent, 0.12), 0.02)) plain += 1
                else striped += 1
            }
            verify(striped > 0 && plain > 0, "striped " + striped + ", plain " + plain)
            // Above and below the bar the row is empty.
            verify(near(image.pixel(left + cell * 0.5, y - 7), Theme.canvas, 0.02))
            // A smaller agent's bar stops at its scale; the rest of the cell stays empty.
            const small = findChild(chart, "strataRow_agent5")
            const smallImage = picture(strataCase, small)
            fuzzyCompare(small.modelData.barWidth, cell * 2 / 7, 0.001)
            verify(near(smallImage.pixel(left + cell * 2 / 7 + 3, y), Theme.canvas, 0.02))
            verify(near(smallImage.pixel(left + cell * 2 / 7 - 2, y), Theme.accent, 0.02))
        }

        function test_rowsAndTheFooterWorkFromTheKeyboard() {
            const first = findChild(chart, "strataRow_agent0")
            first.forceActiveFocus()
            keyClick(Qt.Key_Space)
            compare(chart.filter, "agent0")
            keyClick(Qt.Key_Tab)
            verify(findChild(chart, "strataRow_agent1").activeFocus)
            const footer = findChild(chart, "strataFooter")
            for (let i = 0; i < 10 && !footer.activeFocus; ++i)
                keyClick(Qt.Key_Tab)
            verify(footer.activeFocus)
            keyClick(Qt.Key_Space)
            compare(chart.showsAll, true)
        }
    }

    TestCase {
        name: "ScanContract"
        when: windowShown

        function test_theSectionListsTheKnownAgents() {
            Localization.preference = "english"
            const section = createTemporaryObject(contractComponent, root)
            const agents = section.contract.agents
            verify(agents.length > 3)
            compare(section.title, "About This Cleanup")
            compare(section.subtitle, "Knows " + agents.length + " coding agents")
            for (const agent of agents)
                verify(findChild(section, "agentTag_" + agent.id) !== null, agent.id)
            const flow = findChild(section, "knownAgents")
            const narrow = createTemporaryObject(contractComponent, root, { width: 260 })
            tryVerify(() => findChild(narrow, "knownAgents").implicitHeight > flow.implicitHeight, 30000)
            Localization.preference = "chinese"
            compare(section.title, "清理说明")
            compare(section.subtitle, "认得 " + agents.length + " 个编程助手")
        }
    }
}
