import QtQuick
import QtTest
import Sorvi.Kit
import Sorvi.CodingAgents

// sessionsSupport is a context property of the test runner.
// qmllint disable unqualified

Item {
    id: root
    width: 1080
    height: 760

    Component {
        id: sheetComponent
        AgentSessionsSheet { anchors.fill: parent }
    }
    SignalSpy { id: closeSpy; signalName: "closeRequested" }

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

    TestCase {
        name: "AgentSessionsSheet"
        when: windowShown

        // A case that switched the language and failed halfway leaves none switched.
        function cleanup() { Localization.preference = "english" }

        function makeSheet() {
            const model = sessionsSupport.newSessions()
            const sheet = createTemporaryObject(sheetComponent, root, { model: model })
            closeSpy.target = sheet
            closeSpy.clear()
            sheet.forceActiveFocus()
            tryVerify(() => model.overview.isSummarizing === false, 30000)
            waitForRendering(sheet)
            return sheet
        }

        function test_checkListedMarksTheListedAndKeepsOtherMarks() {
            const sheet = makeSheet()
            const model = sheet.model
            model.toggleMark("/h/.claude/projects/fix-login")
            mouseClick(findChild(sheet, "filterTile1"))
            compare(model.filter, 1)
            compare(model.listedIDs.length, 5)
            mouseClick(findChild(sheet, "checkListed"))
            compare(model.markedCount, 6)
            for (let i = 0; i < model.listedIDs.length; ++i)
                verify(model.row(model.listedIDs[i]).isMarked)
            tryVerify(() => findChild(sheet, "trashBar").visible, 30000)
            compare(findChild(sheet, "chosenText").text, "6 sessions chosen")
        }

        function test_theConfirmationAsksThenTheResultTellsWhatStayed() {
            const sheet = makeSheet()
            const model = sheet.model
            mouseClick(findChild(sheet, "filterTile1"))
            mouseClick(findChild(sheet, "checkListed"))
            mouseClick(findChild(sheet, "trashMarked"))
            tryVerify(() => sheet.confirmation.opened, 30000)
            compare(sheet.confirmation.title, "Move These Sessions to the Trash?")
            verify(sheet.confirmation.message.startsWith("5 sessions, about "))
            verify(sheet.confirmation.message.endsWith(
                ". They can no longer be resumed or viewed in Claude Code; you can restore them from the Trash."))
            compare(sessionsSupport.moves(), 0)
            mouseClick(findChild(sheet.confirmation.contentItem, "confirmSessionsTrash"))
            tryVerify(() => findChild(sheet, "sessionsResult").visible, 30000)
            compare(sessionsSupport.moves(), 1)
            verify(findChild(sheet, "resultHeadline").text.startsWith("Moved 4 sessions to the Trash, about "))
            compare(findChild(sheet, "resultLine").text, "1 stayed: Still in use")
            compare(model.markedCount, 1)  // the one that stayed keeps its mark
            mouseClick(findChild(sheet, "resultOk"))
            verify(!findChild(sheet, "sessionsResult").visible)
        }

        function test_cancelMovesNothing() {
            const sheet = makeSheet()
            sheet.model.toggleMark("/h/.claude/projects/spike")
            mouseClick(findChild(sheet, "trashMarked"))
            tryVerify(() => sheet.confirmation.opened, 30000)
            const before = sessionsSupport.moves()
            mouseClick(findChild(sheet.confirmation.contentItem, "cancelButton"))
            tryVerify(() => !sheet.confirmation.visible, 30000)
            compare(sessionsSupport.moves(), before)
            compare(sheet.model.markedCount, 1)
        }

        // Switching the interface language while the sheet is open shows every text in the new one.
        function test_textsFollowTheLanguageWhileOpen() {
            const sheet = makeSheet()
            const model = sheet.model
            const title = findChild(sheet, "sheetTitle")
            const done = findChild(sheet, "sheetDone")
            const rows = findChild(sheet, "sessionRows")
            compare(title.text, "Claude Code · Session history")
            compare(done.text, "Done")
            model.toggleMark(model.listedIDs[0])
            tryVerify(() => findChild(sheet, "trashBar").visible, 30000)
            compare(findChild(sheet, "chosenText").text, "1 session chosen")
            tryVerify(() => rows.itemAtIndex(0) !== null, 30000)
            const englishSubtitle = rows.itemAtIndex(0).subtitle
            verify(englishSubtitle.indexOf(" ago") >= 0, englishSubtitle)

            Localization.preference = "chinese"
            tryCompare(title, "text", "Claude Code · 会话记录", 30000)
            compare(done.text, "完成")
            compare(findChild(sheet, "chosenText").text, "已选 1 个会话")
            tryVerify(() => rows.itemAtIndex(0).subtitle.indexOf("前") >= 0, 30000, rows.itemAtIndex(0).subtitle)

            Localization.preference = "english"
            tryCompare(title, "text", "Claude Code · Session history", 30000)
            tryCompare(rows.itemAtIndex(0), "subtitle", englishSubtitle, 30000)
        }

        function test_escapeAndDoneClose() {
            const sheet = makeSheet()
            keyClick(Qt.Key_Escape)
            compare(closeSpy.count, 1)
            mouseClick(findChild(sheet, "sheetDone"))
            compare(closeSpy.count, 2)
        }

        function test_rowsSelectAndMarkFromTheKeyboard() {
            const sheet = makeSheet()
            const model = sheet.model
            const rows = findChild(sheet, "sessionRows")
            tryVerify(() => rows.itemAtIndex(1) !== null, 30000)
            const second = rows.itemAtIndex(1)
            const button = findChild(second, "sessionRowButton")
            button.forceActiveFocus()
            keyClick(Qt.Key_Space)
            compare(model.selectedID, model.listedIDs[1])
            verify(button.activeFocus)  // the row keeps its place and the focus
            const mark = findChild(second, "sessionMark")
            mark.forceActiveFocus()
            keyClick(Qt.Key_Space)
            compare(model.markedCount, 1)
            verify(mark.activeFocus)
            keyClick(Qt.Key_Space)
            compare(model.markedCount, 0)
        }

        function test_tabReachesTheControls() {
            const sheet = makeSheet()
            findChild(sheet, "sheetDone").forceActiveFocus()
            const seen = {}
            for (let i = 0; i < 12; ++i) {
                keyClick(Qt.Key_Tab)
                const focused = sheet.Window.activeFocusItem
                verify(focused !== null)
                seen[focused.objectName] = true
            }
            verify(seen["filterTile0"] || seen["filterTile1"] || seen["filterTile2"])
            verify(seen["sessionSearch"])
            verify(seen["checkListed"])
        }
    }
}
