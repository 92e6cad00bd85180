import QtQuick
import QtTest
import Sorvi.Window

Item {
    id: root
    width: 800
    height: 600

    FakeAppModel { id: fakeModel }

    SheetHost {
        id: host
        anchors.fill: parent
        appModel: fakeModel
        pageSources: ({ "installPrompt": Qt.resolvedUrl("PromptSheetDouble.qml") })
    }

    TestCase {
        name: "Sheets"
        when: windowShown

        function init() {
            fakeModel.navigation.selection = "overview"
            fakeModel.navigation.onboardingPhase = "none"
            fakeModel.navigation.installPrompt = ""
            fakeModel.navigation.installs = []
            fakeModel.navigation.opened = []
            fakeModel.navigation.marketPlugins = [{ "id": "duplicates", "name": "Duplicates", "installed": false }]
        }

        function prompt() { return findChild(host, "sheetLoader").item }

        function test_unknownPluginShowsNoPromptAndKeepsTheRequest() {
            fakeModel.navigation.installPrompt = "nonsense"
            compare(host.showing, false)
            compare(fakeModel.navigation.installPrompt, "nonsense")
        }

        function test_installInstallsAndOpensThePlugin() {
            fakeModel.navigation.installPrompt = "duplicates"
            tryVerify(() => prompt() !== null, 30000)
            compare(prompt().plugin.id, "duplicates")
            prompt().installRequested()
            compare(fakeModel.navigation.installPrompt, "")
            compare(fakeModel.navigation.installs, ["duplicates"])
            compare(fakeModel.navigation.opened, ["plugin:duplicates"])
            compare(host.showing, false)
        }

        function test_showInMarketAndCancel() {
            fakeModel.navigation.installPrompt = "duplicates"
            tryVerify(() => prompt() !== null, 30000)
            prompt().showInMarketRequested()
            compare(fakeModel.navigation.selection, "market")
            compare(fakeModel.navigation.installPrompt, "")
            fakeModel.navigation.installPrompt = "duplicates"
            tryVerify(() => prompt() !== null, 30000)
            prompt().cancelRequested()
            compare(fakeModel.navigation.installPrompt, "")
            compare(fakeModel.navigation.installs, [])
        }

        function test_upgradeNoticeComesBeforeThePrompt() {
            fakeModel.navigation.onboardingPhase = "upgradeNotice"
            fakeModel.navigation.installPrompt = "duplicates"
            compare(host.due, "upgradeNotice")
            fakeModel.navigation.onboardingPhase = "none"
            compare(host.due, "installPrompt")
            tryVerify(() => prompt() !== null, 30000)
        }
    }
}
