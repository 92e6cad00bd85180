import QtQuick
import QtTest
import Sorvi.Kit
import Sorvi.Market

// realModel and realModelSupport are context properties of the test runner.
// qmllint disable unqualified

// The first run, the market and a removal with data, against the real application model over
// in-memory settings and a temporary home.
Item {
    id: root
    width: 1100
    height: 1600

    Component { id: picker; PluginOnboardingView { width: root.width; height: root.height } }
    Component { id: marketPage; MarketPage { width: root.width; height: root.height } }
    // A card as narrow as the market lays one out.
    Component { id: narrowCard; PluginCard { width: 280 } }

    TestCase {
        name: "MarketWithTheApplicationModel"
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

        function pause() { wait(Qt.styleHints.mouseDoubleClickInterval + 50) }

        // On a computer without iCloud Drive, iCloud Cleanup's card says so in full: its summary
        // fits the card's two lines, in both languages, on the narrowest card.
        function test_theICloudCardShowsItsWholeSummary() {
            for (const language of ["english", "chinese"]) {
                Localization.preference = language
                // The model's list in the language now set.
                const plugin = realModel.navigation.marketPlugins.find(p => p.id === "iCloudCleanup")
                verify(plugin)
                const card = createTemporaryObject(narrowCard, root, { plugin: plugin })
                waitForRendering(card)
                const summary = findChild(card, "cardSummary")
                const plain = language === "english" ? "Without it, there is nothing to clean."
                                                     : "没有 iCloud 云盘的电脑上没有可清理的内容。"
                tryVerify(() => summary.text.indexOf(plain) > 0, 30000, summary.text)
                verify(!summary.truncated, language + ": " + summary.text)
            }
            Localization.preference = "english"
        }

        function test_firstRunMarketAndRemovalWithData() {
            Localization.preference = "english"
            compare(realModel.navigation.onboardingPhase, "choosing")

            // First run: the recommended features are ticked; one more is ticked; Get Started.
            const view = createTemporaryObject(picker, root, { appModel: realModel })
            waitForRendering(view)
            const preselected = MarketRules.preselection(realModel.navigation.marketPlugins)
            verify(preselected.length > 0)
            compare(findChild(view, "pickerCount").text,
                    preselected.length + " selected · Overview and Settings are always there")
            mouseClick(findChild(view, "pickerCard-duplicates"))
            pause()
            mouseClick(findChild(view, "getStarted"))
            compare(realModel.navigation.onboardingPhase, "none")
            const installed = realModel.navigation.installedPlugins
            compare(installed.length, preselected.length + 1)
            verify(installed.indexOf("duplicates") >= 0)
            compare(realModelSupport.storedInstalled(), installed)
            view.destroy()
            wait(0)

            // The market: every registered feature in its category's section.
            const page = createTemporaryObject(marketPage, root, { appModel: realModel })
            waitForRendering(page)
            compare(findChild(page, "installedCount").text, installed.length + " of 13 installed")
            compare(findChild(page, "marketFilter").options.map(o => o.title), ["All", "Cleanup", "Analysis", "Apps & System"])
            for (const category of ["clean", "analyze", "apps"])
                verify(findChild(page, "marketSection-" + category) !== null, category)

            // Install one more from its card.
            const card = findChild(page, "card-storageHistory")
            mouseMove(card, 40, 40)
            tryCompare(card, "hovered", true, 30000)
            mouseClick(findChild(card, "cardButton"))
            verify(realModel.navigation.installedPlugins.indexOf("storageHistory") >= 0)
            compare(realModelSupport.storedInstalled(), realModel.navigation.installedPlugins)

            // Its detail sheet follows the model.
            realModel.navigation.marketDetail = "storageHistory"
            const loader = findChild(root.Window.window.contentItem, "detailSheetLoader")
            verify(loader.active)
            compare(findChild(loader.item, "detailStatus").text, "Analysis · Installed")
            keyClick(Qt.Key_Escape)
            compare(realModel.navigation.marketDetail, "")

            // Remove Duplicates with its data: its setting and data folder go, nothing beside them.
            realModelSupport.makePluginData("duplicates")
            realModelSupport.makePluginData("storageHistory")
            verify(realModelSupport.pluginFolderExists("duplicates"))
            const duplicates = findChild(page, "card-duplicates")
            mouseMove(duplicates, 40, 40)
            tryCompare(duplicates, "hovered", true, 30000)
            pause()
            mouseClick(findChild(duplicates, "cardButton"))
            const removal = findChild(root.Window.window.contentItem, "removalSheetLoader").item
            verify(removal !== null)
            mouseClick(findChild(removal, "deleteDataRow"))
            pause()
            mouseClick(findChild(removal, "removal-remove"))
            verify(realModel.navigation.installedPlugins.indexOf("duplicates") < 0)
            compare(realModelSupport.storedInstalled(), realModel.navigation.installedPlugins)
            verify(!realModelSupport.hasSetting("plugin.duplicates.lastScan"))
            verify(!realModelSupport.pluginFolderExists("duplicates"))
            verify(realModelSupport.outsideFileExists())
            // Another feature's data is untouched.
            verify(realModelSupport.pluginFolderExists("storageHistory"))
            verify(realModelSupport.hasSetting("plugin.storageHistory.lastScan"))
            compare(findChild(page, "installedCount").text, realModel.navigation.installedPlugins.length + " of 13 installed")
        }

        // A feature installed from its detail sheet by the keyboard: the market makes its cards
        // again, the sheet's keyboard goes to Open and, after Escape, to the feature's new card
        // with its ring.
        function test_theKeyboardStaysOnTheFeatureAfterAnInstallFromItsSheet() {
            Localization.preference = "english"
            const page = createTemporaryObject(marketPage, root, { appModel: realModel })
            waitForRendering(page)
            const navigation = realModel.navigation
            const id = navigation.marketPlugins.map(p => p.id).find(id => navigation.installedPlugins.indexOf(id) < 0
                                                                    && findChild(page, "card-" + id) !== null)
            verify(id !== undefined, "a feature is not installed")
            const card = findChild(page, "card-" + id)
            card.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Return)
            const loader = findChild(root.Window.window.contentItem, "detailSheetLoader")
            tryVerify(() => loader.item !== null && loader.item.opened, 30000)
            verify(findChild(loader.item, "detail-install").activeFocus, "the sheet opened on Install")
            keyClick(Qt.Key_Return)
            tryVerify(() => navigation.installedPlugins.indexOf(id) >= 0, 30000)
            tryVerify(() => findChild(page, "card-" + id) !== card, 30000, "the market made its cards again")
            tryVerify(() => findChild(loader.item, "detail-open").activeFocus, 30000,
                      "the keyboard is on Open, not " + root.Window.activeFocusItem)
            keyClick(Qt.Key_Escape)
            tryCompare(navigation, "marketDetail", "", 30000)
            const again = findChild(page, "card-" + id)
            tryVerify(() => root.Window.activeFocusItem === again, 30000, "the focus is on " + root.Window.activeFocusItem)
            verify(findChild(again, "cardFocusRing").visible, "the card shows its ring")
        }
    }
}
