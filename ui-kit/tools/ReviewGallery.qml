import QtQuick
import Sorvi.Kit

// The review, receipt, editor, tooltip and layout components with sample data, for screenshots
// in both themes, schemes and languages.
Rectangle {
    id: gallery
    implicitWidth: 1100
    implicitHeight: 1660
    color: Theme.canvas

    function tr(zh, en) { return Localization.english ? en : zh }

    ReviewListModel {
        id: reviewModel
        english: Localization.english
        homePath: "/home/ada"
        rows: [
            { path: "/usr/share/pixmaps/debian-logo.png", disposition: "allowed", rationale: "userSelected", logicalBytes: 1200, allocatedBytes: 4096 },
            { path: "/home/ada/Downloads/安装包-很长很长的名字-final-version-2024.dmg", disposition: "allowed", rationale: "installerArtifact", logicalBytes: 734003200, allocatedBytes: 734007296 },
            { path: "/home/ada/.cache/thumbnails", kind: "directory", disposition: "allowed", rationale: "regenerableData", logicalBytes: 52428800, allocatedBytes: 53477376 },
            { path: "/home/ada/Documents/report.txt", disposition: "blocked", risk: "protected", logicalBytes: 20480, allocatedBytes: 20480 },
            { path: "/home/ada/link-to-projects", kind: "symbolicLink", disposition: "blocked", risk: "protected", logicalBytes: 40 },
            { path: "/home/ada/Pictures/copy of <b>IMG<b>_0042.JPG", disposition: "allowed", rationale: "duplicateContent", logicalBytes: 3145728, allocatedBytes: 3149824 },
            { path: "/home/ada/old/setup.log", disposition: "notEvaluated", risk: "dangerous", logicalBytes: 900 }
        ]
        selectedPaths: ["/home/ada/Downloads/安装包-很长很长的名字-final-version-2024.dmg", "/home/ada/.cache/thumbnails"]
        highlightedPath: "/home/ada/.cache/thumbnails"
    }

    NativePage {
        anchors.fill: parent
        pageScrolls: false
        title: gallery.tr("审查与回执", "Review and receipts")
        subtitle: gallery.tr("审查列表、清理回执、保护名单、提示和布局组件。", "Review list, cleanup receipts, protection list, tooltips and layout pieces.")

        Column {
            width: parent.width
            spacing: 18

            FileReviewSection {
                id: fileSection
                width: parent.width
                listHeight: 400
                title: gallery.tr("下载文件夹", "Downloads")
                subtitle: gallery.tr("勾选要移到回收站的文件。受保护的项目不能选择。", "Tick the files to move to the Trash. Protected items cannot be selected.")
                reviewModel: reviewModel
                selectionDetail: gallery.tr("磁盘占用 787 MB，预计可释放 787 MB", "Disk usage 787 MB, estimated reclaimable 787 MB")
                destructiveTitle: gallery.tr("移到回收站", "Move to Trash")
                fixtureReceipt: ({ requestedCount: 12, succeededCount: 9, skippedCount: 2, failedCount: 1,
                            estimatedBytesBefore: { kind: "upperBound", bytes: 1288490188 }, destination: "trash",
                            itemReceipts: [
                                { path: "/home/ada/Downloads/locked.zip", result: "failed", reason: gallery.tr("权限不足", "Permission denied") },
                                { path: "/home/ada/.ssh/id_ed25519", result: "skipped", reason: "protected by whitelist" },
                                { path: "/home/ada/gone.tmp", result: "skipped", reason: "missing" }
                            ] })
            }

            Row {
                width: parent.width
                spacing: 18
                Column {
                    width: (parent.width - 18) / 2
                    spacing: 12
                    CleanupReceiptBanner {
                        width: parent.width
                        fixtureReceipt: ({ requestedCount: 3, succeededCount: 3, skippedCount: 0, failedCount: 0,
                                    estimatedBytesBefore: { kind: "exact", bytes: 52428800 }, destination: "permanent", itemReceipts: [] })
                    }
                    CleanupReceiptBanner {
                        objectName: "goneBanner"
                        width: parent.width
                        homePath: "/home/ada"
                        fixtureReceipt: ({ requestedCount: 3, succeededCount: 1, skippedCount: 2, failedCount: 0,
                                    estimatedBytesBefore: { kind: "exact", bytes: 734003200 }, destination: "trash",
                                    itemReceipts: [
                                        { path: "/home/ada/code/web/node_modules", result: "succeeded" },
                                        { path: "/home/ada/code/app/node_modules", result: "skipped", reason: "missing" },
                                        { path: "/home/ada/code/api/node_modules", result: "skipped", reason: "in use by a project" }
                                    ] })
                    }
                    Panel {
                        width: parent.width
                        compact: true
                        Column {
                            width: parent.width
                            spacing: 14
                            FolderPathPickerRow {
                                width: parent.width
                                path: "/home/ada/Projects/一个很长的项目目录名称/packages/frontend/node_modules/.cache"
                                hasBack: true
                                chooseTitle: gallery.tr("选择文件夹", "Choose Folder")
                            }
                            FolderPathPickerRow {
                                width: parent.width
                                path: "/home/ada"
                                chooseTitle: gallery.tr("选择…", "Choose…")
                                chooseDisabled: true
                            }
                            Row {
                                spacing: 24
                                ReviewItemActionButtons { path: "/home/ada/notes.txt"; quickLook: ReviewQuickLook {} }
                                ReviewItemActionButtons { path: "/home/ada/link"; canPreview: false; quickLook: ReviewQuickLook {} }
                            }
                            BusyElsewhereNotice {
                                width: parent.width
                                runningTaskTitle: gallery.tr("智能清理", "Smart Clean")
                                blockedAction: gallery.tr("扫描这个文件夹", "scan this folder")
                                hasShow: true
                            }
                            BusyElsewhereNotice {
                                width: parent.width
                                blockedAction: gallery.tr("清理", "clean up")
                            }
                            FlowLayout {
                                width: parent.width
                                AppTag { title: gallery.tr("缓存", "Cache"); systemImage: "tag" }
                                AppTag { title: "node_modules"; monospace: true }
                                AppTag { title: gallery.tr("日志文件", "Log files") }
                                AppTag { title: gallery.tr("安装包", "Installers") }
                                AppTag { title: "DerivedData"; monospace: true }
                                AppTag { title: gallery.tr("浏览器数据", "Browser data") }
                                AppTag { title: gallery.tr("重复文件", "Duplicates") }
                                AppTag { title: ".Trash"; monospace: true }
                            }
                        }
                    }
                    Item {
                        id: backdropDemo
                        width: parent.width
                        height: 90
                        Row {
                            anchors.fill: parent
                            spacing: 8
                            Repeater {
                                model: [null, 30, 60, 90]
                                AppBackdrop {
                                    id: demo
                                    required property var modelData
                                    readonly property string label: modelData === null ? (Localization.english ? "No aura" : "无光晕") : String(modelData)
                                    width: 110
                                    height: 90
                                    score: modelData
                                    KitText { anchors.centerIn: parent; text: demo.label }
                                }
                            }
                        }
                    }
                }
            }

            Row {
                width: parent.width
                spacing: 18
                Repeater {
                    model: ["/usr/share/pixmaps/debian-logo.png", "/usr/share/pixmaps"]
                    Surface {
                        id: previewDemo
                        required property string modelData
                        role: "panel"
                        width: 440
                        height: 300
                        ReviewQuickLook { id: demoLook; Component.onCompleted: preview(previewDemo.modelData, false) }
                        QuickLookView { anchors.fill: parent; quickLook: demoLook }
                    }
                }
            }
        }
    }

    TooltipHost {
        id: tooltipHost
        anchors.fill: parent
        z: 100
    }
    // One tip shown the way a hovered view shows it, so the screenshot has one.
    Timer {
        interval: 50
        running: true
        onTriggered: {
            const badge = gallery.findNamed(fileSection, "skipTip")
            if (badge) {
                const p = badge.mapToItem(null, 0, 0)
                TooltipStore.show(Qt.rect(p.x, p.y, badge.width, badge.height), 300, "", badge.tip, undefined)
            }
        }
    }
    function findNamed(item, name) {
        if (item.objectName === name)
            return item
        for (let i = 0; i < item.children.length; ++i) {
            const found = findNamed(item.children[i], name)
            if (found)
                return found
        }
        return null
    }
}
