import QtQuick
import QtTest
import Sorvi.Kit
import Sorvi.NotchOverview

Item {
    id: host
    width: 420
    height: 300

    readonly property var report: ({
        hasReport: true, isLowSpace: false, score: 87, availableBytes: 128400000000,
        diskUsedPercent: 74.2, memoryUsedPercent: 63.4, cpuUsedPercent: 12.5,
        networkDownMBs: 1.25, networkUpMBs: 0.04, cpuCores: [10, 20, 75, 95],
        networkRxHistory: [0.2, 0.8, 1.25], networkTxHistory: [0.01, 0.04, 0.02]
    })
    readonly property var texts: ({
        en: { health: "87", available: "128.4 GB", memory: "63.4%", cpu: "12.5%", network: "↓1.25 ↑0.04" },
        zh: { health: "87", available: "128.4 GB", memory: "63.4%", cpu: "12.5%", network: "↓1.25 ↑0.04" }
    })
    readonly property var titles: ({ health: "Health", available: "Free Space", memory: "Memory", cpu: "CPU",
                                     network: "Network" })
    readonly property var metrics: ["health", "available", "memory", "cpu", "network"]

    Component {
        id: viewComponent
        OverviewNotchView {
            snapshot: host.report
            figureTexts: host.texts
            reduceMotion: false
        }
    }

    Component {
        id: rootComponent
        OverviewNotchRoot {
            width: 420
            height: 300
        }
    }

    SignalSpy { id: toggleSpy; signalName: "toggleRequested" }
    SignalSpy { id: openSpy; signalName: "openOverviewRequested" }

    TestCase {
        name: "NotchViews"
        when: windowShown

        function sameColor(a, b) {
            return Math.abs(a.r - b.r) < 0.005 && Math.abs(a.g - b.g) < 0.005 && Math.abs(a.b - b.b) < 0.005
                && Math.abs(a.a - b.a) < 0.005
        }

        function figureIn(view, side, metric) {
            const figure = findChild(view, side)
            verify(figure, side)
            const text = findChild(figure, "figure_" + metric)
            verify(text, side + " " + metric)
            return text
        }

        function test_eachMetricPairShowsItsTwoFiguresBesideTheCameraGap() {
            for (const left of host.metrics) {
                for (const right of host.metrics) {
                    const view = createTemporaryObject(viewComponent, host, { leftMetric: left, rightMetric: right })
                    waitForRendering(view)
                    const leftText = figureIn(view, "leftFigure", left)
                    const rightText = figureIn(view, "rightFigure", right)
                    compare(leftText.text, host.texts.en[left])
                    compare(rightText.text, host.texts.en[right])
                    verify(leftText.visible && rightText.visible)
                    // The figures stay in the visible part of their side, clear of the camera gap.
                    const gap = findChild(view, "cameraGap")
                    const gapLeft = gap.mapToItem(view, 0, 0).x
                    const leftBox = leftText.mapToItem(view, 0, 0)
                    const rightBox = rightText.mapToItem(view, 0, 0)
                    verify(leftBox.x >= 0, left + " starts inside the panel")
                    verify(leftBox.x + leftText.width <= gapLeft, left + " ends before the gap")
                    verify(rightBox.x >= gapLeft + gap.width, right + " starts after the gap")
                    verify(rightBox.x + rightText.width <= view.width, right + " ends inside the panel")
                    const strip = findChild(view, "strip")
                    compare(strip.Accessible.name, "Sorvi overview, " + host.titles[left] + " " + host.texts.en[left]
                            + ", " + host.titles[right] + " " + host.texts.en[right])
                }
            }
        }

        function test_healthDotAndLowSpaceColours() {
            const view = createTemporaryObject(viewComponent, host, { leftMetric: "health", rightMetric: "available" })
            verify(findChild(view, "healthDot").visible)
            verify(sameColor(figureIn(view, "rightFigure", "available").color, Qt.rgba(1, 1, 1, 0.92)))
            verify(sameColor(view.healthColor, Qt.rgba(0.62, 0.92, 0.72, 1)))
            const low = Object.assign({}, host.report, { isLowSpace: true })
            view.snapshot = low
            verify(sameColor(view.healthColor, Qt.rgba(1.00, 0.78, 0.28, 1)))
            verify(sameColor(figureIn(view, "rightFigure", "available").color, view.healthColor))
            // Another metric on the right keeps its white.
            view.rightMetric = "memory"
            verify(sameColor(figureIn(view, "rightFigure", "memory").color, Qt.rgba(1, 1, 1, 0.92)))
        }

        function test_chineseStripLabel() {
            const view = createTemporaryObject(viewComponent, host, { leftMetric: "memory", rightMetric: "network",
                                                                      english: false })
            compare(findChild(view, "strip").Accessible.name, "Sorvi 概览，内存 63.4%，网络 ↓1.25 ↑0.04")
            compare(findChild(view, "strip").Accessible.description, "显示或收起概览详情")
        }

        function test_loadingStateBeforeTheFirstReport() {
            const view = createTemporaryObject(viewComponent, host, {
                snapshot: { hasReport: false, isLowSpace: false },
                figureTexts: { en: { health: "Loading", available: "Loading" }, zh: {} } })
            waitForRendering(view)
            for (const side of ["leftFigure", "rightFigure"]) {
                const figure = findChild(view, side)
                verify(findChild(figure, "loadingSpinner").visible, side + " spins")
                verify(!findChild(figure, "figure_" + figure.metric).visible, side + " hides its text")
            }
            verify(!findChild(view, "healthDot").visible)
            const strip = findChild(view, "strip")
            compare(strip.Accessible.name, "Sorvi overview, loading")
            view.english = false
            compare(strip.Accessible.name, "Sorvi 概览，正在加载")
            // A click still asks to expand, and the panel shows its missing figures.
            toggleSpy.target = view
            toggleSpy.clear()
            mouseClick(strip, strip.width / 2, strip.height / 2)
            compare(toggleSpy.count, 1)
            view.english = true
            view.reduceMotion = true
            view.expanded = true
            compare(findChild(view, "healthRing").Accessible.name, "Health not checked")
            compare(findChild(view, "cpuVisual").Accessible.name, "CPU Unknown")
            compare(findChild(view, "networkVisual").Accessible.name, "Network down 0 MB/s up 0 MB/s")
        }

        function test_clickAnywhereOnTheStripTogglesIncludingTheCameraGap() {
            const view = createTemporaryObject(viewComponent, host)
            toggleSpy.target = view
            toggleSpy.clear()
            const strip = findChild(view, "strip")
            mouseClick(strip, strip.width / 2, strip.height / 2)   // the camera gap
            mouseClick(strip, 2, 2)                                 // the far left
            compare(toggleSpy.count, 2)
        }

        function test_expandingShowsThePanelAtOnceAndCollapsingShrinksAfterTheAnimation() {
            const view = createTemporaryObject(viewComponent, host)
            const details = findChild(view, "details")
            compare(view.height, 32)
            verify(!details.visible)
            verify(details.Accessible.ignored)
            view.expanded = true
            // The animation starts at once and the details join accessibility at once.
            tryVerify(() => details.visible && view.height > 32, 30000)
            verify(!details.Accessible.ignored)
            tryCompare(view, "height", 32 + 228, 30000)
            compare(details.opacity, 1)
            compare(view.bottomRadius, 16)
            const heights = []
            const recordHeight = () => heights.push(view.height)
            view.heightChanged.connect(recordHeight)
            view.expanded = false
            verify(view.height > 32, "collapsing animates from the full height")
            verify(!details.enabled, "collapsing details ignore clicks at once")
            tryCompare(view, "height", 32, 30000)
            view.heightChanged.disconnect(recordHeight)
            verify(heights.some(h => h > 32 && h < 32 + 228), "shrinks through " + heights.join(","))
            verify(!details.visible)
            compare(view.bottomRadius, 11)
        }

        function test_reduceMotionChangesAtOnce() {
            const view = createTemporaryObject(viewComponent, host, { reduceMotion: true })
            view.expanded = true
            compare(view.height, 32 + 228)
            compare(findChild(view, "details").opacity, 1)
            compare(findChild(view, "glow").opacity, 1)
            view.expanded = false
            compare(view.height, 32)
            verify(!findChild(view, "details").visible)
        }

        function test_rootShowsTheCoordinatorsFiguresAndTheOverviewActionOpensIt() {
            const fixture = notchSupport.newFixture()
            const coordinator = fixture.coordinator
            const root = createTemporaryObject(rootComponent, host, { coordinator: coordinator })
            const view = findChild(root, "notchView")
            const strip = findChild(view, "strip")
            // Laid out around the 185 × 37 housing; loading until the first sample.
            compare(view.width, 329)
            compare(view.height, 37)
            compare(strip.Accessible.name, "Sorvi overview, loading")
            verify(findChild(findChild(view, "leftFigure"), "loadingSpinner").visible)
            fixture.sendReport(false)
            compare(strip.Accessible.name, "Sorvi overview, Health 87, Free Space 128.4 GB")
            compare(figureIn(view, "leftFigure", "health").text, "87")
            compare(figureIn(view, "rightFigure", "available").text, "128.4 GB")

            mouseClick(strip, 10, 10)
            verify(coordinator.expanded)
            tryCompare(view, "height", 37 + 228, 30000)
            const button = findChild(view, "openOverviewButton")
            compare(button.Accessible.name, "Open Overview")
            compare(button.Accessible.description, "Open Overview in the app window")
            mouseClick(button, button.width / 2, button.height / 2)
            compare(fixture.overviewOpenings(), 1)
            verify(!coordinator.expanded, "opening the overview collapses the panel")
            tryCompare(view, "height", 37, 30000)

            // Low space turns the free-space figure amber.
            fixture.sendReport(true)
            verify(sameColor(figureIn(view, "rightFigure", "available").color, Qt.rgba(1.00, 0.78, 0.28, 1)))
        }

        function test_keyboardReachesTheStripAndTheOverviewAction() {
            const fixture = notchSupport.newFixture()
            fixture.sendReport(false)
            const coordinator = fixture.coordinator
            const root = createTemporaryObject(rootComponent, host, { coordinator: coordinator })
            const view = findChild(root, "notchView")
            const strip = findChild(view, "strip")
            strip.forceActiveFocus()
            verify(findChild(strip, "focusRing").visible)
            keyClick(Qt.Key_Space)
            verify(coordinator.expanded)
            const button = findChild(view, "openOverviewButton")
            tryVerify(() => button.visible && button.enabled, 30000)
            keyClick(Qt.Key_Tab)
            verify(button.activeFocus)
            verify(findChild(button, "focusRing").visible)
            keyClick(Qt.Key_Return)
            compare(fixture.overviewOpenings(), 1)
            verify(!coordinator.expanded)
        }

        function test_panelVisualsFollowTheirFigures() {
            const view = createTemporaryObject(viewComponent, host, { reduceMotion: true, expanded: true })
            waitForRendering(view)
            compare(findChild(view, "healthRing").Accessible.name, "Health 87")
            compare(findChild(view, "diskMeter").Accessible.name, "Disk 128.4 GB free")
            compare(findChild(view, "memoryMeter").Accessible.name, "Memory 63.4%")
            compare(findChild(view, "cpuVisual").Accessible.name, "CPU 12.5%")
            compare(findChild(view, "networkVisual").Accessible.name, "Network down 1.2 MB/s up 0.04 MB/s")
            // Four cores, four bars standing on the bottom of a 28-point row.
            const bars = findChild(view, "coreBars")
            compare(bars.children.length - 1, 4)  // and the repeater
            // Memory at 63.4 % is the success colour; a disk meter fills 74.2 %.
            const disk = findChild(findChild(view, "diskMeter"), "meterFill")
            fuzzyCompare(disk.width, disk.parent.width * 0.742, 0.5)
            view.english = false
            compare(findChild(view, "diskMeter").Accessible.name, "磁盘 可用 128.4 GB")
            compare(findChild(view, "healthRing").Accessible.name, "健康 87")
            compare(findChild(view, "networkVisual").Accessible.name, "网络 下载 1.2 MB/s 上传 0.04 MB/s")
        }
    }
}
