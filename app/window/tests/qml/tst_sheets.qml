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
            fakeModel.selection = "overview"
            fakeModel.onboardingPhase = "none"
            fakeModel.installPrompt = ""
            fakeModel.installs = []
            fakeModel.opened = []
            fakeModel.marketPlugins = [{ "id": "duplicates", "name": "Duplicates", "installed": false }]
        }

        function prompt() { return findChild(host, "sheetLoader").item }

        function test_unknownPluginShowsNoPromptAndKeepsTheRequest() {
            fakeModel.installPrompt = "nonsense"
            compare(host.showing, false)
            compare(fakeModel.installPrompt, "nonsense")
        }

        function test_installInstallsAndOpensThePlugin() {
            fakeModel.installPrompt = "duplicates"
            tryVerify(() => prompt() !== null)
            compare(prompt().plugin.id, "duplicates")
            prompt().installRequested()
            compare(fakeModel.installPrompt, "")
            compare(fakeModel.installs, ["duplicates"])
            compare(fakeModel.opened, ["plugin:duplicates"])
            compare(host.showing, false)
        }

        function test_showInMarketAndCancel() {
            fakeModel.installPrompt = "duplicates"
            tryVerify(() => prompt() !== null)
            prompt().showInMarketRequested()
            compare(fakeModel.selection, "market")
            compare(fakeModel.installPrompt, "")
            fakeModel.installPrompt = "duplicates"
            tryVerify(() => prompt() !== null)
            prompt().cancelRequested()
            compare(fakeModel.installPrompt, "")
            compare(fakeModel.installs, [])
        }

        function test_upgradeNoticeComesBeforeThePrompt() {
            fakeModel.onboardingPhase = "upgradeNotice"
            fakeModel.installPrompt = "duplicates"
            compare(host.due, "upgradeNotice")
            fakeModel.onboardingPhase = "none"
            compare(host.due, "installPrompt")
            tryVerify(() => prompt() !== null)
        }
    }
}
