import QtQuick
import QtTest
import Sorvi.Kit
import Sorvi.Market
import "../../../../ui-kit/tests/SheetKeyboard.js" as SheetKeyboard

Item {
    id: root
    width: 1100
    height: 1600

    Component { id: modelDouble; MarketModelDouble {} }
    Component { id: marketPage; MarketPage { width: root.width; height: root.height } }
    Component { id: picker; PluginOnboardingView { width: root.width; height: root.height } }
    Component { id: promptSheet; PluginInstallPromptSheet {} }
    Component { id: upgradeNotice; PluginUpgradeNotice {} }
    // A control beneath a sheet, counting the clicks that reach it.
    Component {
        id: beneath
        MouseArea {
            property int clicks: 0
            anchors.fill: parent
            acceptedButtons: Qt.LeftButton | Qt.RightButton
            onClicked: clicks += 1
        }
    }
    Component { id: spy; SignalSpy {} }
    // A control that held the focus before a sheet the window shows by itself.
    Component { id: focusHolder; ActionButton { text: "Before" } }
    Component { id: updateSheet; UpdateProgressSheet {} }
    Component {
        id: updateModel
        QtObject {
            id: updateDouble
            // One stand-in plays every part of the application model.
            readonly property QtObject navigation: updateDouble
            readonly property QtObject status: updateDouble
            readonly property QtObject settings: updateDouble
            readonly property QtObject updates: updateDouble
            property var updateSheet: ({})
            property var ran: []
            function runUpdateSheetAction(action) { ran = ran.concat([action]) }
        }
    }

    TestCase {
        id: tc
        name: "Market"
        when: windowShown

        function plugin(id, zh, en, category, recommended, hasPage) {
            return { id: id, name: { zh: zh, en: en }, summary: { zh: zh + "的说明", en: "What " + en + " does." },
                     icon: "sparkles", category: category, recommended: recommended, hasPage: hasPage,
                     disclosure: { reads: [{ zh: "你的文件夹", en: "Your folders" }], changes: ["movesToTrash"],
                                   background: null, storedData: null, network: null } }
        }

        // The built-in catalogue in the registry's order.
        function catalogue() {
            return [
                plugin("smartClean", "智能清理", "Smart Clean", "clean", true, true),
                plugin("categoryCleanup", "分类清理", "Category Cleanup", "clean", false, true),
                plugin("projectCleanup", "项目瘦身", "Project Cleanup", "clean", false, true),
                plugin("installers", "安装包清理", "Installer Cleanup", "clean", false, true),
                plugin("duplicates", "重复文件", "Duplicates", "clean", false, true),
                plugin("iCloudCleanup", "iCloud 清理", "iCloud Cleanup", "clean", false, true),
                plugin("photoCleanup", "照片清理", "Photo Cleanup", "clean", false, true),
                plugin("codingAgents", "编程助手清理", "Coding Agents", "clean", false, true),
                plugin("storageAnalysis", "空间分析", "Storage Analysis", "analyze", true, true),
                plugin("storageHistory", "空间变化", "Space History", "analyze", false, true),
                plugin("uninstall", "卸载应用", "Uninstall Apps", "apps", true, true),
                plugin("optimize", "优化", "Optimize", "apps", false, true),
                plugin("notchOverview", "刘海概览", "Notch Overview", "apps", false, false),
            ]
        }

        function findChild(item, name) {
            if (!item)
                return null
            if (item.objectName === name)
                return item
            const lists = [item.children || []]
            if (item.contentItem && item.contentItem !== item)
                lists.push([item.contentItem])
            for (const list of lists) {
                for (let i = 0; i < list.length; ++i) {
                    const found = findChild(list[i], name)
                    if (found)
                        return found
                }
            }
            return null
        }

        function makeModel(installed) {
            const model = modelDouble.createObject(root)
            model.marketPlugins = catalogue()
            model.installedPlugins = installed || []
            return model
        }

        function makeMarket(installed) {
            const model = makeModel(installed)
            const page = createTemporaryObject(marketPage, root, { appModel: model })
            waitForRendering(page)
            return { page: page, model: model }
        }

        // The page's sheets cover the window, above everything.
        function sheetOf(page, loaderName) {
            const loader = findChild(root.Window.window.contentItem, loaderName)
            return loader && loader.active ? loader.item : null
        }

        // A point of the window outside the sheet's panel that lies over the first card.
        function pointOutsidePanel(page, sheet) {
            const card = findChild(page, "card-smartClean")
            const p = card.mapToItem(sheet.contentItem, 20, 20)
            const panel = sheet.panel
            verify(p.x < panel.x || p.y < panel.y || p.x > panel.x + panel.width || p.y > panel.y + panel.height,
                   "the card must lie outside the panel")
            return p
        }

        function init() {
            Localization.preference = "english"
        }

        function test_sectionsSearchAndCount() {
            const s = makeMarket(["smartClean", "duplicates", "notchOverview"])
            compare(findChild(s.page, "installedCount").text, "3 of 13 installed")
            verify(findChild(s.page, "marketSection-clean") !== null)
            verify(findChild(s.page, "marketSection-apps") !== null)
            compare(findChild(s.page, "marketFilter").options.map(o => o.title), ["All", "Cleanup", "Analysis", "Apps & System"])
            s.page.query = "HISTORY"
            waitForRendering(s.page)
            compare(s.page.sections.length, 1)
            compare(s.page.sections[0].plugins.map(p => p.id), ["storageHistory"])
            s.page.query = "nothing like this"
            verify(findChild(s.page, "marketEmpty").visible)
            Localization.preference = "chinese"
            compare(findChild(s.page, "installedCount").text, "已安装 3 / 13")
        }

        function test_cardButtonsInstallAndAskBeforeRemoving() {
            const s = makeMarket(["smartClean"])
            const card = findChild(s.page, "card-duplicates")
            mouseMove(card, 40, 40)
            tryCompare(card, "hovered", true, 30000)
            mouseClick(findChild(card, "cardButton"))
            compare(s.model.calls, ["install:duplicates"])
            verify(s.page.isInstalled("duplicates"))
            // Remove never happens at once: the removal sheet asks first.
            wait(Qt.styleHints.mouseDoubleClickInterval + 50)
            mouseClick(findChild(card, "cardButton"))
            compare(s.page.removal.id, "duplicates")
            compare(s.model.calls.length, 1)
            // A click elsewhere on the card opens its details.
            s.page.removal = null
            wait(0)  // the sheet goes away when the loader lets it go
            mouseClick(card, 5, card.height - 5)
            compare(s.model.marketDetail, "duplicates")
        }

        function test_outsideClickCancelsAndTheControlBeneathDoesNotReact() {
            const s = makeMarket(["smartClean"])
            // Detail sheet: left and right clicks outside close it; the card beneath stays untouched.
            for (const button of [Qt.LeftButton, Qt.RightButton]) {
                s.model.marketDetail = "duplicates"
                const sheet = sheetOf(s.page, "detailSheetLoader")
                verify(sheet !== null)
                const p = pointOutsidePanel(s.page, sheet)
                mouseClick(sheet.contentItem, p.x, p.y, button)
                compare(s.model.marketDetail, "", "the sheet's close action ran")
                compare(s.page.removal, null)
            }
            // Removal sheet: an outside click cancels and removes nothing.
            s.page.removal = s.page.plugins[0]
            const removal = sheetOf(s.page, "removalSheetLoader")
            const q = pointOutsidePanel(s.page, removal)
            mouseClick(removal.contentItem, q.x, q.y)
            compare(s.page.removal, null)
            compare(s.model.calls, [])
            compare(s.model.marketDetail, "", "the card beneath did not open its details")

            // Install prompt over a control: the control beneath never sees the click.
            const control = createTemporaryObject(beneath, root)
            const prompt = createTemporaryObject(promptSheet, root, { plugin: s.page.plugins[9] })
            const cancelled = createTemporaryObject(spy, root, { target: prompt, signalName: "cancelRequested" })
            mouseClick(prompt.contentItem, 10, 10)
            mouseClick(prompt.contentItem, 10, 10, Qt.RightButton)
            compare(cancelled.count, 2)
            compare(control.clicks, 0)
            // Clicks inside the panel do not cancel.
            mouseClick(prompt.panel, 5, 5)
            compare(cancelled.count, 2)
            prompt.destroy()
            wait(0)
            mouseClick(root, 10, 10)
            compare(control.clicks, 1, "after the sheet closes clicks reach the control again")
        }

        // Every market sheet holds the keyboard: Tab stays inside, keys reach nothing behind,
        // Escape (or its own button) closes it and the focus goes back to where it was.
        function test_everySheetHoldsTheKeyboard() {
            const s = makeMarket(["smartClean"])
            const behind = () => JSON.stringify([s.model.calls, s.model.selection, s.page.query])
            // Detail: Return on a card opens it; Escape closes it; the card has the focus again.
            const card = findChild(s.page, "card-duplicates")
            card.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Return)
            compare(s.model.marketDetail, "duplicates")
            SheetKeyboard.holdsKeyboard(tc, sheetOf(s.page, "detailSheetLoader"), card, behind,
                                        { closed: () => s.model.marketDetail === "" })
            // The detail of an installed feature without a page of its own (its only way out is
            // Done): Escape closes it too, and the ring goes back to its card.
            s.model.installedPlugins = ["smartClean", "notchOverview"]
            const pageless = findChild(s.page, "card-notchOverview")
            pageless.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Return)
            compare(s.model.marketDetail, "notchOverview")
            const pagelessSheet = sheetOf(s.page, "detailSheetLoader")
            verify(findChild(pagelessSheet, "detail-close") === pagelessSheet.cancelButton, "Done is Escape's button")
            SheetKeyboard.holdsKeyboard(tc, pagelessSheet, pageless, behind,
                                        { closed: () => s.model.marketDetail === "" })
            compare(s.model.calls, [])
            // Removal: Space on an installed feature's card asks first.
            const installed = findChild(s.page, "card-smartClean")
            installed.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Space)
            verify(s.page.removal !== null)
            SheetKeyboard.holdsKeyboard(tc, sheetOf(s.page, "removalSheetLoader"), installed, behind,
                                        { closed: () => s.page.removal === null })
            compare(s.model.calls, [])
            // The window's own sheets: the install prompt (Escape cancels) and the upgrade notice
            // (Escape presses its OK), each over the control that had the focus.
            const holder = createTemporaryObject(focusHolder, root)
            holder.forceActiveFocus(Qt.TabFocusReason)
            const prompt = createTemporaryObject(promptSheet, root, { plugin: s.page.plugins[9] })
            prompt.cancelRequested.connect(() => prompt.close())
            SheetKeyboard.holdsKeyboard(tc, prompt, holder, behind)
            s.model.upgradeNoticeKept = ["smartClean"]
            const notice = createTemporaryObject(upgradeNotice, root, { appModel: s.model })
            // The model's dismissal closes it in the window; here the test closes it after.
            const closeNotice = () => notice.close()
            s.model.callsChanged.connect(closeNotice)
            SheetKeyboard.holdsKeyboard(tc, notice, holder, () => "", { closed: () => !notice.visible })
            s.model.callsChanged.disconnect(closeNotice)
            compare(s.model.calls, ["dismissUpgradeNotice"])
        }

        function test_returnAndEscapeOnTheDetailSheet() {
            // Not installed: Return installs and the sheet stays open; Escape closes.
            let s = makeMarket([])
            s.model.marketDetail = "storageHistory"
            keyClick(Qt.Key_Return)
            compare(s.model.calls, ["install:storageHistory"])
            compare(s.model.marketDetail, "storageHistory")
            verify(findChild(sheetOf(s.page, "detailSheetLoader"), "detail-open") !== null, "now installed: Open")
            keyClick(Qt.Key_Escape)
            compare(s.model.marketDetail, "")

            // Installed page feature: Return opens its page.
            s.model.marketDetail = "duplicates"
            s.model.installedPlugins = ["duplicates"]
            keyClick(Qt.Key_Return)
            compare(s.model.calls[1], "open:plugin:duplicates")
            compare(s.model.marketDetail, "")

            // Installed page-less feature: its settings, and Done on Return and on Escape.
            s.model.settingsSections = { notchOverview: { component: Qt.resolvedUrl("FeatureSettingsDouble.qml"), model: null } }
            s.model.installedPlugins = ["notchOverview"]
            s.model.marketDetail = "notchOverview"
            const sheet = sheetOf(s.page, "detailSheetLoader")
            compare(sheet.sheetWidth, 540)
            verify(findChild(sheet, "detailSettings").visible)
            keyClick(Qt.Key_Escape)
            compare(s.model.marketDetail, "")
            s.model.marketDetail = "notchOverview"
            keyClick(Qt.Key_Return)
            compare(s.model.marketDetail, "")
            // Remove from the sheet goes through the removal sheet.
            s.model.marketDetail = "notchOverview"
            mouseClick(findChild(sheetOf(s.page, "detailSheetLoader"), "detail-remove"))
            compare(s.model.marketDetail, "")
            compare(s.page.removal.id, "notchOverview")
        }

        function test_returnAndEscapeOnTheOtherSheets() {
            const s = makeMarket(["smartClean"])
            // Removal: it opens on Cancel, so Return cancels and never removes; so does Escape.
            for (const key of [Qt.Key_Return, Qt.Key_Escape]) {
                s.page.removal = s.page.plugins[0]
                tryVerify(() => findChild(sheetOf(s.page, "removalSheetLoader"), "removal-cancel").activeFocus, 30000)
                keyClick(key)
                compare(s.page.removal, null)
                compare(s.model.calls, [])
            }

            // Install prompt: it opens on Cancel, so Return cancels and never installs; so does
            // Escape.
            const prompt = createTemporaryObject(promptSheet, root, { plugin: s.page.plugins[9] })
            const cancelled = createTemporaryObject(spy, root, { target: prompt, signalName: "cancelRequested" })
            const installed = createTemporaryObject(spy, root, { target: prompt, signalName: "installRequested" })
            compare(findChild(prompt, "promptTitle").text, "Space History is not installed")
            keyClick(Qt.Key_Return)
            compare([installed.count, cancelled.count], [0, 1])
            keyClick(Qt.Key_Escape)
            compare([installed.count, cancelled.count], [0, 2])
            prompt.destroy()
            wait(0)

            // Upgrade notice: Return presses OK (the page stays); so does Escape.
            s.model.upgradeNoticeKept = ["storageAnalysis", "smartClean", "gone"]
            const notice = createTemporaryObject(upgradeNotice, root, { appModel: s.model })
            compare(findChild(notice, "keptCountLine").text, "The 2 features you used are still installed:")
            keyClick(Qt.Key_Escape)
            compare(s.model.calls, ["dismissUpgradeNotice"])
            keyClick(Qt.Key_Return)
            compare(s.model.calls, ["dismissUpgradeNotice", "dismissUpgradeNotice"])
            compare(s.model.selection, "overview")
            notice.destroy()
            wait(0)
            // Open Feature Market ends the notice and then shows the market.
            const again = createTemporaryObject(upgradeNotice, root, { appModel: s.model })
            mouseClick(findChild(again, "notice-openMarket"))
            compare(s.model.calls, ["dismissUpgradeNotice", "dismissUpgradeNotice", "dismissUpgradeNotice"])
            compare(s.model.selection, "market")
        }

        function test_removalRefusedWhileThePluginsTaskRuns() {
            const s = makeMarket(["smartClean", "duplicates"])
            s.model.runningPlugin = "smartClean"
            s.page.removal = s.page.plugins[0]
            const sheet = sheetOf(s.page, "removalSheetLoader")
            compare(findChild(sheet, "removalTitle").text, "Remove Smart Clean?")
            // The box starts unticked; a click on its label ticks it.
            verify(!sheet.deleteData)
            mouseClick(findChild(sheet, "deleteDataLabel"))
            verify(sheet.deleteData)
            const removeButton = findChild(sheet, "removal-remove")
            // Two quick clicks in a row would be taken for a double click.
            wait(Qt.styleHints.mouseDoubleClickInterval + 50)
            mouseClick(removeButton)
            compare(s.model.calls, ["uninstall:smartClean:true"])
            compare(s.page.removal, null, "the sheet closes before the model decides")
            verify(s.page.isInstalled("smartClean"))
            compare(s.model.alertMessage, "This feature is running a task. You can remove it when the task finishes.")

            // Another plugin is removed, data kept by default; ticking twice keeps it too.
            s.page.removal = s.page.plugins[4]
            const again = sheetOf(s.page, "removalSheetLoader")
            verify(!again.deleteData, "every removal starts with data kept")
            mouseClick(findChild(again, "deleteDataRow"))
            wait(Qt.styleHints.mouseDoubleClickInterval + 50)
            mouseClick(findChild(again, "deleteDataRow"))
            verify(!again.deleteData)
            wait(Qt.styleHints.mouseDoubleClickInterval + 50)
            mouseClick(findChild(again, "removal-remove"))
            compare(s.model.calls[1], "uninstall:duplicates:false")
            verify(!s.page.isInstalled("duplicates"))
        }

        // The objectName of each stop of the Tab chain from `from` on, until it comes back.
        function tabChain(from) {
            from.forceActiveFocus(Qt.TabFocusReason)
            const names = [from.objectName]
            for (let i = 0; i < 40; ++i) {
                keyClick(Qt.Key_Tab)
                const item = from.Window.activeFocusItem
                if (item === from)
                    break
                names.push(item ? item.objectName : "(none)")
            }
            return names
        }

        function test_keyboardReachesEveryCardTicksAndOpensIt() {
            const s = makeMarket(["smartClean"])
            tryVerify(() => s.page.Window.active, 30000)
            const cards = catalogue().map(p => "card-" + p.id)
            compare(tabChain(findChild(s.page, "marketSearch")),
                    ["marketSearch", "segment0", "segment1", "segment2", "segment3"].concat(cards))
            // The focused card rings and shows its action; Space runs it, Return opens the details.
            const card = findChild(s.page, "card-duplicates")
            card.forceActiveFocus(Qt.TabFocusReason)
            compare(findChild(card, "cardFocusRing").visible, true)
            tryCompare(findChild(card, "cardButton"), "opacity", 1, 30000)
            keyClick(Qt.Key_Space)
            compare(s.model.calls, ["install:duplicates"])
            keyClick(Qt.Key_Space)
            compare(s.page.removal.id, "duplicates")
            s.page.removal = null
            card.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Return)
            compare(s.model.marketDetail, "duplicates")
            s.model.marketDetail = ""
            // The arrows move through the section's grid in reading order.
            const first = findChild(s.page, "card-smartClean")
            first.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Right)
            verify(findChild(s.page, "card-categoryCleanup").activeFocus)
            keyClick(Qt.Key_Left)
            verify(first.activeFocus)
            keyClick(Qt.Key_Down)
            verify(findChild(s.page, cards[s.page.columns]).activeFocus, "one row down")
            keyClick(Qt.Key_End)
            verify(findChild(s.page, "card-codingAgents").activeFocus, "the section's last card")
        }

        function test_pickerIsWorkedFromTheKeyboard() {
            const model = makeModel([])
            const view = createTemporaryObject(picker, root, { appModel: model })
            waitForRendering(view)
            tryVerify(() => view.Window.active, 30000)
            const cards = catalogue().map(p => "pickerCard-" + p.id)
            const first = findChild(view, cards[0])
            compare(tabChain(first), cards.concat(["installAll", "getStarted"]))
            // Space unticks and ticks the focused card; the arrows move through the grid.
            first.forceActiveFocus(Qt.TabFocusReason)
            compare(findChild(first, "focusRing").visible, true)
            keyClick(Qt.Key_Space)
            verify(!first.ticked)
            keyClick(Qt.Key_Right)
            verify(findChild(view, cards[1]).activeFocus)
            keyClick(Qt.Key_Space)
            verify(findChild(view, cards[1]).ticked)
            keyClick(Qt.Key_Down)
            verify(findChild(view, cards[1 + view.columns]).activeFocus)
            keyClick(Qt.Key_Return)
            compare(model.calls, ["completeOnboarding:categoryCleanup,storageAnalysis,uninstall"])
            // Return presses the focused button: with its ring on Install All, every feature.
            findChild(view, "installAll").forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Return)
            compare(model.calls[1], "completeOnboarding:" + catalogue().map(p => p.id).sort().join(","))
        }

        function test_updateSheetShowsTheModelsStateAndRunsItsButtons() {
            const model = createTemporaryObject(updateModel, root)
            model.updateSheet = { indicator: "spinner", heading: "Downloading update…", detail: "", showsProgress: true,
                                  progress: 0.426, percentText: "43%",
                                  buttons: [{ action: "cancel", title: "Cancel", prominent: false, isCancel: true }] }
            const sheet = createTemporaryObject(updateSheet, root, { appModel: model })
            waitForRendering(sheet.contentItem)
            verify(sheet.kitModalSheet)
            compare(findChild(sheet, "updateHeading").text, "Downloading update…")
            compare(findChild(sheet, "updatePercent").text, "43%")
            verify(findChild(sheet, "updateSpinner").visible)
            verify(!findChild(sheet, "updateDetail").visible)
            mouseClick(findChild(sheet, "update-cancel"))
            compare(model.ran, ["cancel"])
            // Escape presses the button the model marks.
            keyClick(Qt.Key_Escape)
            compare(model.ran, ["cancel", "cancel"])

            model.updateSheet = { indicator: "symbol", symbol: "exclamationmark.triangle.fill", symbolRole: "amber",
                                  heading: "Update Failed", detail: "offline", showsProgress: false,
                                  buttons: [{ action: "close", title: "Close", prominent: false, isCancel: true },
                                            { action: "retry", title: "Retry", prominent: true }] }
            verify(findChild(sheet, "updateSymbol").visible)
            verify(!findChild(sheet, "updatePercent").visible)
            compare(findChild(sheet, "updateDetail").text, "offline")
            mouseClick(findChild(sheet, "update-retry"))
            compare(model.ran, ["cancel", "cancel", "retry"])
            keyClick(Qt.Key_Escape)
            compare(model.ran, ["cancel", "cancel", "retry", "close"])

            // Idle: nothing to show and no button.
            model.updateSheet = { indicator: "none", buttons: [] }
            verify(!findChild(sheet, "update-close"))
            verify(!findChild(sheet, "updateHeading").visible)
        }

        function test_pickerTicksAndCounts() {
            const model = makeModel([])
            const view = createTemporaryObject(picker, root, { appModel: model })
            waitForRendering(view)
            const count = findChild(view, "pickerCount")
            compare(count.text, "3 selected · Overview and Settings are always there")
            for (const id of ["smartClean", "storageAnalysis", "uninstall"])
                verify(findChild(view, "pickerCard-" + id).ticked, id)
            verify(!findChild(view, "pickerCard-notchOverview").ticked)

            mouseClick(findChild(view, "pickerCard-smartClean"))
            compare(count.text, "2 selected · Overview and Settings are always there")
            mouseClick(findChild(view, "pickerCard-notchOverview"))
            verify(findChild(view, "pickerCard-notchOverview").ticked)
            keyClick(Qt.Key_Return)
            compare(model.calls, ["completeOnboarding:notchOverview,storageAnalysis,uninstall"])

            for (const id of ["storageAnalysis", "uninstall", "notchOverview"])
                mouseClick(findChild(view, "pickerCard-" + id))
            compare(count.text, "0 selected · Overview and Settings are always there")
            Localization.preference = "chinese"
            compare(count.text, "已选 0 个功能 · 概览和设置始终保留")
            mouseClick(findChild(view, "installAll"))
            compare(model.calls[1].split(":")[1].split(",").length, 13)
            mouseClick(findChild(view, "getStarted"))
            compare(model.calls[2], "completeOnboarding:")
        }
    }
}
