import QtQuick

// A stand-in for the application model with the names the market, the picker and the sheets
// bind to; it records the calls they make.
QtObject {
    id: model
    // One stand-in plays every part of the application model.
    readonly property QtObject navigation: model
    readonly property QtObject status: model
    readonly property QtObject settings: model
    readonly property QtObject updates: model
    property var marketPlugins: []
    property var installedPlugins: []
    property var upgradeNoticeKept: []
    property string marketDetail: ""
    property string selection: "overview"
    property string runningPlugin: ""
    property string alertMessage: ""
    property var settingsSections: ({})
    property var calls: []

    function record(name) { calls = calls.concat([name]) }
    function pluginSettingsSection(id) { return settingsSections[id] || null }
    function installPlugin(id) {
        record("install:" + id)
        if (installedPlugins.indexOf(id) < 0 && marketPlugins.some(p => p.id === id))
            installedPlugins = installedPlugins.concat([id])
        return true
    }
    function open(selection) { record("open:" + selection) }
    // Refused while the plugin's own task runs, as the model does.
    function uninstallPlugin(id, deleteData) {
        record("uninstall:" + id + ":" + deleteData)
        if (runningPlugin === id) {
            alertMessage = "This feature is running a task. You can remove it when the task finishes."
            return false
        }
        installedPlugins = installedPlugins.filter(x => x !== id)
        return true
    }
    function completeOnboarding(ids) { record("completeOnboarding:" + Array.from(ids).slice().sort().join(",")) }
    function dismissUpgradeNotice() { record("dismissUpgradeNotice") }
}
