import QtQuick
import QtQuick.Layouts
import Sorvi.Kit

// Every kit component with sample data, for screenshots in both themes, schemes and languages.
Rectangle {
    id: gallery
    implicitWidth: 1100
    implicitHeight: 1640
    color: Theme.canvas

    function tr(zh, en) { return Localization.english ? en : zh }

    NativePage {
        anchors.fill: parent
        pageScrolls: false
        title: gallery.tr("界面组件", "Interface Kit")
        subtitle: gallery.tr("每个组件在两种主题、明暗外观和两种语言下的样子。长副标题会换行而不是被截断，这里故意写得很长来检查换行。",
                             "Every component in both themes, both schemes and both languages. A long subtitle wraps onto further lines instead of being cut off, so this one is deliberately long.")
        problem: ({ message: gallery.tr("扫描失败：无法读取 /home/user/<b>不是粗体</b>.txt（权限不足）", "Scan failed: could not read /home/user/<b>not bold</b>.txt (permission denied)"), dismiss: function() {} })

        Column {
            width: parent.width
            spacing: 18

            NativeSection {
                width: parent.width
                title: gallery.tr("任务状态", "Task status")
                subtitle: gallery.tr("确定进度与滑动进度", "Determinate and sliding progress")
                Column {
                    width: parent.width
                    spacing: 16
                    PageStatusView {
                        width: parent.width
                        taskState: ({ title: gallery.tr("正在扫描下载文件夹", "Scanning Downloads"), detail: gallery.tr("已检查 12,480 个文件 · ~/Downloads/项目 资料", "12,480 files checked · ~/Downloads/project files"), progress: 0.42, canCancel: true })
                        cancelAction: function() {}
                    }
                    PageStatusView {
                        width: parent.width
                        taskState: ({ title: gallery.tr("正在准备", "Preparing"), detail: gallery.tr("等待扫描程序响应", "Waiting for the scanner"), progress: undefined, canCancel: false })
                    }
                }
            }

            NativeSection {
                width: parent.width
                title: gallery.tr("工具栏与按钮", "Toolbar and buttons")
                Column {
                    width: parent.width
                    spacing: 12
                    Flow {
                        width: parent.width
                        spacing: 10
                        ToolbarActionButton { title: gallery.tr("重新扫描", "Rescan"); systemImage: "arrow.clockwise" }
                        ToolbarActionButton { title: gallery.tr("清理", "Clean"); systemImage: "sparkles"; isPrimary: true }
                        ToolbarActionButton { title: gallery.tr("运行中", "Busy"); systemImage: "magnifyingglass"; operationRunning: true }
                        ToolbarIconButton { systemImage: "gearshape"; help: gallery.tr("设置", "Settings") }
                        ToolbarIconButton { systemImage: "folder"; help: gallery.tr("选择文件夹", "Choose Folder") }
                        ActionButton { text: gallery.tr("查看", "Review") }
                        ActionButton { text: gallery.tr("移除", "Remove"); destructiveRole: true }
                        ActionButton { text: gallery.tr("停用", "Disabled"); enabled: false }
                        ActionButton { kind: "prominent"; text: gallery.tr("继续", "Continue") }
                        ActionButton { kind: "prominent"; text: gallery.tr("停用", "Disabled"); enabled: false }
                        ActionButton { kind: "destructive"; text: gallery.tr("移到回收站", "Move to Trash"); systemImage: "trash" }
                    }
                    KitTextField { width: 320; placeholderText: gallery.tr("搜索文件名", "Search file names") }
                    BatchSelectionBar {
                        width: parent.width
                        selectedCount: 3
                        totalCount: 10
                        detail: gallery.tr("可释放 1.2 GB", "1.2 GB to free")
                        destructiveTitle: gallery.tr("移到回收站", "Move to Trash")
                    }
                    BatchSelectionBar {
                        width: 330
                        selectedCount: 10
                        totalCount: 10
                        detail: gallery.tr("可释放 4.8 GB", "4.8 GB to free")
                        destructiveTitle: gallery.tr("删除", "Delete")
                    }
                    BatchSelectionBar {
                        width: parent.width
                        selectedCount: 0
                        totalCount: 0
                        destructiveTitle: gallery.tr("删除", "Delete")
                    }
                }
            }

            NativeSection {
                width: parent.width
                title: gallery.tr("选择与开关", "Selection and switches")
                Column {
                    width: parent.width
                    spacing: 10
                    Row {
                        spacing: 14
                        SelectionMark { isOn: true }
                        SelectionMark { isOn: false }
                        SelectionMark { isOn: true; isEnabled: false }
                        SelectionMark { isOn: false; isEnabled: false }
                        SelectionMark { isOn: true; size: 20 }
                        SelectionToggle { isOn: true }
                        SorviSwitch { label: gallery.tr("每日快照", "Daily snapshot"); isOn: true }
                        SorviSwitch { label: gallery.tr("提醒", "Alerts"); isOn: false }
                        SorviSwitch { label: gallery.tr("停用", "Disabled"); isOn: true; enabled: false }
                    }
                    NativeListRow {
                        width: parent.width
                        Row {
                            spacing: 10
                            SelectionMark { isOn: true; anchors.verticalCenter: parent.verticalCenter }
                            KitText { text: "~/Library/Caches/<img src=x>.tmp"; anchors.verticalCenter: parent.verticalCenter }
                            AppTag { title: "v2.4.1"; monospace: true; anchors.verticalCenter: parent.verticalCenter }
                        }
                        RowSelection { isSelected: true }
                    }
                    SettingsChoiceRow {
                        width: parent.width
                        title: gallery.tr("清理方式", "Cleanup")
                        options: [{ value: "trash", title: gallery.tr("回收站", "Trash") }, { value: "permanent", title: gallery.tr("永久删除", "Delete") }]
                        selection: "trash"
                    }
                    SettingsChoiceRow {
                        width: parent.width
                        title: gallery.tr("低空间提醒", "Low space alert")
                        options: [{ value: 5, title: "5%" }, { value: 10, title: "10%" }, { value: 15, title: "15%" }]
                        selection: 10
                    }
                    GlassSegmentedControl {
                        width: 420
                        options: [{ value: 0, title: gallery.tr("应用", "Apps") }, { value: 1, title: gallery.tr("文件", "Files") }, { value: 2, title: gallery.tr("一个很长很长的分段标题", "A very long segment title here") }]
                        selection: 1
                    }
                }
            }

            RowLayout {
                width: parent.width
                spacing: 18
                NativeSection {
                    Layout.preferredWidth: 300
                    Layout.alignment: Qt.AlignTop
                    title: gallery.tr("仪表", "Gauges")
                    Row {
                        spacing: 16
                        RingGauge { width: 56; height: 56; value: 0.25; tint: Theme.success }
                        RingGauge { width: 56; height: 56; value: 0.72; tint: Theme.amber }
                        RingGauge { width: 56; height: 56; value: 1.7; tint: Theme.danger }
                        RingGauge { width: 56; height: 56; value: NaN; tint: Theme.accent }
                    }
                }
                NativeSection {
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignTop
                    title: gallery.tr("标签与徽章", "Tags and badges")
                    subtitle: gallery.tr("状态颜色来自阈值", "Status colours come from thresholds")
                    Flow {
                        width: parent.width
                        spacing: 8
                        AppTag { title: gallery.tr("缓存", "Cache"); systemImage: "tag" }
                        AppTag { title: "node_modules"; monospace: true }
                        AppTag { title: gallery.tr("方角", "Square"); cornerRadius: 0 }
                        StatusChip { title: gallery.tr("安全", "Safe"); systemImage: "checkmark.seal"; tint: Theme[Theme.healthRole(90)] }
                        StatusChip { title: gallery.tr("需检查", "Review"); systemImage: "exclamationmark.circle"; tint: Theme[Theme.pressureRole(75)] }
                        StatusChip { title: gallery.tr("默认", "Default") }
                        StatusBadge { text: gallery.tr("受保护", "Protected"); systemImage: "lock"; tint: Theme.danger }
                        StatusBadge { text: gallery.tr("可移除", "Removable"); systemImage: "checkmark"; tint: Theme.success }
                    }
                }
            }

            RowLayout {
                width: parent.width
                height: 300
                spacing: 18
                ScrollableResultsSection {
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    title: gallery.tr("扫描结果", "Results")
                    subtitle: gallery.tr("列表在面板内滚动", "The list scrolls inside its panel")
                    header: ResultsTableHeader {
                        id: tableHeader
                        KitText { text: Localization.english ? "Name" : "名称"; font: tableHeader.headerFont; color: tableHeader.headerColor }
                        KitText { x: parent.width - implicitWidth; text: Localization.english ? "Size" : "大小"; font: tableHeader.headerFont; color: tableHeader.headerColor }
                    }
                    model: 8
                    delegate: ResultsTableRow {
                        id: resultRow
                        required property int index
                        width: ListView.view.width
                        KitText { text: (Localization.english ? "Cache file " : "缓存文件 ") + (resultRow.index + 1) + ".db" }
                        KitText { x: parent.width - implicitWidth; text: (resultRow.index + 1) * 120 + " MB"; color: Theme.muted }
                    }
                }
                NativeSection {
                    Layout.preferredWidth: 360
                    Layout.alignment: Qt.AlignTop
                    title: gallery.tr("空状态", "Empty state")
                    EmptyState {
                        width: parent.width
                        systemImage: "tray"
                        title: gallery.tr("没有可清理的项目", "Nothing to clean")
                        subtitle: gallery.tr("这个文件夹里没有找到缓存、日志或安装包。稍后再扫描一次看看。", "No caches, logs or installers were found in this folder. Try scanning again later.")
                    }
                }
            }

            Panel {
                width: parent.width
                compact: true
                KitText {
                    width: parent.width
                    wrapMode: Text.Wrap
                    text: gallery.tr("紧凑面板：内边距 14。", "Compact panel: 14 points of padding.")
                }
            }
        }
    }
}
