import QtQuick
import Sorvi.Kit
import Sorvi.Market

// Presents the install prompt over its parent while the model's installPrompt names a
// registered plugin, and carries out the answer: each action first clears installPrompt
// (closing the prompt); Install and Open then installs the plugin and opens it, Show in
// Feature Market selects the market, Cancel leaves the selected page.
// The sheet component reads the host by id (no bound component behaviour before Qt 6.5).
// qmllint disable unqualified
Loader {
    id: host
    required property var appModel
    readonly property var plugin: {
        const id = host.appModel.installPrompt
        if (!id)
            return null
        return host.appModel.marketPlugins.find(p => p.id === id) || null
    }
    anchors.fill: parent
    active: plugin !== null
    sourceComponent: PluginInstallPromptSheet {
        plugin: host.plugin
        onInstallRequested: {
            const id = host.plugin.id
            host.appModel.installPrompt = ""
            host.appModel.installPlugin(id)
            host.appModel.open("plugin:" + id)
        }
        onShowInMarketRequested: {
            host.appModel.installPrompt = ""
            host.appModel.selection = "market"
        }
        onCancelRequested: host.appModel.installPrompt = ""
    }
}
