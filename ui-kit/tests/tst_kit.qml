import QtQuick
import QtTest
import Sorvi.Kit

// kitTestSupport is a context property of the test runner.
// qmllint disable unqualified

Item {
    id: root
    width: 900
    height: 700

    Component { id: statusView; PageStatusView { width: 500 } }
    Component { id: toolbarButton; ToolbarActionButton { title: "Scan"; systemImage: "magnifyingglass" } }
    Component { id: disabledContainer; Item { enabled: false; property alias button: inner; ToolbarActionButton { id: inner; title: "Scan"; systemImage: "magnifyingglass" } } }
    Component { id: batchBar; BatchSelectionBar { width: 700; destructiveTitle: "Remove" } }
    Component { id: segmented; GlassSegmentedControl { width: 300; height: 37 } }
    Component { id: choiceRow; SettingsChoiceRow { width: 600; title: "Mode" } }
    Component { id: selectionMark; SelectionMark {} }
    Component { id: sorviSwitch; SorviSwitch { label: "Daily" } }
    Component { id: slidingBar; IndeterminateStatusBar { width: 300; height: 4 } }
    Component { id: nativePage; NativePage { width: 800; height: 500; title: "Overview"; subtitle: "State of this computer" } }
    Component { id: ringGauge; RingGauge { width: 60; height: 60; lineWidth: 6 } }
    Component { id: surface; Surface { width: 40; height: 40 } }
    Component { id: kitText; KitText {} }
    Component {
        id: resultsSection
        ScrollableResultsSection {
            width: 400
            height: 300
            title: "Results"
            model: 60
            rowIds: Array.from({ length: 60 }, (_, i) => "row-" + i)
            delegate: ResultsTableRow {
                id: resultRow
                required property int index
                width: ListView.view ? ListView.view.width : 0
                KitText { text: "Row " + resultRow.index }
            }
        }
    }
    Component { id: listRow; NativeListRow { width: 300; KitText { text: "x" } } }
    Component { id: emptyState; EmptyState { width: 400; title: "Nothing"; subtitle: "Nothing here"; systemImage: "tray" } }
    Component { id: panel; Panel { width: 200; Item { width: 10; height: 10 } } }
    Component { id: appTag; AppTag { title: "1.2.3" } }
    Component { id: statusChip; StatusChip { title: "Safe" } }
    SignalSpy { id: preferenceSpy; target: Localization; signalName: "preferenceChanged" }

    function findChild(item, name) {
        if (item.objectName === name)
            return item
        for (let i = 0; i < item.children.length; ++i) {
            const found = findChild(item.children[i], name)
            if (found)
                return found
        }
        if (item.contentItem && item.contentItem !== item) {
            const found = findChild(item.contentItem, name)
            if (found)
                return found
        }
        return null
    }

    // Like findChild, skipping hidden subtrees (the batch bar keeps a hidden measuring copy).
    function findShown(item, name) {
        if (!item.visible)
            return null
        if (item.objectName === name)
            return item
        for (let i = 0; i < item.children.length; ++i) {
            const found = findShown(item.children[i], name)
            if (found)
                return found
        }
        if (item.contentItem && item.contentItem !== item)
            return findShown(item.contentItem, name)
        return null
    }

    TestCase {
        name: "Language"
        when: windowShown

        function cleanup() { Localization.preference = "english" }

        function test_switchRetitlesBoundTextsAndIsStored() {
            const view = createTemporaryObject(statusView, root, {
                taskState: { title: "Scanning", detail: "Downloads", progress: 0.3, canCancel: true },
                cancelAction: function() {} })
            const cancel = root.findChild(view, "cancelButton")
            verify(cancel.visible)
            Localization.preference = "english"
            compare(cancel.title, "Cancel Scan")
            Localization.preference = "chinese"
            compare(cancel.title, "取消扫描")
            compare(kitTestSupport.storedText("sorvi.language.preference"), "chinese")
            // The system preference follows the system list (en-US in this run).
            Localization.preference = "system"
            compare(cancel.title, "Cancel Scan")
            compare(kitTestSupport.storedText("sorvi.language.preference"), "system")
        }

        function test_sameValueStillWritesAndNotifies() {
            Localization.preference = "english"
            const writes = kitTestSupport.storeWrites()
            preferenceSpy.clear()
            Localization.preference = "english"
            compare(kitTestSupport.storeWrites(), writes + 1)
            compare(preferenceSpy.count, 1)
        }

        function test_unknownPreferenceIsRefused() {
            Localization.preference = "chinese"
            ignoreWarning(/unknown language preference/)
            Localization.preference = "French"
            compare(Localization.preference, "chinese")
        }

        function test_batchCountTextInBothLanguages() {
            const bar = createTemporaryObject(batchBar, root, { selectedCount: 3, totalCount: 10 })
            Localization.preference = "chinese"
            compare(root.findShown(bar, "countText").text, "已选 3 / 10 个")
            Localization.preference = "english"
            compare(root.findShown(bar, "countText").text, "3 of 10 selected")
        }

        function test_relativeTimeInBothLanguages() {
            const now = new Date(1700000000000)
            compare(Localization.relativeTime(new Date(now.getTime() - 59900), now, true), "just now")
            compare(Localization.relativeTime(new Date(now.getTime() + 30000), now, false), "刚刚")
            const hours = Localization.relativeTime(new Date(now.getTime() - 3 * 3600 * 1000), now, true)
            verify(hours.indexOf("3") >= 0 && hours !== "just now", hours)
        }

        function test_kitTextsHaveGlyphsInTheTextFaces() {
            verify(kitTestSupport.textFacesCover("已选 3 / 10 个 取消扫描 关闭 纸墨黑白 暖米色"))
            verify(kitTestSupport.textFacesCover("Cancel Scan — Paper & Ink"))
        }

        function test_outsideDataIsPlainText() {
            const plain = createTemporaryObject(kitText, root, { text: "<img src=\"x.png\"><b>name</b>" })
            compare(plain.textFormat, Text.PlainText)
            // Shown as written: the markup characters take room on the line.
            verify(plain.implicitWidth > createTemporaryObject(kitText, root, { text: "name" }).implicitWidth * 3)
        }
    }

    TestCase {
        name: "Theme"
        when: windowShown

        function cleanup() {
            Theme.theme = "warm"
            Theme.dark = false
            Theme.increasedContrast = false
        }

        function test_roleColoursFollowThemeSchemeAndContrast() {
            const s = createTemporaryObject(surface, root, { role: "control" })
            compare(s.border.color, Qt.color("#d8d0c4"))
            compare(s.radius, 8)
            compare(s.fillOpacity, 1)
            Theme.theme = "ink"
            compare(kitTestSupport.storedText("appearanceTheme"), "ink")
            compare(s.fillOpacity, 0.92)
            compare(s.fillColor, Qt.color("#ffffff"))
            compare(Theme.canvas, Qt.color("#f7f6f2"))
            Theme.dark = true
            compare(Theme.canvas, Qt.color("#111111"))
            Theme.dark = false
            Theme.increasedContrast = true
            compare(Theme.muted, Qt.color("#3d3d3a"))
            compare(Theme.outlineWidth, 1.25)
        }

        function test_sameThemeStillWritesAndTitlesTurnSerifUnderInk() {
            Theme.theme = "warm"
            const writes = kitTestSupport.storeWrites()
            Theme.theme = "warm"
            compare(kitTestSupport.storeWrites(), writes + 1)
            compare(Typography.pageTitle.family, "Inter")
            compare(Typography.pageTitle.pixelSize, 29)
            Theme.theme = "ink"
            compare(Typography.pageTitle.family, "Noto Serif CJK SC")
            compare(Typography.sectionTitle.family, "Noto Serif CJK SC")
            compare(Typography.body.family, "Inter")
            ignoreWarning(/unknown appearance theme/)
            Theme.theme = "Ink"
            compare(Theme.theme, "ink")
        }

        function test_desktopPortalSettings() {
            kitTestSupport.applyPortalSetting("org.freedesktop.appearance", "color-scheme", 1)
            verify(Theme.dark)
            kitTestSupport.applyPortalSetting("org.freedesktop.appearance", "color-scheme", 2)
            verify(!Theme.dark)
            kitTestSupport.applyPortalSetting("org.freedesktop.appearance", "color-scheme", 0)
            verify(!Theme.dark)
            kitTestSupport.applyPortalSetting("org.freedesktop.appearance", "contrast", 1)
            verify(Theme.increasedContrast)
            kitTestSupport.applyPortalSetting("org.gnome.desktop.interface", "enable-animations", false)
            verify(Motion.reduceMotion)
            kitTestSupport.applyPortalSetting("org.gnome.desktop.interface", "enable-animations", true)
            verify(!Motion.reduceMotion)
            kitTestSupport.applyPortalSetting("org.example", "color-scheme", 1)
            verify(!Theme.dark)
        }

        function test_statusRolesByThreshold() {
            compare(Theme.healthRole(76), "success")
            compare(Theme.healthRole(45), "danger")
            compare(Theme.healthRole(undefined), "quiet")
            compare(Theme.healthRole(NaN), "quiet")
            compare(Theme.pressureRole(NaN), "success")
            compare(Theme.batteryLevelRole(10.0), "danger")
            compare(Theme.batteryHealthRole(79.9), "amber")
        }

        function test_symbolFontHasEveryCatalogueGlyph() {
            compare(kitTestSupport.missingSymbolGlyphs(), [])
        }
    }

    TestCase {
        name: "OperationRunning"
        when: windowShown

        function test_toolbarButtonsDisableWhileAnOperationRuns() {
            const respecting = createTemporaryObject(toolbarButton, root, { operationRunning: true })
            verify(!respecting.enabled)
            const optedOut = createTemporaryObject(toolbarButton, root,
                                                   { operationRunning: true, respectsOperationRunning: false })
            verify(optedOut.enabled)
            const idle = createTemporaryObject(toolbarButton, root, { operationRunning: false })
            verify(idle.enabled)
            // A button in a disabled container stays disabled even when opted out.
            const container = createTemporaryObject(disabledContainer, root)
            container.button.respectsOperationRunning = false
            verify(!container.button.enabled)
        }

        function test_minimumWidths() {
            compare(createTemporaryObject(toolbarButton, root, { title: "Go" }).implicitWidth, 104)
            compare(createTemporaryObject(toolbarButton, root, { title: "Go", isPrimary: true }).implicitWidth, 88)
            verify(createTemporaryObject(toolbarButton, root,
                                         { title: "A much longer toolbar title" }).implicitWidth > 104)
            compare(createTemporaryObject(toolbarButton, root).implicitHeight, 36)
        }

        function test_cancelShownOnlyWithBothFlagAndAction() {
            let view = createTemporaryObject(statusView, root, { taskState: { title: "T", detail: "D", canCancel: true } })
            verify(!root.findChild(view, "cancelButton").visible)
            view = createTemporaryObject(statusView, root, {
                taskState: { title: "T", detail: "D", canCancel: false }, cancelAction: function() {} })
            verify(!root.findChild(view, "cancelButton").visible)
            let cancelled = 0
            view = createTemporaryObject(statusView, root, {
                taskState: { title: "T", detail: "D", canCancel: true }, cancelAction: function() { ++cancelled } })
            const cancel = root.findChild(view, "cancelButton")
            verify(cancel.enabled)
            waitForRendering(view)
            mouseClick(cancel)
            compare(cancelled, 1)
        }

        function test_progressBars() {
            const view = createTemporaryObject(statusView, root, { taskState: { title: "T", detail: "D", progress: -0.5 } })
            waitForRendering(view)
            verify(root.findChild(view, "determinateBar").visible)
            compare(root.findChild(view, "determinateFill").width, 0)
            view.taskState = { title: "T", detail: "D", progress: 1.7 }
            compare(root.findChild(view, "determinateFill").width, root.findChild(view, "determinateBar").width)
            view.taskState = { title: "T", detail: "D", progress: NaN }
            verify(!root.findChild(view, "determinateBar").visible)
            verify(root.findChild(view, "indeterminateBar").visible)
            view.taskState = { title: "T", detail: "D" }
            verify(root.findChild(view, "indeterminateBar").visible)
        }
    }

    TestCase {
        name: "BatchSelectionBar"
        when: windowShown

        function init() { Localization.preference = "english" }

        function test_emptySelection() {
            // Nothing to choose: no "0 of 0" count and no button that acts.
            const bar = createTemporaryObject(batchBar, root, { selectedCount: 0, totalCount: 0, detail: "1 GB" })
            waitForRendering(bar)
            verify(!root.findChild(bar, "countText").visible)
            compare(bar.content.symbol, "circle")
            verify(!root.findShown(bar, "selectButton").enabled)
            verify(!root.findChild(bar, "detailText").visible)
            verify(!root.findShown(bar, "commitButton").enabled)
            // Rows to choose, none chosen: the count and Select All.
            bar.totalCount = 4
            compare(root.findShown(bar, "countText").text, "0 of 4 selected")
            compare(root.findShown(bar, "selectButton").text, "Select All")
            verify(root.findShown(bar, "selectButton").enabled)
        }

        function test_partialSelectionSignals() {
            const bar = createTemporaryObject(batchBar, root, { selectedCount: 3, totalCount: 10, detail: "1.2 GB" })
            waitForRendering(bar)
            compare(bar.arrangement, "wide")
            const select = root.findShown(bar, "selectButton")
            compare(select.text, "Select All")
            verify(root.findShown(bar, "detailText").visible)
            const commit = root.findShown(bar, "commitButton")
            verify(commit.enabled)
            let all = 0, clear = 0, commits = 0
            bar.selectAllRequested.connect(function() { ++all })
            bar.clearSelectionRequested.connect(function() { ++clear })
            bar.commitRequested.connect(function() { ++commits })
            mouseClick(select)
            mouseClick(commit)
            compare(all, 1)
            compare(clear, 0)
            compare(commits, 1)
            bar.selectedCount = 10
            compare(select.text, "Clear All")
            mouseClick(select)
            compare(clear, 1)
        }

        function test_narrowWidthMovesDetailBelow() {
            const bar = createTemporaryObject(batchBar, root, { selectedCount: 3, totalCount: 10, detail: "1.2 GB of caches", width: 260 })
            compare(bar.arrangement, "narrow")
            verify(bar.implicitHeight > 40)
        }
    }

    TestCase {
        name: "SegmentedControl"
        when: windowShown

        function cleanup() { Motion.reduceMotion = false }

        function test_selectionSignal() {
            const control = createTemporaryObject(segmented, root, {
                options: [{ value: "a", title: "Apps" }, { value: "b", title: "Files" }, { value: "c", title: "Caches" }],
                selection: "a" })
            waitForRendering(control)
            const requested = []
            control.selectionRequested.connect(function(v) { requested.push(v) })
            mouseClick(root.findChild(control, "segment1"))
            compare(requested, ["b"])
            mouseClick(root.findChild(control, "segment0"))  // already selected: nothing
            compare(requested, ["b"])
            // The owner applies the request; the indicator moves (at once with reduce motion).
            Motion.reduceMotion = true
            control.selection = "c"
            const indicator = root.findChild(control, "indicator")
            compare(indicator.x, control.frames[2].x)
        }

        function labelSizes(control) {
            const out = []
            for (let i = 0; i < control.options.length; ++i)
                out.push(root.findChild(root.findChild(control, "segment" + i), "label").fontInfo.pixelSize)
            return out
        }

        function test_labelsShareOneTypeSize() {
            const options = [{ value: "permanent", title: "Delete permanently" }, { value: "trash", title: "Move to Trash" }]
            const control = createTemporaryObject(segmented, root, { options: options, selection: "permanent" })
            // As wide as it asks to be: every label at full size, the selected one too.
            control.width = control.implicitWidth
            waitForRendering(control)
            compare(labelSizes(control), [12, 12])
            control.selection = "trash"
            compare(labelSizes(control), [12, 12])
            // Narrower: the long label does not shrink on its own.
            control.width = control.implicitWidth - 40
            waitForRendering(control)
            const narrow = labelSizes(control)
            verify(narrow[0] < 12, "the labels get smaller")
            compare(narrow[1], narrow[0], "both labels keep one size")
            control.selection = "permanent"
            compare(labelSizes(control), narrow)
        }

        function test_equalValuesBothSelectedAndEmptyOptions() {
            const control = createTemporaryObject(segmented, root, {
                options: [{ value: 1, title: "One" }, { value: 1, title: "Uno" }], selection: 1 })
            waitForRendering(control)
            verify(root.findChild(control, "segment0").selected)
            verify(root.findChild(control, "segment1").selected)
            let count = 0
            control.selectionRequested.connect(function() { ++count })
            mouseClick(root.findChild(control, "segment1"))
            compare(count, 0)
            const empty = createTemporaryObject(segmented, root, { options: [] })
            verify(!root.findChild(empty, "indicator").visible)
        }

        function test_settingsRowWidthAndDisabledState() {
            const row = createTemporaryObject(choiceRow, root, {
                options: [{ value: 1, title: "1" }, { value: 2, title: "2" }, { value: 3, title: "3" }], selection: 1 })
            waitForRendering(row)
            const control = root.findChild(row, "choiceControl")
            compare(control.width, 280)
            let count = 0
            row.selectionRequested.connect(function() { ++count })
            mouseClick(root.findChild(control, "segment2"))
            compare(count, 1)
            row.enabled = false
            compare(row.opacity, 0.5)
            mouseClick(root.findChild(control, "segment1"))
            compare(count, 1)
        }
    }

    TestCase {
        name: "ReduceMotion"
        when: windowShown

        function cleanup() { Motion.reduceMotion = false }

        function test_markAnimatesUnlessReduceMotion() {
            const mark = createTemporaryObject(selectionMark, root)
            const check = root.findChild(mark, "check")
            compare(check.opacity, 0)
            Motion.reduceMotion = true
            mark.isOn = true
            compare(check.opacity, 1)
            compare(check.scale, 1)
            mark.isOn = false
            Motion.reduceMotion = false
            mark.isOn = true
            verify(check.opacity < 1)  // springing in
            tryCompare(check, "opacity", 1, 30000)
        }

        function test_switchKnobSpringsOnlyForClicks() {
            const sw = createTemporaryObject(sorviSwitch, root)
            sw.toggleRequested.connect(function(on) { sw.isOn = on })
            waitForRendering(sw)
            const knob = root.findChild(sw, "knob")
            compare(knob.x, 2)
            Motion.reduceMotion = true
            mouseClick(sw)
            compare(sw.isOn, true)
            compare(knob.x, 16)  // jumps
            Motion.reduceMotion = false
            mouseClick(sw)
            compare(sw.isOn, false)
            verify(knob.x > 2)  // springing back
            tryCompare(knob, "x", 2, 30000)
            sw.isOn = true  // an outside change jumps
            compare(knob.x, 16)
        }

        function test_slidingBarRestsWithReduceMotion() {
            Motion.reduceMotion = true
            const bar = createTemporaryObject(slidingBar, root)
            const segment = root.findChild(bar, "segment")
            compare(segment.width, 96)
            compare(segment.x, 102)
            Motion.reduceMotion = false
            tryVerify(() => segment.x !== 102 || bar.animates, 30000)
            Motion.reduceMotion = true
            compare(segment.x, 102)
        }

        function test_gaugeClampsAndRejectsNonFinite() {
            Motion.reduceMotion = true
            const g = createTemporaryObject(ringGauge, root, { value: NaN })
            compare(g.fraction, 0)
            verify(!root.findChild(g, "arc").visible)
            g.value = 1.7
            compare(g.shownFraction, 1)
            g.value = -0.2
            verify(!root.findChild(g, "arc").visible)
        }
    }

    TestCase {
        name: "PageProblem"
        when: windowShown

        function test_bannerShowsWhileAProblemIsSetAndDismissCallsOnce() {
            let dismissed = 0
            const page = createTemporaryObject(nativePage, root)
            const notice = root.findChild(page, "pageProblemNotice")
            verify(!notice.visible)
            page.problem = { message: "Scan failed: /home/u/<b>bold</b>", dismiss: function() { ++dismissed } }
            waitForRendering(page)
            verify(notice.visible)
            const dismissButton = root.findChild(notice, "dismissButton")
            compare(root.findChild(dismissButton, "dismissTip").text, "Dismiss")
            mouseClick(dismissButton)
            compare(dismissed, 1)
            verify(notice.visible)  // stays until its owner clears it
            page.problem = null
            verify(!notice.visible)
        }

        function test_columnWidthClamps() {
            const page = createTemporaryObject(nativePage, root, { width: 60 })
            compare(page.columnWidth, 0)
            page.width = 1200
            compare(page.columnWidth, 980)
        }
    }

    TestCase {
        name: "PanelsAndLabels"
        when: windowShown

        function cleanup() { Typography.textScale = 1 }

        function test_scrollTargetBringsTheRowIntoViewAndEmptyLeavesIt() {
            const section = createTemporaryObject(resultsSection, root)
            waitForRendering(section)
            const list = section.listView
            compare(list.contentY, -list.topMargin)
            section.scrollTarget = "row-45"
            waitForRendering(section)
            verify(list.contentY > 1000)
            const y = list.contentY
            section.scrollTarget = ""
            compare(list.contentY, y)
            section.scrollTarget = "no-such-row"
            compare(list.contentY, y)
        }

        function test_listRowFollowsTheTextScale() {
            const row = createTemporaryObject(listRow, root)
            compare(row.implicitHeight, 46)
            Typography.textScale = 1.5
            compare(row.implicitHeight, 69)
        }

        function test_emptyStatePanelTagAndChipMetrics() {
            verify(createTemporaryObject(emptyState, root).implicitHeight >= 120)
            const roomy = createTemporaryObject(panel, root)
            compare(roomy.implicitHeight, 10 + 40)
            roomy.compact = true
            compare(roomy.implicitHeight, 10 + 28)
            const tag = createTemporaryObject(appTag, root)
            const plainHeight = tag.implicitHeight
            tag.monospace = true
            compare(tag.verticalPadding, 3)
            verify(tag.implicitHeight <= plainHeight)
            compare(tag.radius, 6)
            tag.cornerRadius = 0
            compare(tag.radius, 0)
            const chip = createTemporaryObject(statusChip, root)
            compare(chip.radius, 8)
            compare(chip.shown, Qt.rgba(Theme.ink.r, Theme.ink.g, Theme.ink.b, 0.85))
            chip.tint = Theme.danger
            compare(chip.shown, Theme.danger)
        }
    }
}
