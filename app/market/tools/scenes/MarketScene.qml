import QtQuick
import Sorvi.Kit
import Sorvi.Market

// The feature market with three features installed, optionally with one of its sheets, the
// install prompt, the upgrade notice or the first-run picker.
Item {
    id: scene
    // "none", "detail", "detailInstalled", "detailSettings", "removal", "prompt", "notice", "picker", "empty"
    property string sheet: "none"
    onSheetChanged: if (sheet === "removal") page.removal = model.marketPlugins[0]
    implicitHeight: scene.sheet === "picker" ? 900 : Math.max(page.children[0].contentHeight, 760)

    function plugin(id, zh, en, category, recommended, hasPage, summaryZh, summaryEn, icon) {
        return { id: id, name: { zh: zh, en: en }, summary: { zh: summaryZh, en: summaryEn }, icon: icon,
                 category: category, recommended: recommended, hasPage: hasPage,
                 disclosure: { reads: [{ zh: "你选择的文件夹", en: "Folders you choose" }],
                               changes: ["movesToTrash", "deletesPermanently"], background: null,
                               storedData: { zh: "上次扫描的结果", en: "The results of the last scan" }, network: null } }
    }

    QtObject {
        id: model
        // One stand-in plays every part of the application model.
        readonly property QtObject navigation: model
        readonly property QtObject status: model
        readonly property QtObject settings: model
        readonly property QtObject updates: model
        property string marketDetail: scene.sheet === "detail" ? "storageHistory"
                                     : scene.sheet === "detailInstalled" ? "smartClean"
                                     : scene.sheet === "detailSettings" ? "notchOverview" : ""
        property var marketPlugins: [
                scene.plugin("smartClean", "智能清理", "Smart Clean", "clean", true, true, "清理会自动重建的缓存、日志和崩溃报告。", "Clears caches, logs and crash reports that rebuild themselves.", "sparkles"),
                scene.plugin("categoryCleanup", "分类清理", "Category Cleanup", "clean", false, true, "按类别查看主文件夹里的文件并删除不需要的。", "Browse your home folder by category and remove what you don't need.", "folder"),
                scene.plugin("projectCleanup", "项目瘦身", "Project Cleanup", "clean", false, true, "找出项目里可以重新生成的构建和依赖文件夹。", "Finds build and dependency folders of your projects that can be regenerated.", "chevron.left.forwardslash.chevron.right"),
                scene.plugin("installers", "安装包清理", "Installer Cleanup", "clean", false, true, "找出下载过的安装包和压缩包。", "Finds installers and archives you have downloaded.", "arrow.down.circle"),
                scene.plugin("duplicates", "重复文件", "Duplicates", "clean", false, true, "找出内容完全相同的文件，每组保留一份。", "Finds identical files and keeps one copy of each.", "doc.on.doc"),
                scene.plugin("iCloudCleanup", "iCloud 清理", "iCloud Cleanup", "clean", false, true, "列出 iCloud 云盘里的文件。", "Lists the files of your iCloud Drive folder.", "cloud"),
                scene.plugin("photoCleanup", "照片清理", "Photo Cleanup", "clean", false, true, "找出相似照片、旧截图和模糊照片。", "Finds similar shots, old screenshots and blurry photos.", "photo.on.rectangle"),
                scene.plugin("codingAgents", "编程助手清理", "Coding Agents", "clean", false, true, "清理编程助手攒下的缓存、日志、旧版本和旧对话。", "Cleans the caches, logs, old versions and old conversations coding agents pile up.", "wand.and.stars"),
                scene.plugin("storageAnalysis", "空间分析", "Storage Analysis", "analyze", true, true, "按大小浏览文件夹，找出占空间的文件。", "Browse a folder by size and find what takes up space.", "chart.pie"),
                scene.plugin("storageHistory", "空间变化", "Space History", "analyze", false, true, "每天记录一次空间快照，看空间怎么变化。", "Records a daily snapshot so you can see how space changes.", "clock.arrow.circlepath"),
                scene.plugin("uninstall", "卸载应用", "Uninstall Apps", "apps", true, true, "卸载应用，连同它留下的文件和自启动项。", "Removes apps together with their leftovers and autostart entries.", "app.badge"),
                scene.plugin("optimize", "优化", "Optimize", "apps", false, true, "运行三项维护步骤。", "Runs three maintenance steps.", "gauge"),
                scene.plugin("notchOverview", "刘海概览", "Notch Overview", "apps", false, false, "在系统托盘显示两个状态数字。", "Shows two status figures in the system tray.", "cpu"),
            ]
        property var installedPlugins: ["smartClean", "uninstall", "notchOverview"]
        property var upgradeNoticeKept: ["smartClean", "storageAnalysis", "duplicates"]
        property string selection: "market"
        function installPlugin(id) { return true }
        function dismissUpgradeNotice() {}
        function pluginSettingsSection(id) { return id === "notchOverview" ? { component: Qt.resolvedUrl("FeatureSettingsScene.qml"), model: null } : null }
        function open(id) {}
        function uninstallPlugin(id, deleteData) { return true }
        function completeOnboarding(ids) {}
    }
    MarketPage {
        id: page
        visible: scene.sheet !== "picker"
        width: scene.width
        height: scene.height
        appModel: model
        query: scene.sheet === "empty" ? "nothing" : ""
    }
    Loader {
        anchors.fill: parent
        active: scene.sheet === "prompt"
        sourceComponent: PluginInstallPromptSheet { plugin: model.marketPlugins[9] }
    }
    Loader {
        anchors.fill: parent
        active: scene.sheet === "notice"
        sourceComponent: PluginUpgradeNotice { appModel: model }
    }
    Loader {
        anchors.fill: parent
        active: scene.sheet === "picker"
        sourceComponent: PluginOnboardingView { appModel: model }
    }
}
