import QtQuick
import QtQuick.Controls.Basic
import QtTest
import Sorvi.Kit

// kitTestSupport is a context property of the test runner.
// qmllint disable unqualified

Item {
    id: root
    width: 800
    height: 600

    readonly property var sampleRows: [
        { path: "/r/a.log", disposition: "allowed", rationale: "userSelected", logicalBytes: 10, allocatedBytes: 4096 },
        { path: "/r/blocked.txt", disposition: "blocked", risk: "protected", logicalBytes: 10, allocatedBytes: 4096 },
        { path: "/r/c.tmp", disposition: "notEvaluated", risk: "review", logicalBytes: 10, allocatedBytes: 4096 },
        { path: "/r/d.cache", kind: "directory", disposition: "allowed", rationale: "regenerableData", logicalBytes: 10, allocatedBytes: 8192 },
        { path: "/r/link", kind: "symbolicLink", disposition: "allowed", rationale: "userSelected", logicalBytes: 10 }
    ]

    Component {
        id: panelComponent
        Item {
            property alias model: reviewModel
            property alias panel: reviewPanel
            width: 600
            height: 400
            ReviewListModel { id: reviewModel; english: true; homePath: "/r" }
            ReviewPanel { id: reviewPanel; anchors.fill: parent; reviewModel: reviewModel }
            TooltipHost { anchors.fill: parent; z: 10 }
        }
    }
    Component { id: sheetComponent; ProtectionListSheet { service: kitTestSupport.protectionList } }
    Component {
        id: tipComponent
        Item {
            property alias target: target
            property alias host: host
            width: 600
            height: 400
            Rectangle {
                id: target
                x: 560
                y: 370
                width: 30
                height: 20
                SorviTooltip { text: "A tip that is long enough to wrap onto a second line at this width"; maxWidth: 160 }
            }
            TooltipHost { id: host; anchors.fill: parent; z: 10 }
        }
    }
    Component {
        id: modalPopupComponent
        Popup { modal: true; width: 100; height: 60; parent: Overlay.overlay }
    }
    Component {
        id: sheetItemComponent
        Rectangle { readonly property bool kitModalSheet: true; anchors.fill: parent; color: "transparent" }
    }
    Component { id: inputComponent; TextInput { width: 100; height: 20; text: "typing" } }
    Component { id: buttonComponent; ActionButton { property int presses: 0; text: "Select All"; onClicked: ++presses } }
    Component { id: spyComponent; SignalSpy {} }
    Component {
        id: sectionComponent
        FileReviewSection {
            width: 700
            listHeight: 250
            title: "Downloads"
            subtitle: "Files"
            destructiveTitle: "Move to Trash"
            selectionDetail: "1 MB"
            reviewModel: ReviewListModel { english: true }
        }
    }

    SignalSpy { id: toggleSpy; signalName: "toggleRequested" }
    SignalSpy { id: previewSpy; signalName: "previewRequested" }
    SignalSpy { id: revealSpy; signalName: "revealRequested" }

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
        name: "ReviewPanel"
        when: windowShown

        function makePanel(rows) {
            const host = createTemporaryObject(panelComponent, root)
            host.model.rows = rows
            toggleSpy.target = host.model
            previewSpy.target = host.model
            revealSpy.target = host.model
            toggleSpy.clear()
            previewSpy.clear()
            revealSpy.clear()
            waitForRendering(host)
            return host
        }
        function rowItem(host, index) {
            let found = null
            tryVerify(() => (found = findChild(host.panel.contentItem, "reviewRow-" + index)) !== null, 30000)
            return found
        }

        function test_clickTogglesOnlySelectableRows() {
            const host = makePanel(root.sampleRows)
            const cases = [
                { row: 0, toggles: true },   // allowed
                { row: 1, toggles: false },  // blocked
                { row: 2, toggles: false },  // not evaluated
                { row: 3, toggles: true }    // allowed folder
            ]
            for (const c of cases) {
                toggleSpy.clear()
                const area = findChild(rowItem(host, c.row), "rowArea")
                mouseClick(area, area.width / 2, area.height / 2)
                compare(toggleSpy.count, c.toggles ? 1 : 0, "row " + c.row)
                if (c.toggles)
                    compare(toggleSpy.signalArguments[0][0], root.sampleRows[c.row].path)
            }
            // A tick in the mark column is a row click too.
            toggleSpy.clear()
            const mark = findChild(rowItem(host, 0), "mark")
            mouseClick(mark)
            compare(toggleSpy.count, 1)
        }

        function test_rowButtonsPassTheProtectionFlag() {
            const host = makePanel(root.sampleRows)
            const blocked = rowItem(host, 1)
            verify(!findChild(blocked, "quickLookButton").enabled)
            verify(findChild(blocked, "revealButton").enabled)
            mouseClick(findChild(blocked, "revealButton"))
            compare(revealSpy.count, 1)
            compare(revealSpy.signalArguments[0][0], "/r/blocked.txt")

            const open = rowItem(host, 2)
            verify(findChild(open, "quickLookButton").enabled)
            mouseClick(findChild(open, "quickLookButton"))
            compare(previewSpy.count, 1)
            compare(previewSpy.signalArguments[0][0], "/r/c.tmp")
            compare(previewSpy.signalArguments[0][1], false)
            compare(findChild(open, "reason").visible, false)
            compare(findChild(blocked, "reason").text, "Protected — cannot clean")
        }

        function test_contextMenuEntries() {
            const host = makePanel(root.sampleRows)
            const cases = [{ row: 0, quickLook: true }, { row: 1, quickLook: false }, { row: 4, quickLook: false }]
            for (const c of cases) {
                const row = rowItem(host, c.row)
                const area = findChild(row, "rowArea")
                mouseClick(area, 40, area.height / 2, Qt.RightButton)
                const menu = findChild(row, "contextMenu")
                tryVerify(() => menu.opened, 30000, "menu of row " + c.row)
                compare(menu.itemAt(0).enabled, c.quickLook, "Quick Look of row " + c.row)
                compare(menu.itemAt(1).enabled, true)
                compare(menu.itemAt(1).text, "Show in File Manager")
                menu.itemAt(1).triggered()
                menu.close()
                tryVerify(() => !menu.visible, 30000)
            }
            compare(revealSpy.count, 3)
            compare(toggleSpy.count, 0)
        }

        function test_keyboardHighlightToggleAndPreview() {
            const host = makePanel(root.sampleRows)
            tryVerify(() => host.Window.active, 30000)
            const model = host.model
            keyClick(Qt.Key_Down)
            compare(model.highlightedPath, "/r/a.log")
            keyClick(Qt.Key_Down)
            compare(model.highlightedPath, "/r/blocked.txt")
            keyClick(Qt.Key_Space)                  // blocked: no toggle
            compare(toggleSpy.count, 0)
            keyClick(Qt.Key_Up)
            keyClick(Qt.Key_Space)
            compare(toggleSpy.count, 1)
            compare(toggleSpy.signalArguments[0][0], "/r/a.log")
            keyClick(Qt.Key_Down, Qt.ShiftModifier)  // extra modifiers pass on
            compare(model.highlightedPath, "/r/a.log")
            keyClick(Qt.Key_Up)                      // first row stays
            compare(model.highlightedPath, "/r/a.log")
            for (let i = 0; i < 6; ++i)
                keyClick(Qt.Key_Down)                // last row stays
            compare(model.highlightedPath, "/r/link")
            for (let i = 0; i < 4; ++i)
                keyClick(Qt.Key_Up)
            compare(model.highlightedPath, "/r/a.log")
            keyClick(Qt.Key_Y, Qt.ControlModifier)
            compare(previewSpy.count, 1)
            compare(previewSpy.signalArguments[0][0], "/r/a.log")
            compare(previewSpy.signalArguments[0][1], false)
            keyClick(Qt.Key_Escape)
            compare(model.highlightedPath, "")
            keyClick(Qt.Key_Up)                      // no highlight: Up takes the last row
            compare(model.highlightedPath, "/r/link")
            keyClick(Qt.Key_Y, Qt.ControlModifier)   // protected: still asked, flagged
            compare(previewSpy.signalArguments[1][0], "/r/link")
            compare(previewSpy.signalArguments[1][1], true)
            compare(rowItem(host, 4).highlighted, true)

            // New rows without the highlighted path drop the highlight; with it, keep it.
            model.rows = root.sampleRows.slice(0, 2)
            compare(model.highlightedPath, "")
            keyClick(Qt.Key_Down)
            model.rows = root.sampleRows.slice().reverse()
            compare(model.highlightedPath, "/r/a.log")
            compare(model.highlightedRow, 4)
        }

        // While a sheet or dialog is attached, the list beneath takes no key: Space and the
        // arrows would change the selection the sheet is about to act on.
        function test_keysBehindASheetOrDialogLeaveTheListAlone() {
            const host = makePanel(root.sampleRows)
            tryVerify(() => host.Window.active, 30000)
            keyClick(Qt.Key_Down)
            compare(host.model.highlightedPath, "/r/a.log")
            const sheets = [
                { name: "modal popup", make: () => { const p = createTemporaryObject(modalPopupComponent, host); p.open(); tryVerify(() => p.opened, 30000); return p } },
                { name: "sheet item", make: () => createTemporaryObject(sheetItemComponent, host) }
            ]
            for (const sheet of sheets) {
                const shown = sheet.make()
                keyClick(Qt.Key_Space)
                keyClick(Qt.Key_Down)
                keyClick(Qt.Key_Space)
                compare(toggleSpy.count, 0, sheet.name)
                compare(host.model.highlightedPath, "/r/a.log", sheet.name)
                if (shown.close) {
                    shown.close()
                    tryVerify(() => !shown.visible, 30000)
                } else {
                    shown.visible = false
                }
                host.forceActiveFocus()
                keyClick(Qt.Key_Space)
                compare(toggleSpy.count, 1, sheet.name + " closed")
                toggleSpy.clear()
            }
        }

        // One Space rule: the focus ring says what Space does. A button that shows its ring
        // (it came there by Tab) takes Space; one focused without a ring (by a click) does not,
        // the highlighted row toggles; the arrows take the focus off a button.
        function test_spaceGoesWhereTheFocusRingIs() {
            const host = makePanel(root.sampleRows)
            tryVerify(() => host.Window.active, 30000)
            const button = createTemporaryObject(buttonComponent, host)
            keyClick(Qt.Key_Down)
            compare(host.model.highlightedPath, "/r/a.log")
            button.forceActiveFocus(Qt.TabFocusReason)
            verify(button.visualFocus)
            keyClick(Qt.Key_Space)
            compare([button.presses, toggleSpy.count], [1, 0], "the ringed button pressed")
            keyClick(Qt.Key_Down)
            keyClick(Qt.Key_Up)
            verify(!button.activeFocus, "the arrows took the focus off the button")
            keyClick(Qt.Key_Space)
            compare([button.presses, toggleSpy.count], [1, 1], "the highlighted row toggled")
            compare(toggleSpy.signalArguments[0][0], "/r/a.log")
            button.forceActiveFocus(Qt.OtherFocusReason)
            verify(!button.visualFocus)
            keyClick(Qt.Key_Space)
            compare([button.presses, toggleSpy.count], [1, 2], "a button without its ring leaves Space to the row")
        }

        function test_textFieldKeepsItsKeys() {
            const host = makePanel(root.sampleRows)
            tryVerify(() => host.Window.active, 30000)
            const input = createTemporaryObject(inputComponent, host)
            input.forceActiveFocus()
            keyClick(Qt.Key_Down)
            keyClick(Qt.Key_Space)
            compare(host.model.highlightedPath, "")
            compare(toggleSpy.count, 0)
            input.focus = false
            host.forceActiveFocus()
            keyClick(Qt.Key_Down)
            compare(host.model.highlightedPath, "/r/a.log")
        }

        function test_tipIsPlacedInsideTheWindowAndHidesWithItsViewOrPage() {
            const item = createTemporaryObject(tipComponent, root)
            mouseMove(item.target, 10, 10)
            tryVerify(() => TooltipStore.active, 30000)
            const chrome = findChild(item.host, "tooltipChrome")
            waitForRendering(item)
            // Near the bottom-right corner: above the anchor and 8 from the right edge.
            verify(chrome.y + chrome.height <= item.target.y, "above: " + chrome.y)
            compare(chrome.x + chrome.width, item.width - 8)
            verify(findChild(item.host, "tooltipText").lineCount >= 2)

            item.target.visible = false
            tryVerify(() => !TooltipStore.active, 30000)
            item.target.visible = true
            mouseMove(item, 5, 5)
            mouseMove(item.target, 10, 10)
            tryVerify(() => TooltipStore.active, 30000)
            item.host.pageKey = "another page"
            verify(!TooltipStore.active)
        }

        function test_highlightScrollsIntoViewBuildingOnlyVisibleRows() {
            const rows = []
            for (let i = 0; i < 400; ++i)
                rows.push({ path: "/r/file-" + i, disposition: "allowed", rationale: "userSelected", logicalBytes: i })
            const host = makePanel(rows)
            tryVerify(() => host.Window.active, 30000)
            verify(host.panel.contentY === 0)
            keyClick(Qt.Key_Up)  // the last row
            compare(host.model.highlightedRow, 399)
            tryVerify(() => host.panel.contentY > 0, 30000)
            const last = rowItem(host, 399)
            const top = last.mapToItem(host.panel, 0, 0).y
            verify(top >= 0 && top + last.height <= host.panel.height + 0.5, "last row visible at " + top)
            let built = 0
            const kids = host.panel.contentItem.children
            for (let i = 0; i < kids.length; ++i)
                if (String(kids[i].objectName).startsWith("reviewRow-") && kids[i].visible)
                    ++built
            verify(built < 40, "built " + built + " rows")
        }

        function test_selectionCountsOnlyCurrentSelectableRows() {
            const host = makePanel(root.sampleRows)
            const model = host.model
            // A symbolic link is never removable, whatever it was offered as.
            model.selectedPaths = ["/r/a.log", "/r/blocked.txt", "/r/gone"]
            compare(model.selectableCount, 2)
            compare(model.selectedCount, 1)
            compare(model.committedPaths(), ["/r/a.log"])
            verify(!model.allSelected)
            model.selectedPaths = ["/r/a.log", "/r/d.cache", "/r/gone"]
            verify(model.allSelected)
            compare(findChild(rowItem(host, 0), "mark").isOn, true)
            compare(findChild(rowItem(host, 1), "mark").isEnabled, false)
        }

        function test_sectionCountsSelectableRowsAndOffersClearAll() {
            const section = createTemporaryObject(sectionComponent, root)
            section.reviewModel.rows = root.sampleRows
            section.reviewModel.selectedPaths = ["/r/a.log", "/r/stale-from-an-earlier-scan"]
            const bar = findChild(section, "batchBar")
            compare(bar.selectedCount, 1)
            compare(bar.totalCount, 2)
            compare(findChild(bar, "selectButton").text, "Select All")
            verify(!findChild(section, "receiptBanner").visible)
            section.reviewModel.selectedPaths = ["/r/a.log", "/r/d.cache", "/r/blocked.txt"]
            compare(bar.selectedCount, 2)
            compare(findChild(bar, "selectButton").text, "Clear All")
            const toggles = createTemporaryObject(spyComponent, root, { target: section, signalName: "toggleRequested" })
            section.reviewModel.activate(3)
            compare(toggles.count, 1)
            compare(toggles.signalArguments[0][0], "/r/d.cache")
            section.fixtureReceipt = { requestedCount: 1, succeededCount: 1, skippedCount: 0, failedCount: 0, destination: "trash", itemReceipts: [] }
            verify(findChild(section, "receiptBanner").visible)
        }

        function test_tooltipShowsOnHoverAndHidesWhenLeftOrGone() {
            const host = makePanel(root.sampleRows)
            const button = findChild(rowItem(host, 0), "revealButton")
            mouseMove(button, button.width / 2, button.height / 2)
            tryVerify(() => TooltipStore.active, 30000)
            compare(TooltipStore.text, "Show in File Manager")
            const first = TooltipStore.token
            mouseMove(host, 5, host.height - 5)
            tryVerify(() => !TooltipStore.active, 30000)

            // Another tip replaces the first; a late hide of the first changes nothing.
            mouseMove(button, button.width / 2, button.height / 2)
            tryVerify(() => TooltipStore.active, 30000)
            TooltipStore.hide(first)
            verify(TooltipStore.active)
            // The view going away takes its tip with it.
            host.model.rows = []
            tryVerify(() => !TooltipStore.active, 30000)
        }
    }

    Component { id: folderRowComponent; FolderPathPickerRow { width: 600; chooseTitle: "Choose" } }

    TestCase {
        name: "FolderPathPickerRow"
        when: windowShown

        // The folder reads from the home folder on when it lies there; elsewhere as it is.
        function test_theFolderIsShownFromTheHomeOn() {
            const cases = [["/home/u/Downloads/sub", "/home/u", "~/Downloads/sub"],
                           ["/home/u", "/home/u/", "~"],
                           ["/home/user2/Downloads", "/home/u", "/home/user2/Downloads"],
                           ["/srv/data", "", "/srv/data"]]
            for (const [path, home, shown] of cases) {
                const row = createTemporaryObject(folderRowComponent, root, { path: path, homePath: home })
                compare(findChild(row, "pathText").text, shown, path)
            }
        }
    }

    TestCase {
        name: "ProtectionListSheet"
        when: windowShown

        function listPath(home) { return home + "/.config/sorvi/whitelist" }

        function test_loadsDefaultsAndSavesTheEditedList() {
            const home = kitTestSupport.makeTempHome()
            const sheet = createTemporaryObject(sheetComponent, root, { homePath: home })
            sheet.editor.load()
            // The defaults read as the places they protect on this computer, from the home on;
            // none as a Mac location.
            verify(sheet.editor.text.indexOf("~/.cache/huggingface*") >= 0, sheet.editor.text)
            verify(sheet.editor.text.indexOf("~/.cache/JetBrains*") >= 0, sheet.editor.text)
            verify(sheet.editor.text.indexOf("Library/") < 0, sheet.editor.text)
            verify(sheet.editor.text.indexOf("$HOME") < 0, sheet.editor.text)
            // Entries for macOS's own programs and files protect nothing here and are not shown.
            verify(sheet.editor.text.indexOf("com.apple") < 0, sheet.editor.text)
            verify(sheet.editor.text.indexOf("FINDER_METADATA") < 0, sheet.editor.text)
            compare(findChild(sheet, "unreadableWarning").visible, false)
            const dismissed = createTemporaryObject(spyComponent, root, { target: sheet, signalName: "dismissRequested" })
            // Keep every default, add one pattern with surrounding blanks and an empty line.
            sheet.editor.text = sheet.editor.text + "\n\n   ~/Keep Me  \n#note"
            mouseClick(findChild(sheet, "saveButton"))
            compare(dismissed.count, 1)
            const written = kitTestSupport.readFile(listPath(home))
            verify(written.startsWith("# Sorvi Whitelist - Protected paths won't be deleted\n# Add one path or pattern per line to keep it safe.\n\n"))
            verify(written.endsWith("\n~/Keep Me\n#note\n"), written)
            // The list keeps its patterns as written, the unseen ones too, ahead of the new lines.
            verify(written.indexOf("\n$HOME/.cache/huggingface*\n") > 0, written)
            verify(written.indexOf("\nFINDER_METADATA\n") > 0, written)
            verify(written.indexOf("\n$HOME/Library/Caches/com.apple.finder\n") > 0, written)
        }

        function test_restoreDefaultsThenCancelWritesNothing() {
            const home = kitTestSupport.makeTempHome()
            const sheet = createTemporaryObject(sheetComponent, root, { homePath: home })
            sheet.editor.text = "only/this"
            mouseClick(findChild(sheet, "restoreDefaultsButton"))
            verify(sheet.editor.text.indexOf("~/.m2/repository/*") >= 0)
            mouseClick(findChild(sheet, "cancelButton"))
            compare(kitTestSupport.readFile(listPath(home)), undefined)
        }

        function test_emptyOrReducedListAsksFirst() {
            const home = kitTestSupport.makeTempHome()
            const sheet = createTemporaryObject(sheetComponent, root, { homePath: home })
            sheet.editor.text = "  \n \n"
            mouseClick(findChild(sheet, "saveButton"))
            verify(findChild(sheet, "confirmation").visible)
            compare(kitTestSupport.readFile(listPath(home)), undefined)
            waitForRendering(sheet.contentItem)
            mouseClick(findChild(sheet, "keepEditingButton"))
            verify(!findChild(sheet, "confirmation").visible)

            sheet.editor.text = "/only/mine"
            mouseClick(findChild(sheet, "saveButton"))
            verify(sheet.editor.confirmation.indexOf("default") >= 0)
            compare(kitTestSupport.readFile(listPath(home)), undefined)
            waitForRendering(sheet.contentItem)
            mouseClick(findChild(sheet, "confirmSaveButton"))
            compare(sheet.editor.errorMessage, "")
            const saved = kitTestSupport.readFile(listPath(home))
            verify(saved.indexOf("\n/only/mine\n") > 0, saved)
            verify(saved.indexOf("$HOME/.m2/repository/*") < 0, saved)
        }

        function test_unreadableLegacyFileIsNamedAndBlocksEmptySave() {
            const home = kitTestSupport.makeTempHome()
            verify(kitTestSupport.writeFile(home + "/.config/quarn/whitelist", "ok\n\xff\xfe bad"))
            const sheet = createTemporaryObject(sheetComponent, root, { homePath: home })
            const warning = findChild(sheet, "unreadableWarning")
            verify(warning.visible)
            verify(warning.text.indexOf("(~/.config/quarn/whitelist)") > 0, warning.text)
            compare(sheet.editor.text, "")
            verify(!findChild(sheet, "saveButton").enabled)
            sheet.editor.text = "   \n"
            verify(!findChild(sheet, "saveButton").enabled)
            mouseClick(findChild(sheet, "restoreDefaultsButton"))
            verify(findChild(sheet, "saveButton").enabled)
            mouseClick(findChild(sheet, "saveButton"))
            verify(kitTestSupport.readFile(listPath(home)).indexOf("$HOME/.cache/huggingface*") > 0)
        }
    }
}
