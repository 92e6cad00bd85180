import QtQuick

// A stand-in for the application model and its plugin registry with the names the market,
// the picker and the sheets bind to; it records the calls they make.
QtObject {
    id: model
    property string marketDetail: ""
    property string runningPlugin: ""
    property string alertMessage: ""
    property var settingsSections: ({})
    property var calls: []
    property var pluginRegistry: QtObject {
        property var orderedMetadata: []
        property var installedOrder: []
        property var installCalls: []
        function install(id, persist) {
            installCalls = installCalls.concat([id + ":" + persist])
            if (installedOrder.indexOf(id) < 0 && orderedMetadata.some(p => p.id === id))
                installedOrder = installedOrder.concat([id])
        }
    }

    function record(name) { calls = calls.concat([name]) }
    function pluginSettingsSection(id) { return settingsSections[id] || null }
    function open(id) { record("open:" + id) }
    // Refused while the plugin's own task runs, as the model does.
    function uninstallPlugin(id, deleteData) {
        record("uninstall:" + id + ":" + deleteData)
        if (runningPlugin === id) {
            alertMessage = "This feature is running a task. You can remove it when the task finishes."
            return false
        }
        pluginRegistry.installedOrder = pluginRegistry.installedOrder.filter(x => x !== id)
        return true
    }
    function completeOnboarding(ids) { record("completeOnboarding:" + Array.from(ids).slice().sort().join(",")) }
}
