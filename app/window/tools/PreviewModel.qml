import QtQuick
import Sorvi.Kit

// A sample application model for window screenshots: every built-in feature with a page is
// installed, Storage Analysis runs a task and an update can be installed.
QtObject {
    id: preview
    // The sample plays every part of the application model.
    readonly property QtObject navigation: preview
    readonly property QtObject status: preview
    readonly property QtObject settings: preview
    readonly property QtObject updates: preview
    property string selection: "plugin:clean"
    readonly property var catalogue: [
        ["clean", "智能清理", "Smart Clean", "sparkles", "2"],
        ["categoryCleanup", "分类清理", "Category Cleanup", "square.grid.2x2", "3"],
        ["uninstall", "卸载应用", "Uninstall", "app.dashed", "4"],
        ["optimize", "优化", "Optimize", "speedometer", "5"],
        ["analyze", "空间分析", "Storage Analysis", "chart.pie", "6"],
        ["purge", "项目清理", "Project Cleanup", "shippingbox", "7"],
        ["installer", "安装包", "Installers", "externaldrive.badge.minus", "8"],
        ["iCloudCleanup", "iCloud 清理", "iCloud Cleanup", "icloud", "9"],
        ["duplicates", "重复文件", "Duplicates", "doc.on.doc", "0"],
        ["storageHistory", "空间历史", "Space History", "chart.line.uptrend.xyaxis", "="],
        ["photoCleanup", "照片清理", "Photo Cleanup", "photo.stack", ""],
        ["codingAgents", "编程助手", "Coding Agents", "terminal", ""]
    ]
    property var order: catalogue.map(entry => entry[0])
    readonly property var pagePlugins: order.map(id => {
        const entry = catalogue.find(e => e[0] === id)
        return { "id": id, "name": Localization.english ? entry[2] : entry[1], "icon": entry[3], "shortcut": entry[4] }
    })
    property string alertMessage: ""
    property bool isCheckingForUpdates: false
    property bool hasUpdateDownloadURL: true
    property bool canCancelRunningTask: true
    property string runningPluginId: "analyze"
    readonly property string currentPageActionTitle: Localization.english ? "Scan" : "扫描"
    property bool currentPageActionEnabled: true

    function launch() {}
    function movePagePlugins(newOrder) { order = newOrder; return true }
    function checkForUpdates(quiet) {}
    function downloadAndInstallUpdate() {}
    function performCurrentPageAction() { return true }
    function cancelRunningTask() {}
}
