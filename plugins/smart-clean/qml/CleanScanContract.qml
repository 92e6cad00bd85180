import QtQuick
import Sorvi.Kit

// What the preview looks at: six kinds of leftovers, and how it treats them.
NativeSection {
    id: card
    title: Localization.text("清理说明", "About This Cleanup")
    subtitle: Localization.text("检查以下 6 类残留", "Checks 6 categories of leftovers")

    Column {
        width: parent.width
        spacing: 10
        FlowLayout {
            width: parent.width
            spacing: 6
            Repeater {
                model: [
                    { zh: "用户缓存", en: "User Caches", icon: "internaldrive" },
                    { zh: "日志文件", en: "Log Files", icon: "text.alignleft" },
                    { zh: "网页临时数据", en: "Web Temp Data", icon: "globe" },
                    { zh: "崩溃诊断", en: "Crash Reports", icon: "exclamationmark.triangle" },
                    { zh: "开发缓存", en: "Developer Cache", icon: "hammer" },
                    { zh: "废纸篓", en: "Trash", icon: "trash" }
                ]
                AppTag {
                    required property var modelData
                    title: Localization.text(modelData.zh, modelData.en)
                    systemImage: modelData.icon
                }
            }
        }
        Rectangle { width: parent.width; height: 1; color: Theme.line; opacity: 0.4 }
        Flow {
            width: parent.width
            spacing: 16
            Repeater {
                model: [
                    { zh: "先预览再清理", en: "Preview before clean", icon: "eye" },
                    { zh: "可设置保护名单", en: "Protection list available", icon: "checklist.checked" },
                    { zh: "系统文件自动跳过", en: "System files skipped", icon: "checkmark.shield" },
                    { zh: "删除方式可在设置中更改", en: "Deletion mode is configurable in Settings", icon: "gearshape" }
                ]
                Row {
                    required property var modelData
                    spacing: 4
                    SymbolIcon { symbol: modelData.icon; size: 11; color: Theme.quiet; anchors.verticalCenter: parent.verticalCenter }
                    KitText {
                        text: Localization.text(modelData.zh, modelData.en)
                        font: Qt.font({ family: Typography.caption.family, pixelSize: 11 })
                        color: Theme.quiet
                    }
                }
            }
        }
    }
}
