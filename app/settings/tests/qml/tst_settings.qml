import QtQuick
import QtTest
import Sorvi.Kit
import "../../../../ui-kit/tests/SheetKeyboard.js" as SheetKeyboard
import Sorvi.Settings

// settingsTestSupport is a context property of the test runner.
// qmllint disable unqualified

Item {
    id: root
    width: 900
    height: 3800

    Component { id: modelDouble; SettingsModelDouble {} }
    Component { id: notifierDouble; NotifierDouble {} }
    // Stands in for Qt.application: the page listens for its state becoming active.
    Component { id: activationDouble; QtObject { property int state: Qt.ApplicationInactive } }
    Component {
        id: pageComponent
        SettingsPage { width: root.width; height: root.height }
    }

    TestCase {
        id: tc
        name: "SettingsPage"
        when: windowShown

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

        function makePage(properties, pageProperties) {
            const model = createTemporaryObject(modelDouble, root, properties || {})
            const notifier = createTemporaryObject(notifierDouble, root)
            const activation = createTemporaryObject(activationDouble, root)
            const initial = Object.assign({ appModel: model, activationSource: activation, notifier: notifier },
                                          pageProperties || {})
            const page = createTemporaryObject(pageComponent, root, initial)
            verify(page !== null)
            waitForRendering(page)
            return { page: page, model: model, notifier: notifier, activation: activation }
        }

        function clickSegment(control, index) {
            const segment = findChild(control, "segment" + index)
            verify(segment !== null, "segment " + index)
            mouseClick(segment)
        }

        function init() {
            Localization.preference = "english"
            Theme.theme = "warm"
        }

        function test_startTaskRunsEachTimeThePageIsShown() {
            const first = makePage()
            compare(first.model.count("refreshAgentToolsState"), 1)
            compare(first.model.count("checkForAgentToolsUpdate"), 1)
            compare(first.model.lowSpaceNotificationPermission, "allowed")
            first.page.destroy()
            const second = makePage()
            compare(second.model.count("checkForAgentToolsUpdate"), 1)
            compare(second.model.permissionReads, 1)
        }

        function test_activationRefreshesTheNotificationPermission() {
            const s = makePage({ lowSpaceAlertsEnabled: true })
            const warning = findChild(s.page, "permissionWarning")
            verify(!warning.visible)
            const notificationsRow = findChild(s.page, "permissionRow-notifications")
            compare(findChild(notificationsRow, "infoRowDetail").text, "Allowed: low-space reminders arrive as system notifications.")

            // The user turns notifications off in the desktop's settings and comes back.
            s.model.serviceAnswer = "denied"
            verify(!warning.visible)
            s.activation.state = Qt.ApplicationInactive
            compare(s.model.permissionReads, 1)
            s.activation.state = Qt.ApplicationActive
            compare(s.model.permissionReads, 2)
            compare(s.model.lowSpaceNotificationPermission, "denied")
            verify(warning.visible)
            compare(findChild(findChild(s.page, "permissionRow-notifications"), "infoRowDetail").text, "Off: reminders only appear inside Sorvi.")
            mouseClick(findChild(s.page, "openNotificationSettings"))
            compare(s.notifier.opened, 1)

            // Only the permission is refreshed on activation.
            compare(s.model.count("refreshAgentToolsState"), 1)

            // Alerts off hide the warning although the permission stays denied.
            mouseClick(findChild(s.page, "lowSpaceSwitch"))
            compare(s.model.calls[s.model.calls.length - 1], "setLowSpaceAlertsEnabled:false")
            verify(!warning.visible)

            s.model.serviceAnswer = "allowed"
            s.activation.state = Qt.ApplicationInactive
            s.activation.state = Qt.ApplicationActive
            compare(s.model.lowSpaceNotificationPermission, "allowed")
        }

        function test_thresholdWritesTheStoredByteValues() {
            const s = makePage()
            const row = findChild(s.page, "thresholdRow")
            const control = findChild(row, "choiceControl")
            // Alerts off: the row is shown with the stored value and takes no input.
            verify(!row.enabled)
            compare(control.selection, 21474836480)
            clickSegment(control, 2)
            compare(s.model.lowSpaceThresholdBytes, 21474836480)

            mouseClick(findChild(s.page, "lowSpaceSwitch"))
            compare(s.model.calls[s.model.calls.length - 1], "setLowSpaceAlertsEnabled:true")
            verify(row.enabled)
            const expected = [10737418240, 21474836480, 53687091200, 107374182400]
            for (const index of [2, 0, 3, 1]) {
                clickSegment(control, index)
                compare(s.model.lowSpaceThresholdBytes, expected[index], "option " + index)
                compare(control.selection, expected[index])
            }
            // 50 GB is 50 binary gigabytes, not 50 000 000 000.
            clickSegment(control, 2)
            verify(s.model.lowSpaceThresholdBytes !== 50000000000)

            // A stored value that is none of the four selects nothing.
            s.model.lowSpaceThresholdBytes = 50000000000
            compare(control.selection, undefined)
        }

        function test_languageSwitchRetitlesThePageAtOnce() {
            const s = makePage({
                pagePlugins: [{ id: "smartClean", name: { zh: "智能清理", en: "Smart Clean" } },
                              { id: "duplicates", name: { zh: "重复文件", en: "Duplicates" } }],
                settingsSections: { smartClean: { component: Qt.resolvedUrl("FeatureSettingsDouble.qml"), model: null } }
            })
            const feature = findChild(s.page, "featureSection-smartClean")
            verify(feature !== null)
            // A feature without a settings section shows none.
            compare(findChild(s.page, "featureSection-duplicates"), null)
            compare(s.page.title, "Settings")
            compare(feature.title, "Smart Clean")
            compare(findChild(s.page, "permissionsSection").title, "Permissions")

            clickSegment(findChild(s.page, "languageControl"), 1)
            compare(Localization.preference, "chinese")
            compare(s.page.title, "设置")
            compare(feature.title, "智能清理")
            compare(findChild(s.page, "permissionsSection").title, "权限")
            compare(findChild(s.page, "agentToolsSection").title, "命令行与编程助手工具（Beta）")
            compare(findChild(s.page, "languageSection").title, "语言")
            compare(findChild(s.page, "cleanupMethodNote").text.indexOf("默认直接删除"), 0)

            clickSegment(findChild(s.page, "languageControl"), 2)
            compare(s.page.title, "Settings")
            compare(findChild(s.page, "aboutSection").title, "About")
        }

        function test_clipboardCarriesAllowCleanupExactlyWhenTheSwitchIsOn() {
            const s = makePage({ agentToolsInstallation: "installed", agentToolsPathLink: "linked",
                                 agentToolsExecutablePath: "/home/tester/.local/share/sorvi/agent-tools/1.2.0/bin/sorvi" })
            const allowSwitch = findChild(s.page, "allowCleanupSwitch")
            verify(allowSwitch.visible)
            verify(!allowSwitch.isOn)
            for (const button of ["copyCursor", "copyCodex", "copyClaudeCode"]) {
                settingsTestSupport.clearClipboard()
                mouseClick(findChild(s.page, button))
                const text = settingsTestSupport.clipboardText()
                verify(text.indexOf("current/bin/sorvi") >= 0, button + ": " + text)
                verify(text.indexOf("--allow-cleanup") < 0, button + ": " + text)
            }
            mouseClick(allowSwitch)
            verify(s.model.agentToolsSnippetAllowsCleanup)
            verify(allowSwitch.isOn)
            for (const button of ["copyCursor", "copyCodex", "copyClaudeCode"]) {
                settingsTestSupport.clearClipboard()
                mouseClick(findChild(s.page, button))
                verify(settingsTestSupport.clipboardText().indexOf("--allow-cleanup") >= 0, button)
            }
            mouseClick(allowSwitch)
            verify(!s.model.agentToolsSnippetAllowsCleanup)
            settingsTestSupport.clearClipboard()
            mouseClick(findChild(s.page, "copyCodex"))
            verify(settingsTestSupport.clipboardText().indexOf("--allow-cleanup") < 0)
            compare(s.model.calls.filter(c => c.indexOf("copyAgentConfig:") === 0),
                    ["copyAgentConfig:cursor", "copyAgentConfig:codex", "copyAgentConfig:claudeCode",
                     "copyAgentConfig:cursor", "copyAgentConfig:codex", "copyAgentConfig:claudeCode",
                     "copyAgentConfig:codex"])
        }

        function test_agentToolsActionRowFollowsTheModel() {
            const s = makePage()
            // Not installed: only the two install buttons, no configuration row.
            verify(findChild(s.page, "agentAction-installAgentTools") !== null)
            verify(findChild(s.page, "agentAction-installAgentToolsFromDiskImage") !== null)
            verify(!findChild(s.page, "agentToolsInstalledGroup").visible)
            mouseClick(findChild(s.page, "agentAction-installAgentTools"))
            compare(s.model.count("installAgentTools"), 1)

            // While an operation runs the whole row is disabled and the stage is shown.
            s.model.agentToolsStage = "downloading"
            verify(findChild(s.page, "agentToolsProgress").visible)
            verify(!findChild(s.page, "agentToolsActions").enabled)
            mouseClick(findChild(s.page, "agentAction-installAgentTools"))
            compare(s.model.count("installAgentTools"), 1)

            s.model.agentToolsStage = ""
            s.model.agentToolsInstallation = "installed"
            s.model.agentToolsPathLink = "linked"
            waitForRendering(s.page)
            mouseClick(findChild(s.page, "agentAction-unlinkAgentToolsCommand"))
            mouseClick(findChild(s.page, "agentAction-removeAgentTools"))
            compare(s.model.count("unlinkAgentToolsCommand"), 1)
            compare(s.model.count("removeAgentTools"), 1)
        }

        function test_cleanupMethodStoresExactTextsAndSwitchesTheNote() {
            const s = makePage({ cleanupDestinationRaw: "Trash" })
            const control = findChild(findChild(s.page, "cleanupMethodRow"), "choiceControl")
            const note = findChild(s.page, "cleanupMethodNote")
            // Only the exact text "trash" selects the Trash.
            compare(control.selection, "permanent")
            verify(note.text.indexOf("Default is permanent delete") === 0)
            clickSegment(control, 1)
            compare(s.model.cleanupDestinationRaw, "trash")
            verify(note.text.indexOf("Coding Agents will move items to Trash") > 0, note.text)
            clickSegment(control, 0)
            compare(s.model.cleanupDestinationRaw, "permanent")
        }

        function test_updatesSectionByState() {
            const s = makePage()
            const check = findChild(s.page, "checkForUpdates")
            // Without a feed the button still answers: the model says updates are not set up,
            // in the status line the section shows.
            s.model.updateStatusDetail = "Updates are not set up for this installation."
            verify(check.enabled)
            verify(!findChild(s.page, "downloadAndInstall").visible)
            compare(findChild(s.page, "updateStatus").text, "Updates are not set up for this installation.")
            mouseClick(check)
            compare(s.model.count("checkForUpdates:false"), 1)
            s.model.isUpdateFeedConfigured = true
            wait(Qt.styleHints.mouseDoubleClickInterval + 50)
            mouseClick(check)
            compare(s.model.count("checkForUpdates:false"), 2)
            s.model.isCheckingForUpdates = true
            compare(check.text, "Checking")
            verify(!check.enabled)
            s.model.isCheckingForUpdates = false
            s.model.latestUpdateVersionText = "1.3.0"
            s.model.updateDownloadURL = "https://example.invalid/sorvi-1.3.0.tar.zst"
            verify(findChild(s.page, "latestVersionRow").visible)
            mouseClick(findChild(s.page, "downloadAndInstall"))
            compare(s.model.count("downloadAndInstallUpdate"), 1)
        }

        // Every enabled control that is shown (buttons, switches, segments, fields) is reached by
        // Tab, each once, top to bottom, and shows the focus ring when reached.
        function test_tabReachesEveryControlInReadingOrder() {
            const s = makePage({ isUpdateFeedConfigured: true })
            tryVerify(() => s.page.Window.active, 30000)
            const controls = []
            const collect = (item) => {
                if (!item.visible || !item.enabled)
                    return
                if (item.activeFocusOnTab)
                    controls.push(item)
                for (let i = 0; i < item.children.length; ++i)
                    collect(item.children[i])
            }
            collect(s.page)
            verify(controls.length >= 15, "controls: " + controls.length)
            controls[0].forceActiveFocus(Qt.TabFocusReason)
            const reached = [controls[0]]
            for (let i = 0; i < controls.length + 5; ++i) {
                keyClick(Qt.Key_Tab)
                const item = s.page.Window.activeFocusItem
                if (item === controls[0])
                    break
                reached.push(item)
                const ring = findChild(item, "focusRing")
                if (ring !== null)
                    verify(ring.visible, "ring of " + item.objectName)
            }
            compare(reached.length, controls.length)
            for (let i = 0; i < controls.length; ++i)
                verify(reached[i] === controls[i], "stop " + i + ": " + reached[i] + " for " + controls[i])
            // Reading order: each stop lies below the one before, or on its line further along.
            for (let i = 1; i < reached.length; ++i) {
                const before = reached[i - 1].mapToItem(s.page, 0, 0)
                const at = reached[i].mapToItem(s.page, 0, 0)
                verify(at.y > before.y + 2 || (Math.abs(at.y - before.y) <= reached[i].height && at.x > before.x),
                       "stop " + i + " (" + reached[i] + ") before " + reached[i - 1])
            }
        }

        // The protection-list sheet opened from the keyboard holds it: Tab stays inside, keys
        // reach nothing on the page (the theme and language segments among them), Escape closes
        // it and the button that opened it has the focus again.
        function test_theProtectionListSheetHoldsTheKeyboard() {
            const s = makePage({}, { homePath: "/tmp/sorvi-test-home" })
            const button = findChild(s.page, "protectionListButton")
            button.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Space)
            const host = findChild(s.page, "protectionSheetHost")
            tryVerify(() => host.item !== null && host.item.opened, 30000)
            SheetKeyboard.holdsKeyboard(tc, host.item, button,
                                        () => JSON.stringify([s.model.calls, Localization.preference, Theme.theme]),
                                        { closed: () => host.item === null })
            verify(!s.model.showingCleanProtectionSheet)
        }

        function test_protectionButtonAndBackgroundActions() {
            const s = makePage({}, { homePath: "/tmp/sorvi-test-home",
                                     protectionSheetSource: Qt.resolvedUrl("ProtectionSheetDouble.qml") })
            const host = findChild(s.page, "protectionSheetHost")
            compare(host.item, null)
            // The button works repeatedly: the sheet's dismissal clears the flag, a click shows it again.
            for (let round = 0; round < 2; ++round) {
                mouseClick(findChild(s.page, "protectionListButton"))
                verify(s.model.showingCleanProtectionSheet)
                const sheet = host.item
                verify(sheet !== null)
                compare(sheet.homePath, "/tmp/sorvi-test-home")
                // The list is loaded for that home, not for an empty one set afterwards.
                compare(sheet.homeWhenLoaded, "/tmp/sorvi-test-home")
                sheet.dismissRequested()
                verify(!s.model.showingCleanProtectionSheet)
                compare(host.item, null)
                wait(Qt.styleHints.mouseDoubleClickInterval + 50)
            }
            const useDefault = findChild(s.page, "useDefaultBackground")
            verify(!useDefault.enabled)
            compare(findChild(s.page, "backgroundStatus").text, "Using the built-in warm rice background.")
            s.model.customWindowBackgroundPath = "/tmp/sorvi-test/WindowBackground/wallpaper-0A1B.png"
            s.model.hasCustomWindowBackground = true
            compare(findChild(s.page, "backgroundStatus").text, "Using custom image: wallpaper-0A1B.png")
            // The picture is chosen in the application's file panel, which the model opens.
            mouseClick(findChild(s.page, "chooseBackground"))
            compare(s.model.count("pickWindowBackground"), 1)
            mouseClick(useDefault)
            compare(s.model.count("clearWindowBackground"), 1)
            mouseClick(findChild(s.page, "openSpaceHistory"))
            compare(s.model.count("open:plugin:storageHistory"), 1)
        }
    }
}
