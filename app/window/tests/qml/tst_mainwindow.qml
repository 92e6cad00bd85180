import QtQuick
import QtTest
import Sorvi.Kit
import Sorvi.Window

Item {
    id: root
    width: 100
    height: 100

    FakeAppModel { id: fakeModel }

    Component {
        id: frameSpy
        SignalSpy { signalName: "frameSwapped" }
    }
    Component {
        id: confirmationComponent
        ConfirmationDialog {
            title: "Move 3 items to Trash?"
            confirmTitle: "Move to Trash"
            cancelTitle: "Cancel"
            visible: true
        }
    }
    // A task's progress while it cannot stop: a sheet without a cancel.
    Component {
        id: progressComponent
        ModalSheet {
            visible: true
            Text { text: "Moving to Trash…" }
        }
    }
    Component {
        id: answerSpy
        SignalSpy {}
    }
    Component {
        id: windowComponent
        MainWindow {
            model: fakeModel
            visible: true
        }
    }

    TestCase {
        id: test
        name: "MainWindow"
        when: windowShown

        property var window: null

        function plugin(id, shortcut) {
            return { "id": id, "name": id, "icon": "trash", "shortcut": shortcut }
        }

        function init() {
            Motion.reduceMotion = true
            fakeModel.navigation.selection = "overview"
            fakeModel.navigation.pagePlugins = [plugin("clean", "2"), plugin("analyze", "6"), plugin("photoCleanup", ""),
                                 plugin("storageHistory", "=")]
            fakeModel.navigation.runningPluginId = ""
            fakeModel.navigation.canCancelRunningTask = false
            fakeModel.navigation.currentPageActionTitle = "Refresh Status"
            fakeModel.navigation.currentPageActionEnabled = true
            fakeModel.navigation.pageActions = 0
            fakeModel.navigation.cancels = 0
            fakeModel.dismissAlert()
            fakeModel.navigation.onboardingPhase = "none"
            const launchesBefore = fakeModel.launches
            window = createTemporaryObject(windowComponent, root)
            verify(window)
            window.requestActivate()
            tryVerify(() => window.active, 30000)
            tryVerify(() => window.launched, 30000)
            // The window's launch work has run.
            tryCompare(fakeModel, "launches", launchesBefore + 1, 30000)
        }

        // An item of a menu, with its menu open (a closed menu shows no item).
        function menuItem(name) {
            for (const menuName of ["applicationMenu", "actionsMenu"]) {
                const menu = findChild(window.menuBar, menuName)
                verify(menu, menuName)
                if (findChild(menu, name)) {
                    menu.open()
                    tryCompare(menu, "opened", true, 30000)
                }
            }
            const item = findChild(window.menuBar, name)
            verify(item, name)
            return item
        }

        // Where an item clips the ring drawn around `ring`'s parent, or "" when it shows whole:
        // inside the window and inside every clipping item around it.
        function ringCut(ring) {
            for (let at = ring.parent; at !== null; at = at.parent) {
                if (!at.clip && at.parent !== null)
                    continue
                const r = ring.mapToItem(at, 0, 0, ring.width, ring.height)
                if (r.x < -0.5 || r.y < -0.5 || r.x + r.width > at.width + 0.5 || r.y + r.height > at.height + 0.5)
                    return (at.objectName || String(at)) + " (" + at.width + "×" + at.height + ") cuts " + JSON.stringify(r)
            }
            return ""
        }

        // Tab walks the sidebar to its end at the default size, with a few rows or more than
        // the list shows at once: every row shows its whole ring, the list's last included.
        function test_everySidebarRowShowsItsWholeRing_data() {
            return [
                { tag: "the rows fit", more: 0 },
                { tag: "the rows scroll", more: 12 },
            ]
        }
        function test_everySidebarRowShowsItsWholeRing(data) {
            const plugins = fakeModel.navigation.pagePlugins.slice()
            for (let i = 0; i < data.more; ++i)
                plugins.push(plugin("extra" + i, ""))
            fakeModel.navigation.pagePlugins = plugins
            compare(window.width, 1180)
            compare(window.height, 780)
            const last = "sidebarRow-plugin:" + plugins[plugins.length - 1].id
            tryVerify(() => findChild(window.contentItem, last) !== null, 30000, "the last plugin row is made")
            const first = findChild(window.contentItem, "sidebarRow-overview")
            first.forceActiveFocus(Qt.TabFocusReason)
            const walked = []
            for (let step = 0; step < 100; ++step) {
                const at = window.activeFocusItem
                // The chain leaves the sidebar for the page, or wraps round to its first row.
                if (at === null || !at.objectName.startsWith("sidebarRow-") || at === first && walked.length > 0)
                    break
                verify(!walked.includes(at.objectName), "Tab came back to " + at.objectName + " after " + walked)
                walked.push(at.objectName)
                const ring = findChild(at, "focusRing")
                verify(ring, "the ring of " + at.objectName)
                tryVerify(() => ring.visible && ringCut(ring) === "", 30000,
                          "the ring of " + at.objectName + " shows whole, not cut by " + ringCut(ring))
                keyClick(Qt.Key_Tab)
            }
            verify(walked.indexOf(last) >= 0, "Tab reached the list's last row: " + walked)
            compare(walked[walked.length - 1], "sidebarRow-settings")
            compare(walked.length, plugins.length + 3)
        }

        function test_launchRunsOncePerWindow() {
            const before = fakeModel.launches
            const second = createTemporaryObject(windowComponent, root)
            tryCompare(fakeModel, "launches", before + 1, 30000)
            // Further frames of either window launch nothing more.
            for (const shown of [second, window]) {
                const frames = createTemporaryObject(frameSpy, root, { target: shown })
                shown.update()
                frames.wait(2000)
            }
            compare(fakeModel.launches, before + 1)
        }

        function test_pageKeysSelectPages() {
            keyClick(Qt.Key_2, Qt.ControlModifier)
            compare(fakeModel.navigation.selection, "plugin:clean")
            keyClick(Qt.Key_Equal, Qt.ControlModifier)
            compare(fakeModel.navigation.selection, "plugin:storageHistory")
            keyClick(Qt.Key_Comma, Qt.ControlModifier)
            compare(fakeModel.navigation.selection, "settings")
            keyClick(Qt.Key_1, Qt.ControlModifier)
            compare(fakeModel.navigation.selection, "overview")
            keyClick(Qt.Key_6, Qt.ControlModifier)
            compare(fakeModel.navigation.selection, "plugin:analyze")
        }

        function test_pageActionIsOffWhileAnyTaskRuns() {
            keyClick(Qt.Key_R, Qt.ControlModifier)
            compare(fakeModel.navigation.pageActions, 1)
            fakeModel.navigation.runningPluginId = "photoCleanup"
            compare(menuItem("pageActionItem").visible, true)
            compare(menuItem("pageActionItem").enabled, false)
            keyClick(Qt.Key_R, Qt.ControlModifier)
            compare(fakeModel.navigation.pageActions, 1)
            fakeModel.navigation.runningPluginId = ""
            fakeModel.navigation.currentPageActionTitle = ""  // the market offers no action
            compare(menuItem("pageActionItem").visible, false)
            keyClick(Qt.Key_R, Qt.ControlModifier)
            compare(fakeModel.navigation.pageActions, 1)
        }

        function test_cancelScanOnlyWhileTheTaskCanBeCancelled() {
            fakeModel.navigation.runningPluginId = "clean"
            compare(menuItem("cancelTaskItem").visible, false)
            keyClick(Qt.Key_Period, Qt.ControlModifier)
            compare(fakeModel.navigation.cancels, 0)
            fakeModel.navigation.canCancelRunningTask = true
            compare(menuItem("cancelTaskItem").visible, true)
            keyClick(Qt.Key_Period, Qt.ControlModifier)
            compare(fakeModel.navigation.cancels, 1)
        }

        function test_updateItemsFollowTheModel() {
            compare(menuItem("downloadUpdateItem").visible, false)
            fakeModel.updates.hasUpdateDownloadURL = true
            compare(menuItem("downloadUpdateItem").visible, true)
            fakeModel.updates.isCheckingForUpdates = true
            compare(menuItem("checkForUpdatesItem").enabled, false)
            fakeModel.updates.isCheckingForUpdates = false
            fakeModel.updates.hasUpdateDownloadURL = false
        }

        function test_newSelectionBuildsANewPage() {
            const first = findChild(window.contentItem, "placeholderPage")
            verify(first)
            compare(first.page, "overview")
            fakeModel.navigation.selection = "plugin:clean"
            const second = findChild(window.contentItem, "placeholderPage")
            compare(second.page, "plugin:clean")
            compare(second.pluginName, "clean")
            verify(first !== second)
        }

        QtObject { id: cleanPageModel; objectName: "Smart Clean page" }

        function hostPages() {
            fakeModel.navigation.pluginPages = {
                "clean": { "component": Qt.resolvedUrl("StandInNativePage.qml"), "model": cleanPageModel },
                "analyze": { "component": Qt.resolvedUrl("StandInPlainPage.qml"), "model": cleanPageModel }
            }
        }

        function cleanup() {
            fakeModel.navigation.pluginPages = ({})
            fakeModel.navigation.hasCurrentPageProblem = false
            fakeModel.navigation.currentPageProblem = ""
            fakeModel.navigation.problemDismissals = 0
        }

        function test_pluginPageIsHostedWithItsModelAndProblem() {
            hostPages()
            fakeModel.navigation.selection = "plugin:clean"
            const page = findChild(window.contentItem, "standInNativePage")
            verify(page)
            compare(page.pageModel, cleanPageModel)
            compare(findChild(window.contentItem, "placeholderPage"), null)
            const banner = findChild(page, "pageProblemNotice")
            compare(banner.visible, false)

            fakeModel.navigation.currentPageProblem = "Scan failed"
            fakeModel.navigation.hasCurrentPageProblem = true
            tryCompare(banner, "visible", true, 30000)
            compare(banner.problem.message, "Scan failed")
            compare(findChild(window.contentItem, "hostProblemNotice").visible, false,
                    "a page with its own banner gets no second one")
            mouseClick(findChild(banner, "dismissButton"))
            compare(fakeModel.navigation.problemDismissals, 1)
            tryCompare(banner, "visible", false, 30000)
        }

        function test_pageWithoutBannerGetsTheHostsAndPluginWithoutPageAPlaceholder() {
            hostPages()
            fakeModel.navigation.currentPageProblem = "Scan failed"
            fakeModel.navigation.hasCurrentPageProblem = true
            fakeModel.navigation.selection = "plugin:analyze"
            const page = findChild(window.contentItem, "standInPlainPage")
            verify(page)
            const notice = findChild(window.contentItem, "hostProblemNotice")
            compare(notice.visible, true)
            compare(notice.problem.message, "Scan failed")
            verify(page.mapToItem(window.contentItem, 0, 0).y >= notice.mapToItem(window.contentItem, 0, 0).y
                   + notice.height, "the page starts below the banner")

            fakeModel.navigation.selection = "plugin:storageHistory"
            compare(findChild(window.contentItem, "pluginPageHost"), null)
            compare(findChild(window.contentItem, "placeholderPage").page, "plugin:storageHistory")
        }

        function test_firstRunChoiceReplacesSidebarAndPages() {
            const sidebar = findChild(window.contentItem, "sidebar")
            compare(sidebar.visible, true)
            fakeModel.navigation.onboardingPhase = "choosing"
            compare(sidebar.visible, false)
            compare(findChild(window.contentItem, "pageArea").visible, false)
            tryVerify(() => findChild(window.contentItem, "onboardingHost").item !== null, 30000)
            fakeModel.navigation.onboardingPhase = "none"
            compare(sidebar.visible, true)
        }

        // While the first-run picker is up, the window's keys reach no page behind it (after
        // Get Started the first page shown would be Settings); they work again after it.
        function test_theFirstRunPickerBlocksTheWindowsKeys() {
            fakeModel.navigation.selection = "plugin:analyze"
            fakeModel.navigation.runningPluginId = "clean"
            fakeModel.navigation.canCancelRunningTask = true
            fakeModel.navigation.onboardingPhase = "choosing"
            tryVerify(() => findChild(window.contentItem, "onboardingHost").item !== null, 30000)
            for (const key of [Qt.Key_Comma, Qt.Key_1, Qt.Key_2, Qt.Key_Equal, Qt.Key_R, Qt.Key_Period])
                keyClick(key, Qt.ControlModifier)
            compare(fakeModel.navigation.selection, "plugin:analyze")
            compare([fakeModel.navigation.pageActions, fakeModel.navigation.cancels], [0, 0])
            fakeModel.navigation.onboardingPhase = "none"
            keyClick(Qt.Key_Comma, Qt.ControlModifier)
            compare(fakeModel.navigation.selection, "settings")
            keyClick(Qt.Key_Period, Qt.ControlModifier)
            compare(fakeModel.navigation.cancels, 1)
        }

        function test_f10OpensTheMenuBarFromTheKeyboard() {
            const menu = findChild(window.menuBar, "applicationMenu")
            compare(menu.opened, false)
            keyClick(Qt.Key_F10)
            tryCompare(menu, "opened", true, 30000)
            keyClick(Qt.Key_Escape)
            tryCompare(menu, "opened", false, 30000)
        }

        // Alt alone puts the keyboard on the menu bar (its first title highlighted, no menu
        // open); Down opens that menu, Left/Right walk the titles, Escape leaves the bar.
        function test_altAloneFocusesTheMenuBar() {
            const bar = window.menuBar
            const first = findChild(bar, "menuBar-applicationMenu")
            const view = findChild(bar, "viewMenu")
            keyPress(Qt.Key_Alt)
            keyRelease(Qt.Key_Alt)
            tryCompare(bar, "activeFocus", true, 30000)
            compare(first.shownHighlighted, true)
            compare(findChild(bar, "applicationMenu").opened, false)
            keyClick(Qt.Key_Right)
            tryCompare(findChild(bar, "menuBar-viewMenu"), "shownHighlighted", true, 30000)
            keyClick(Qt.Key_Down)
            tryCompare(view, "opened", true, 30000)
            keyClick(Qt.Key_Escape)
            tryCompare(view, "opened", false, 30000)
            keyClick(Qt.Key_Escape)
            tryCompare(bar, "activeFocus", false, 30000)
            // Alt held while another key goes down is a chord, not a tap: the bar stays put.
            keyPress(Qt.Key_Alt)
            keyClick(Qt.Key_2, Qt.AltModifier)
            keyRelease(Qt.Key_Alt)
            compare(bar.activeFocus, false)
        }

        // Alt with a menu's letter opens that menu (S: Sorvi, V: View, A: Actions), in either
        // language.
        function test_altLetterOpensItsMenu() {
            for (const english of [true, false]) {
                Localization.preference = english ? "english" : "chinese"
                for (const [key, name] of [[Qt.Key_V, "viewMenu"], [Qt.Key_A, "actionsMenu"], [Qt.Key_S, "applicationMenu"]]) {
                    const menu = findChild(window.menuBar, name)
                    keyPress(Qt.Key_Alt)
                    keyClick(key, Qt.AltModifier)
                    keyRelease(Qt.Key_Alt)
                    tryCompare(menu, "opened", true, 30000)
                    keyClick(Qt.Key_Escape)
                    tryCompare(menu, "opened", false, 30000)
                }
            }
            Localization.preference = "english"
        }

        // The View menu lists every page plugin after Overview, in sidebar order, with its key.
        function test_viewMenuListsThePagePlugins() {
            const view = findChild(window.menuBar, "viewMenu")
            view.open()
            tryCompare(view, "opened", true, 30000)
            const names = []
            for (let i = 1; i <= 4; ++i)
                names.push(view.itemAt(i).text + " " + view.itemAt(i).hint)
            compare(names, ["clean Ctrl+2", "analyze Ctrl+6", "photoCleanup ", "storageHistory Ctrl+="])
            compare(view.count, 8)  // Overview, the four, a separator, Feature Market, Settings
            view.close()
            tryCompare(view, "opened", false, 30000)
        }

        // With a menu open from F10, Left and Right move to the neighbouring menus.
        function test_leftRightMoveBetweenOpenMenus() {
            const app = findChild(window.menuBar, "applicationMenu")
            const view = findChild(window.menuBar, "viewMenu")
            const actions = findChild(window.menuBar, "actionsMenu")
            keyClick(Qt.Key_F10)
            tryCompare(app, "opened", true, 30000)
            keyClick(Qt.Key_Right)
            tryCompare(view, "opened", true, 30000)
            tryCompare(app, "opened", false, 30000)
            keyClick(Qt.Key_Right)
            tryCompare(actions, "opened", true, 30000)
            keyClick(Qt.Key_Left)
            tryCompare(view, "opened", true, 30000)
            tryCompare(actions, "opened", false, 30000)
            keyClick(Qt.Key_Escape)
            tryCompare(view, "opened", false, 30000)
        }

        function test_alertShowsTheModelsMessageAndClearsItOnClose() {
            const alert = findChild(window, "alertDialog")
            verify(alert)
            compare(alert.visible, false)
            fakeModel.raiseAlert("Update check failed: offline")
            tryCompare(alert, "opened", true, 30000)
            alert.close()
            tryCompare(fakeModel, "alertMessage", "", 30000)
            compare(fakeModel.hasAlertMessage, false)
            // An alert with an empty message is still an alert.
            fakeModel.raiseAlert("")
            tryCompare(alert, "opened", true, 30000)
            alert.close()
            tryCompare(fakeModel, "hasAlertMessage", false, 30000)
        }

        // The alert sits as every sheet does: its dimming covers the whole window and its panel,
        // as wide as the kit makes a confirmation's, stands in the window's middle.
        function test_alertDimsTheWholeWindowWithItsPanelInTheMiddle() {
            const alert = findChild(window, "alertDialog")
            fakeModel.raiseAlert("Updates are not set up for this installation.")
            tryCompare(alert, "opened", true, 30000)
            waitForRendering(alert.contentItem)
            const dimming = findChild(alert.contentItem, "sheetDimming")
            verify(dimming && dimming.visible)
            const corner = dimming.mapToItem(null, 0, 0)
            compare([corner.x, corner.y, dimming.width, dimming.height], [0, 0, window.width, window.height])
            const panel = alert.panel
            const at = panel.mapToItem(null, 0, 0)
            compare(panel.width, Math.min(420, window.width - 80))
            fuzzyCompare(at.x + panel.width / 2, window.width / 2, 1)
            fuzzyCompare(at.y + panel.height / 2, window.height / 2, 1)
            verify(alert.hasKeyboard, "the alert holds the keyboard")
            keyClick(Qt.Key_Escape)
            tryCompare(fakeModel, "hasAlertMessage", false, 30000)
        }

        // Ctrl+Q quits at every moment, as the menu's Quit does: with nothing open, under a
        // confirmation sheet (answered with its cancel, never its confirm), under the
        // application's alert, and under a task's progress that cannot be cancelled (left as it
        // is: the task ends on the road a logout's SIGTERM takes).
        function test_ctrlQQuitsUnderAnyOpenSheetAndCancelsIt() {
            let quits = 0
            window.quitApplication = () => { quits += 1 }
            keyClick(Qt.Key_Q, Qt.ControlModifier)
            compare(quits, 1, "with nothing open")

            const sheet = createTemporaryObject(confirmationComponent, window.contentItem)
            const confirmed = createTemporaryObject(answerSpy, test, { "target": sheet, "signalName": "confirmed" })
            const cancelled = createTemporaryObject(answerSpy, test, { "target": sheet, "signalName": "cancelled" })
            tryCompare(sheet, "opened", true, 30000)
            tryVerify(() => sheet.hasKeyboard, 30000)
            keyClick(Qt.Key_Q, Qt.ControlModifier)
            compare(quits, 2, "under a confirmation sheet")
            compare(cancelled.count, 1)
            compare(confirmed.count, 0)
            tryCompare(sheet, "opened", false, 30000)

            const alert = findChild(window, "alertDialog")
            fakeModel.raiseAlert("The setting could not be saved.")
            tryCompare(alert, "opened", true, 30000)
            tryVerify(() => alert.hasKeyboard, 30000)
            keyClick(Qt.Key_Q, Qt.ControlModifier)
            compare(quits, 3, "under the alert")
            tryCompare(fakeModel, "hasAlertMessage", false, 30000)

            const progress = createTemporaryObject(progressComponent, window.contentItem)
            tryCompare(progress, "opened", true, 30000)
            keyClick(Qt.Key_Q, Qt.ControlModifier)
            compare(quits, 4, "under a progress that cannot be cancelled")
            compare(progress.opened, true)

            // The menu's Quit takes the same road.
            progress.close()
            tryCompare(progress, "opened", false, 30000)
            const quitItem = menuItem("quitItem")
            tryVerify(() => quitItem.visible && quitItem.width > 0, 30000)
            quitItem.action.trigger()
            compare(quits, 5, "from the menu")
        }
    }
}
