import QtQuick
import QtTest
import Sorvi.Kit
import Sorvi.EditorChats

// chatsSupport is a context property of the test runner.
// qmllint disable unqualified

Item {
    id: root
    width: 1080
    height: 900

    Component {
        id: viewsComponent
        Item {
            id: page
            required property CursorChatsModel model
            property alias overview: overview
            property alias tiles: tiles
            property alias list: list
            property alias detail: detail
            property alias bar: bar
            anchors.fill: parent
            Column {
                x: 22
                y: 14
                width: parent.width - 44
                spacing: 12
                CursorChatsOverview { id: overview; width: parent.width; model: page.model }
                CursorChatFilterTiles { id: tiles; width: parent.width; model: page.model }
                Row {
                    spacing: 14
                    CursorChatsList { id: list; width: 430; height: 420; model: page.model }
                    CursorChatDetail { id: detail; width: 1036 - 444; height: 420; model: page.model }
                }
            }
            CursorChatsDeletionBar {
                id: bar
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 14
                visible: bar.isShown
                model: page.model
            }
        }
    }
    SignalSpy { id: deleteSpy; signalName: "deleteRequested" }

    function findChild(item, name) {
        if (!item)
            return null
        if (item.objectName === name)
            return item
        const kids = item.children || []
        for (let i = 0; i < kids.length; ++i) {
            const found = findChild(kids[i], name)
            if (found)
                return found
        }
        if (item.contentItem && item.contentItem !== item)
            return findChild(item.contentItem, name)
        return null
    }

    function ringShown(item) {
        const ring = findChild(item, "focusRing")
        return ring !== null && ring.visible
    }

    TestCase {
        name: "CursorChatsViews"
        when: windowShown

        function makePage(holdMeasuring) {
            Localization.preference = "english"
            const model = chatsSupport.newModel(holdMeasuring)
            const page = createTemporaryObject(viewsComponent, root, { model: model })
            tryVerify(() => model.hasOverview, 30000)
            if (holdMeasuring)
                tryVerify(() => model.measuring > 0, 30000)
            else
                tryVerify(() => model.hasSizes, 30000)
            deleteSpy.target = page.bar
            deleteSpy.clear()
            waitForRendering(page)
            return page
        }

        // Tabs forward from the item with the focus until `item` has it (at most 80 steps).
        function tabTo(item) {
            for (let i = 0; i < 80 && !item.activeFocus; ++i)
                keyClick(Qt.Key_Tab)
            verify(item.activeFocus, "Tab reaches " + item.objectName)
            verify(ringShown(item), item.objectName + " shows its focus ring")
        }

        // Waits until the list holds `count` entries, each with its row made (the list makes them
        // when it lays itself out, which may come after the count).
        function waitForRows(list, count) {
            tryCompare(list, "count", count, 30000)
            tryVerify(() => {
                for (let i = 0; i < list.count; ++i) {
                    if (list.itemAtIndex(i) === null)
                        return false
                }
                return true
            }, 30000, list.objectName + " makes every row")
        }

        function test_deleteWaitsForSizesThenForTheEditor() {
            const page = makePage(true)
            const model = page.model
            // Marks before sizes: the bar shows, Delete… is disabled and asks for measuring.
            mouseClick(findChild(page.list, "checkListed"))
            verify(model.markedCount > 0)
            tryVerify(() => page.bar.isShown, 30000)
            const del = findChild(page.bar, "deleteChats")
            compare(del.enabled, false)
            compare(findChild(page.bar, "deletionNote").text, "Deleting starts once sizes are measured.")
            compare(findChild(page.overview, "selectedFigure").value, "—")
            compare(findChild(page.overview, "measuringText").text, "Measuring 42%")

            chatsSupport.releaseMeasuring()
            tryVerify(() => model.hasSizes, 30000)
            tryCompare(del, "enabled", true, 30000)
            compare(findChild(page.bar, "deletionNote").text, "")
            compare(findChild(page.overview, "measureAgain").visible, true)
            del.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Space)
            compare(deleteSpy.count, 1)

            // The editor running disables it with its reason; in Chinese too.
            chatsSupport.setCursorRunning(true)
            findChild(page.bar, "clearMarks").clicked()
            compare(model.markedCount, 0)
            mouseClick(findChild(page.list, "checkListed"))
            compare(del.enabled, false)
            compare(findChild(page.bar, "deletionNote").text, "Cursor is running. Quit Cursor, then delete.")
            Localization.preference = "chinese"
            tryCompare(findChild(page.bar, "deletionNote"), "text", "Cursor 正在运行。先退出 Cursor 再删除。", 30000)
            compare(del.text, "删除…")
            Localization.preference = "english"
        }

        function test_byKindShowsABarOnlyWithPartsLargeEnoughToDraw() {
            compare(findChild(makePage(false).overview, "compositionBar").visible, true)

            const model = chatsSupport.newModel(true)
            chatsSupport.makePartsTiny()
            const page = createTemporaryObject(viewsComponent, root, { model: model })
            tryVerify(() => model.hasOverview, 30000)
            chatsSupport.releaseMeasuring()
            tryVerify(() => model.hasSizes, 30000)
            waitForRendering(page)
            compare(findChild(page.overview, "compositionBar").visible, false)
            compare(findChild(page.overview, "compositionExplanation").visible, false)
        }

        function test_stopEndsMeasuringAndTheControlReturns() {
            const page = makePage(true)
            const stop = findChild(page.overview, "stopMeasuring")
            stop.forceActiveFocus(Qt.TabFocusReason)
            verify(ringShown(stop))
            keyClick(Qt.Key_Space)
            tryVerify(() => page.model.measuring < 0, 30000)
            const measure = findChild(page.overview, "measure")
            tryCompare(measure, "visible", true, 30000)
            compare(measure.text, "Measure Each Conversation")
            compare(findChild(page.overview, "compositionExplanation").visible, true)
            compare(findChild(page.overview, "chatTimeline").title, "By last use (conversations)")
        }

        function test_tilesSwitchTheFilterFromTheKeyboard() {
            const page = makePage(false)
            const all = findChild(page.tiles, "chatFilter0")
            all.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Tab)
            const older = findChild(page.tiles, "chatFilter1")
            verify(older.activeFocus)
            verify(ringShown(older))
            keyClick(Qt.Key_Space)
            tryCompare(older, "isCurrent", true, 30000)
            compare(all.isCurrent, false)
            compare(findChild(page.list, "chatCaption").text, "Unused for 30 days: 5 · 200 MB")
            // The age filter shows its threshold on the timeline.
            compare(findChild(page.overview, "chatTimeline").markerLabel, "30 days ago")
            keyClick(Qt.Key_Tab)
            keyClick(Qt.Key_Tab)
            keyClick(Qt.Key_Space)  // "Archived"
            compare(findChild(page.tiles, "chatFilter3").isCurrent, true)
            compare(findChild(page.overview, "chatTimeline").markerLabel, "")
        }

        // The bins whose parts are still on their way to the figures.
        function movingBins(overview) {
            const bars = findChild(overview, "timelineBars")
            const moving = []
            const bins = bars.children[1].children
            for (let i = 0; i < bins.length; ++i) {
                const bin = bins[i]
                if (bin.target === undefined)
                    continue
                if (bin.rest !== bin.target.rest || bin.shown !== bin.target.shown || bin.marked !== bin.target.marked)
                    moving.push(i)
            }
            return moving
        }

        function test_figuresAndBarsMoveOnlyWhileTheirValuesChange() {
            const loaded = makePage(false)
            tryVerify(() => movingBins(loaded.overview).length === 0, 30000, "the bars settle after loading")
            // A second page on a loaded model shows its figures as they are.
            const page = createTemporaryObject(viewsComponent, root, { model: loaded.model })
            waitForRendering(page)
            compare(movingBins(page.overview).length, 0)
            const selected = findChild(findChild(page.overview, "selectedFigure"), "figureValue")
            const usage = findChild(page.overview, "usageFigure")
            compare(selected.rolling, false)
            compare(usage.rolling, false)

            // Marking moves the selected share of a bar and rolls the figure in, then all rests.
            page.model.markShown()
            verify(selected.rolling, "the selected figure rolls in its new value")
            verify(movingBins(page.overview).length > 0, "a bar moves its marked share")
            compare(usage.rolling, false)
            // The deletion bar appears with its figures in place.
            compare(findChild(page.bar, "chosenText").rolling, false)
            tryVerify(() => movingBins(page.overview).length === 0 && !selected.rolling, 30000)

            // An age filter fades the marker in; another filter fades it out with its label kept.
            const timeline = findChild(page.overview, "chatTimeline")
            const marker = findChild(page.overview, "retentionMarker").parent
            findChild(page.tiles, "chatFilter1").clicked()
            compare(timeline.markerLabel, "30 days ago")
            verify(marker.opacity < 1)
            tryCompare(marker, "opacity", 1, 30000)
            findChild(page.tiles, "chatFilter3").clicked()
            verify(marker.visible)
            compare(marker.label, "30 days ago")
            tryCompare(marker, "visible", false, 30000)
            tryVerify(() => movingBins(page.overview).length === 0, 30000)

            // With reduce motion everything changes at once.
            Motion.reduceMotion = true
            findChild(page.bar, "clearMarks").clicked()
            compare(page.model.markedCount, 0)
            compare(movingBins(page.overview).length, 0)
            compare(selected.rolling, false)
            findChild(page.tiles, "chatFilter1").clicked()
            compare(marker.opacity, 1)
            Motion.reduceMotion = false
        }

        function test_theListIsWorkedFromTheKeyboard() {
            const page = makePage(false)
            const model = page.model
            const search = findChild(page.list, "chatSearch")
            search.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_B)
            keyClick(Qt.Key_I)
            keyClick(Qt.Key_L)
            compare(model.search, "bil")
            const rows = findChild(page.list, "chatRows")
            tryCompare(rows, "count", 1, 30000)
            // Nothing matches: the empty state, while the caption keeps the filter's figures.
            keyClick(Qt.Key_Z)
            tryCompare(findChild(page.list, "noSuchChats"), "visible", true, 30000)
            compare(findChild(page.list, "checkListed").enabled, false)
            compare(findChild(page.list, "chatCaption").text, "All conversations: 8 · 475 MB")
            for (let i = 0; i < 4; ++i)
                keyClick(Qt.Key_Backspace)
            tryCompare(rows, "count", 8, 30000)

            // Tab on to Check Listed and the order menu; Down opens it, Space picks "By date".
            const checkListed = findChild(page.list, "checkListed")
            tabTo(checkListed)
            keyClick(Qt.Key_Tab)
            const order = findChild(page.list, "chatOrder")
            verify(order.activeFocus)
            compare(order.text, "By size")
            keyClick(Qt.Key_Down)
            tryVerify(() => root.Window.activeFocusItem && root.Window.activeFocusItem.objectName === "chatOrder0", 30000)
            keyClick(Qt.Key_Down)
            compare(root.Window.activeFocusItem.objectName, "chatOrder1")
            compare(root.Window.activeFocusItem.text, "By date")
            keyClick(Qt.Key_Space)
            tryCompare(order, "text", "By date", 30000)
            verify(order.activeFocus)
            verify(ringShown(order), "the ring is back on the order button")
            // Opened again it is on the current order; Escape closes it and the ring comes back.
            keyClick(Qt.Key_Down)
            tryVerify(() => root.Window.activeFocusItem && root.Window.activeFocusItem.objectName === "chatOrder1", 30000)
            verify(ringShown(root.Window.activeFocusItem))
            keyClick(Qt.Key_Escape)
            tryVerify(() => order.activeFocus && ringShown(order), 30000, "the ring is back on the order button after Escape")
            compare(order.text, "By date")

            // Into the rows: the first row's check box, then its button; Return selects it.
            keyClick(Qt.Key_Tab)
            const firstRow = rows.itemAtIndex(0)
            const mark = findChild(firstRow, "chatMark")
            verify(mark.activeFocus)
            verify(ringShown(mark))
            keyClick(Qt.Key_Space)
            compare(model.markedCount, 1)
            keyClick(Qt.Key_Tab)
            const button = findChild(firstRow, "chatRowButton")
            verify(button.activeFocus)
            keyClick(Qt.Key_Return)
            tryCompare(findChild(page.detail, "detailTitle"), "text", "Write unit tests for the cache", 30000)
            // Down moves to the next row's button and Space selects it.
            keyClick(Qt.Key_Down)
            const second = findChild(rows.itemAtIndex(1), "chatRowButton")
            verify(second.activeFocus)
            keyClick(Qt.Key_Space)
            tryCompare(findChild(page.detail, "detailTitle"), "text", "Refactor the billing module", 30000)
            tryCompare(findChild(page.detail, "showingLine"), "text", "Showing the first 4 messages with text, of 184", 30000)
            // The marks stay and the focus stays in the list while they change.
            compare(model.markedCount, 1)
            verify(second.activeFocus)
        }

        function test_theDetailIsATabStopThatScrollsFromTheKeyboard() {
            const page = makePage(false)
            const rows = findChild(page.list, "chatRows")
            waitForRows(rows, 8)
            const billing = findChild(rows.itemAtIndex(0), "chatRowButton")
            billing.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Space)
            const messages = findChild(page.detail, "messageRows")
            tryCompare(messages, "count", 4, 30000)
            waitForRendering(messages)
            verify(messages.contentHeight > messages.height, "the long message scrolls")
            // The title, summary and project are selectable but no Tab stops: Tab goes on from
            // the rows to the messages.
            tabTo(messages)
            verify(messages.atYBeginning)
            keyClick(Qt.Key_End)
            verify(messages.atYEnd)
            keyClick(Qt.Key_Home)
            verify(messages.atYBeginning)
            keyClick(Qt.Key_PageDown)
            verify(!messages.atYBeginning)
            keyClick(Qt.Key_PageUp)
            verify(messages.atYBeginning)
            keyClick(Qt.Key_Down)
            verify(!messages.atYBeginning)
            keyClick(Qt.Key_Up)
            verify(messages.atYBeginning)
        }

        // A conversation without a title is named in the language shown, switched while open;
        // the search looks at that name.
        function test_anUntitledConversationIsNamedInTheShownLanguage() {
            const page = makePage(false)
            const rows = findChild(page.list, "chatRows")
            page.model.search = "untitled"
            waitForRows(rows, 1)
            compare(rows.itemAtIndex(0).title, "Untitled conversation")
            mouseClick(findChild(rows.itemAtIndex(0), "chatRowButton"))
            const title = findChild(page.detail, "detailTitle")
            tryCompare(title, "text", "Untitled conversation", 30000)

            Localization.preference = "chinese"
            tryCompare(title, "text", "没有标题的对话", 30000)
            tryCompare(rows, "count", 0, 30000)
            page.model.search = "没有标题"
            waitForRows(rows, 1)
            compare(rows.itemAtIndex(0).title, "没有标题的对话")
            verify(rows.itemAtIndex(0).accessibleName.startsWith("没有标题的对话, "), rows.itemAtIndex(0).accessibleName)

            Localization.preference = "english"
            tryCompare(title, "text", "Untitled conversation", 30000)
            tryCompare(rows, "count", 0, 30000)
        }

        function test_rowsAndDetailShowWhatApplies() {
            const page = makePage(false)
            const rows = findChild(page.list, "chatRows")
            waitForRows(rows, 8)
            // By size: the billing conversation first, with its sub-agents and message count.
            const first = rows.itemAtIndex(0)
            compare(first.title, "Refactor the billing module")
            verify(first.subtitle.endsWith(" · 3 subagents"), first.subtitle)
            compare(first.sizeText, "220 MB")
            compare(first.countText, "184 msgs")
            // A conversation only an older project lists cannot be ticked, and says why.
            let legacy = null
            let notes = null
            for (let i = 0; i < rows.count; ++i) {
                const row = rows.itemAtIndex(i)
                if (row.title === "Old workspace chat")
                    legacy = row
                if (row.title === "Draft release notes")
                    notes = row
            }
            verify(legacy !== null && notes !== null)
            compare(findChild(legacy, "chatMark").enabled, false)
            compare(legacy.markHelp, "An older Cursor version lists this in a project; delete it in Cursor.")
            compare(notes.countText, "")  // a measured count of 0 has no line

            // The first in the editor's order is selected on load (before sizes were known); then
            // one without messages, then the first again, with tool calls only.
            compare(first.isSelected, false)
            compare(findChild(page.detail, "chooseConversation").visible, false)
            tryCompare(findChild(page.detail, "detailTitle"), "text", "Write unit tests for the cache", 30000)
            mouseClick(findChild(notes, "chatRowButton"))
            tryCompare(findChild(page.detail, "noMessages"), "visible", true, 30000)
            const tags = findChild(page.detail, "detailTags")
            verify(tags.children.length >= 3)
            for (let i = 0; i < rows.count; ++i) {
                if (rows.itemAtIndex(i).title === "Write unit tests for the cache") {
                    rows.positionViewAtIndex(i, ListView.Contain)
                    waitForRendering(rows)
                    mouseClick(findChild(rows.itemAtIndex(i), "chatRowButton"))
                }
            }
            const messages = findChild(page.detail, "messageRows")
            waitForRows(messages, 2)
            compare(findChild(page.detail, "showingLine").visible, false)
            compare(findChild(messages.itemAtIndex(0), "toolName").text, "run_terminal_command")
            compare(findChild(messages.itemAtIndex(0), "messageText").visible, false)
        }
    }
}
